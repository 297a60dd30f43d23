// A whole console engine on 127.0.0.1 for the INVITE flood load script: the
// five call sessions behind the receive routine, the trusted peer host
// 127.0.0.8 (table DMZ), the caller account "ata1" (table AtaList), whose
// password the stranger does not know, and station "301" on line at
// 127.0.0.1 on the port given, where the script answers for it. Prints "PORT <port>" once it
// listens and runs until its standard input closes.
//
//     invite_flood_bench_server STATION_PORT

#include "console/ConsoleEngine.h"

#include <cstdlib>
#include <iostream>
#include <string>

int main(int argc, char** argv)
{
    if (argc < 2) {
        std::cerr << "usage: invite_flood_bench_server STATION_PORT\n";
        return 2;
    }
    zelmora::test::ConsoleEngine engine(true);
    zelmora::ConfigDatabase& database = engine.core.GetConfigDatabase();
    database.Execute("INSERT INTO DMZ (HostAddr,HostName,UseState) VALUES (?,?,?)",
                     {"127.0.0.8", "Peer", zelmora::SqlBool(true)});
    database.Execute("INSERT INTO AtaList (CustomerNO,CustomerPwd,UseState,UserName) VALUES (?,?,?,?)",
                     {"ata1", zelmora::Base64Encode("not-known-to-the-stranger"), zelmora::SqlBool(true), "ATA"});
    database.Execute("INSERT INTO DeviceLists (CustomerNO,UserInfo,HostInfo,HostPort,RecvAddr,RecvPort,LocalIP,"
                     "LocalPort,Volume,UserName,UseState,ETime) VALUES (?,?,?,?,'','',?,?,'30',?,?,?)",
                     {"301", "301", "127.0.0.1", std::string(argv[1]), "127.0.0.1", std::to_string(engine.Port()),
                      "Station 301", zelmora::SqlBool(true), "2999/01/01 00:00:00"});
    std::cout << "PORT " << engine.Port() << std::endl;
    std::string ignored;
    while (std::getline(std::cin, ignored)) {
    }
    return 0;
}
