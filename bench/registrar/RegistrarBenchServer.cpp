// The registrar on 127.0.0.1 for the benchmark and the registration tests:
// a fresh configuration database with the stations "1000" ... of the count
// given (password "secret" + account), the pool of workers behind the console
// core's dispatch. Prints "PORT <port>" once it listens and runs until its standard
// input closes; then prints "OVERLOADS <count>".
//
//     registrar_bench_server [STATIONS [FOLDER [WINDOW_READ_MS]]]
//
// With FOLDER, "Config.a" is made there and stays after the program ends
// (or is killed); otherwise it lives in a temporary folder ("" for that). With
// WINDOW_READ_MS, a thread stands in for the window: every that many
// milliseconds it reads the stations as the station monitor does, through the
// workers' database and its lock, and at the end "LONGEST_WINDOW_READ_MS <ms>"
// gives the longest of those reads.

#include "registration/RegistrarHarness.h"
#include "registration/RegistrarTestDatabase.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <iostream>
#include <string>
#include <thread>

namespace {

// Reads the stations every `periodMs` until told to stop; the longest read in milliseconds.
double LongestWindowRead(zelmora::ConfigDatabase& database, int periodMs, const std::atomic<bool>& stop)
{
    double longest = 0;
    while (!stop) {
        const auto start = std::chrono::steady_clock::now();
        try {
            database.Query("select CustomerNO,UserName,UseState,ETime FROM DeviceLists");
        } catch (const std::exception&) {
            // The page shows no stations then; the time is what counts here.
        }
        const std::chrono::duration<double, std::milli> took = std::chrono::steady_clock::now() - start;
        longest = std::max(longest, took.count());
        std::this_thread::sleep_for(std::chrono::milliseconds(periodMs));
    }
    return longest;
}

} // namespace

int main(int argc, char** argv)
{
    const int stations = argc > 1 ? std::atoi(argv[1]) : 1000;
    zelmora::test::RegistrarTestDatabase database(argc > 2 ? argv[2] : "");
    const int windowReadMs = argc > 3 ? std::atoi(argv[3]) : 0;
    database.AddStations(1000, stations);
    zelmora::test::RegistrarHarness harness(database.Console());
    std::atomic<bool> stop{false};
    double longestWindowRead = 0;
    std::thread window;
    if (windowReadMs > 0)
        window = std::thread(
            [&] { longestWindowRead = LongestWindowRead(harness.WorkersDatabase(), windowReadMs, stop); });
    std::cout << "PORT " << harness.Port() << std::endl;
    std::string ignored;
    while (std::getline(std::cin, ignored)) {
    }
    stop = true;
    if (window.joinable()) {
        window.join();
        std::cout << "LONGEST_WINDOW_READ_MS " << longestWindowRead << std::endl;
    }
    std::cout << "OVERLOADS " << harness.Overloads() << std::endl;
    return 0;
}
