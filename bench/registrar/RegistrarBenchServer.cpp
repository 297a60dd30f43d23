// The registrar on 127.0.0.1 for the benchmark: a fresh configuration
// database with the stations "1000" ... of the count given (password
// "secret" + account), the pool of workers behind the console core's dispatch. Prints
// "PORT <port>" once it listens and runs until its standard input closes;
// then prints "OVERLOADS <count>".

#include "registration/RegistrarHarness.h"
#include "registration/RegistrarTestDatabase.h"

#include <cstdlib>
#include <iostream>
#include <string>

int main(int argc, char** argv)
{
    const int stations = argc > 1 ? std::atoi(argv[1]) : 1000;
    zelmora::test::RegistrarTestDatabase database;
    for (int index = 0; index < stations; ++index) {
        const std::string account = std::to_string(1000 + index);
        database.AddStation(account, "secret" + account);
    }
    zelmora::test::RegistrarHarness harness(database.Database());
    std::cout << "PORT " << harness.Port() << std::endl;
    std::string ignored;
    while (std::getline(std::cin, ignored)) {
    }
    std::cout << "OVERLOADS " << harness.Overloads() << std::endl;
    return 0;
}
