#include "DialInCall.h"

#include "registration/SippRun.h"

#include "platform/Base64.h"

#include <gtest/gtest.h>

using namespace zelmora;
using namespace zelmora::test;

namespace {

constexpr const char* kPeerHost = "127.0.0.2";
constexpr const char* kSippPbx = "127.0.0.3";
constexpr const char* kSippAta = "127.0.0.4";

// The engine knows a peer host, an ATA account and the PBX, each at its own
// loopback address; the caller is one of them.
class KnownCaller : public DialInCall {
public:
    explicit KnownCaller(const char* address) : DialInCall(address)
    {
        ConfigDatabase& database = engine.core.GetConfigDatabase();
        database.Execute("INSERT INTO DMZ (HostAddr,HostName,UseState) VALUES (?,?,?)",
                         {kPeerHost, "Branch office", "true"});
        database.Execute("INSERT INTO AtaList (CustomerNO,CustomerPwd,UseState,UserName) VALUES (?,?,?,?)",
                         {"ata1", Base64Encode("ata-secret"), "true", "Reception"});
        PBX_INFO pbx = engine.core.GetPbxInfo();
        pbx.ServerIP = kSippPbx;
        engine.core.SetPbxInfo(pbx);
    }

    // The caller dials group 10, is answered once a station answers, and
    // after its ACK is heard by both stations; its BYE ends the broadcast.
    void ExpectHeardByTheGroup(const std::string& scenario)
    {
        Call(scenario, "10");
        const int seat = SeatInFlow(FLOW_P2P_LIVE);
        ASSERT_GE(seat, 0) << ReadFile(callerLog);
        EXPECT_TRUE(CallerReachesEveryStation(seat)) << Describe(seat);
        TellCallerToHangUp();
        ExpectBroadcastEnded();
    }
};

} // namespace

TEST(CallerSippTest, APeerHostIsHeardByTheDialledGroupsStations)
{
    KnownCaller(kPeerHost).ExpectHeardByTheGroup("dial-in-peer.xml");
}

TEST(CallerSippTest, AnAccountLogsInAfterItsChallengeAndIsHeardByTheDialledGroupsStations)
{
    KnownCaller(kSippAta).ExpectHeardByTheGroup("dial-in-ata.xml");
}

TEST(CallerSippTest, ThePbxIsAnsweredAndItsHangUpFreesTheSeat)
{
    ConsoleEngine engine(true);
    PBX_INFO pbx = engine.core.GetPbxInfo();
    pbx.ServerIP = kSippPbx;
    engine.core.SetPbxInfo(pbx);
    TempFolder logs;
    const std::string log = logs.File("pbx.log");

    const int status = RunSipp({"127.0.0.1:" + std::to_string(engine.Port()), "-sf",
                                std::string(ZELMORA_FIXTURES) + "/sipp/dial-in-pbx.xml", "-i", kSippPbx, "-p", "0", "-s",
                                "9000", "-m", "1", "-timeout", "20s", "-timeout_error", "-nostdin"},
                               log);

    EXPECT_EQ(0, status) << ReadFile(log);
    EXPECT_TRUE(WaitFor([&] { return engine.EverySessionIdle(); }));
}
