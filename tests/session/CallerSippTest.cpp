#include "console/ConsoleEngine.h"
#include "registration/SippRun.h"

#include "platform/Base64.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

using namespace zelmora;
using namespace zelmora::test;

namespace {

const std::string kSippFixtures = std::string(ZELMORA_FIXTURES) + "/sipp/";
constexpr const char* kPeerHost = "127.0.0.2";
constexpr const char* kPbx = "127.0.0.3";
constexpr const char* kAta = "127.0.0.4";

std::string FileText(const std::string& path)
{
    std::ifstream file(path);
    std::stringstream text;
    text << file.rdbuf();
    return text.str();
}

// The console core with a peer host, a PBX, an ATA account and group "10"
// holding one enabled, registered station.
struct DialInEngine : ConsoleEngine {
    DialInEngine() : ConsoleEngine(true)
    {
        ConfigDatabase& database = core.GetConfigDatabase();
        database.Execute("INSERT INTO DMZ (HostAddr,HostName,UseState) VALUES (?,?,?)",
                         {kPeerHost, "Branch office", "true"});
        database.Execute("INSERT INTO AtaList (CustomerNO,CustomerPwd,UseState,UserName) VALUES (?,?,?,?)",
                         {"ata1", Base64Encode("ata-secret"), "true", "Reception"});
        database.Execute("INSERT INTO DeviceLists (CustomerNO,UseState,UserName,UserInfo,HostInfo,HostPort,ETime) "
                         "VALUES (?,?,?,?,?,?,?)",
                         {"301", "true", "Lobby", "301", "127.0.0.1", 5999, "2999/01/01 00:00:00"});
        database.Execute("INSERT INTO DeviceGroup (GroupID,CustomerNO) VALUES (?,?)", {"10", "301"});
        PBX_INFO pbx = core.GetPbxInfo();
        pbx.ServerIP = kPbx;
        core.SetPbxInfo(pbx);
    }

    // One SIPp caller from its own loopback address dialling `number`; its exit status.
    int Call(const std::string& scenario, const std::string& address, const std::string& number)
    {
        const std::string log = logs.File(scenario + ".log");
        const int status =
            RunSipp({"127.0.0.1:" + std::to_string(Port()), "-sf", kSippFixtures + scenario, "-i", address, "-p", "0",
                     "-s", number, "-m", "1", "-timeout", "20s", "-timeout_error", "-nostdin"},
                    log);
        if (status != 0)
            ADD_FAILURE() << FileText(log);
        return status;
    }

    bool EverySeatIdle()
    {
        return WaitFor([&] {
            for (int seat = 0; seat < kSessions; ++seat) {
                if (!Session(seat).IsIdle())
                    return false;
            }
            return true;
        });
    }

    TempFolder logs;
};

} // namespace

TEST(CallerSippTest, APeerHostDiallingAGroupIsAcceptedWithTrying)
{
    DialInEngine engine;
    // 100 Trying: the peer host and the group were recognised; the set-up that
    // invites the stations is not there yet, so the call is then refused with 404.
    EXPECT_EQ(0, engine.Call("dial-in-refused-after-100.xml", kPeerHost, "10"));
    EXPECT_TRUE(engine.EverySeatIdle());
}

TEST(CallerSippTest, AnUnknownCallerIsChallengedAndItsAccountAccepted)
{
    DialInEngine engine;
    EXPECT_EQ(0, engine.Call("dial-in-ata.xml", kAta, "10"));
    EXPECT_TRUE(engine.EverySeatIdle());
}

TEST(CallerSippTest, ThePbxIsAnsweredAndItsHangUpFreesTheSeat)
{
    DialInEngine engine;
    EXPECT_EQ(0, engine.Call("dial-in-pbx.xml", kPbx, "9000"));
    EXPECT_TRUE(engine.EverySeatIdle());
}
