#include "registration/RegistrarTestDatabase.h"

#include "support/ChildProcess.h"
#include "support/SippFixtures.h"
#include "support/TempFolder.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <fstream>
#include <set>
#include <sstream>

using namespace zelmora;
using namespace zelmora::test;

namespace {

constexpr int kStations = 1000;
// Three seconds of load at a rate a loaded machine keeps up with, also under a sanitizer.
constexpr int kRegistrations = 300;
constexpr int kRate = 100;

// The users file of SIPp: stations 1000 ... with the bench server's passwords.
std::string WriteStations(const TempFolder& folder)
{
    const std::string path = folder.File("stations.csv");
    std::ofstream users(path);
    users << "SEQUENTIAL\n";
    for (int account = 1000; account < 1000 + kStations; ++account)
        users << account << ";[authentication username=" << account << " password=secret" << account << "]\n";
    return path;
}

// The accounts SIPp saw answered with a 200.
std::set<std::string> RegisteredAccounts(const std::string& logFile)
{
    std::set<std::string> accounts;
    std::ifstream log(logFile);
    for (std::string line; std::getline(log, line);) {
        std::istringstream words(line);
        std::string word;
        while (words >> word) {
            if (word == "REGISTERED" && words >> word)
                accounts.insert(word);
        }
    }
    return accounts;
}

// Waits, at most 30 s, until SIPp has logged `count` accounts answered with a 200.
bool WaitForRegisteredAccounts(const std::string& logFile, size_t count)
{
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (RegisteredAccounts(logFile).size() < count) {
        if (std::chrono::steady_clock::now() > deadline)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return true;
}

} // namespace

// A 200 tells a station it can be paged. Whenever the program dies, every
// registration it answered with a 200 must be in "Config.a".
TEST(RegistrarKillTest, EveryRegistrationAnsweredWith200SurvivesAKill)
{
    TempFolder folder;
    ChildProcess server({ZELMORA_REGISTRAR_SERVER, std::to_string(kStations), folder.Path()});
    ASSERT_TRUE(server.Started());
    std::string portLine;
    ASSERT_TRUE(server.ReadLine(portLine, std::chrono::seconds(30))) << "the server did not start listening";
    ASSERT_THAT(portLine, ::testing::StartsWith("PORT "));

    const std::string registeredLog = folder.File("registered.log");
    ChildProcess sipp({"sipp", "127.0.0.1:" + portLine.substr(5), "-sf", kSippFixtures + "register.xml", "-inf",
                       WriteStations(folder), "-key", "expires", "600", "-i", "127.0.0.1", "-p", "0", "-r",
                       std::to_string(kRate), "-m", std::to_string(kRegistrations), "-recv_timeout", "3s", "-timeout",
                       "30s", "-nostdin", "-trace_logs", "-log_file", registeredLog},
                      folder.File("sipp.log"));
    ASSERT_TRUE(sipp.Started());
    // The kill comes once SIPp has seen some 200s, in the middle of the load.
    ASSERT_TRUE(WaitForRegisteredAccounts(registeredLog, 20)) << "no 200 within the time allowed";
    server.Kill();
    // The REGISTERs left unanswered give up after three seconds each.
    sipp.Wait(std::chrono::seconds(30));

    const std::set<std::string> registered = RegisteredAccounts(registeredLog);
    ASSERT_FALSE(registered.empty()) << "SIPp saw no 200 before the kill";
    EXPECT_LT(registered.size(), static_cast<size_t>(kRegistrations))
        << "the kill did not come in the middle of the load";
    ConfigDatabase database(folder.File("Config.a"));
    for (const std::string& account : registered) {
        const auto columns = RegistrarTestDatabase::ContactColumns(database, account);
        ASSERT_FALSE(columns.empty()) << account;
        EXPECT_EQ(columns.at("HostInfo"), "127.0.0.1") << account;
        EXPECT_NE(columns.at("ETime"), "") << account;
    }
}
