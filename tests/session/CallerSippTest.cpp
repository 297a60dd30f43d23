#include "DialInCall.h"

#include "registration/SippRun.h"

#include "platform/Base64.h"

#include <gtest/gtest.h>

#include <chrono>
#include <thread>

using namespace zelmora;
using namespace zelmora::test;

namespace {

constexpr const char* kPeerHost = "127.0.0.2";
constexpr const char* kSippPbx = "127.0.0.3";
constexpr const char* kSippAta = "127.0.0.4";
constexpr const char* kSippStranger = "127.0.0.5";

// The engine knows a peer host, an ATA account and the PBX, each at its own
// loopback address; the caller is one of them.
class KnownCaller : public DialInCall {
public:
    explicit KnownCaller(const char* address, const std::string& stationScenario = "station.xml")
        : DialInCall(address, stationScenario)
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
    void ExpectHeardByTheGroup(const std::string& scenario, const std::vector<std::string>& more = {})
    {
        Call(scenario, "10", more);
        const int seat = SeatInFlow(FLOW_P2P_LIVE);
        ASSERT_GE(seat, 0) << ReadFile(caller.log);
        EXPECT_TRUE(CallerReachesEveryStation(seat)) << Describe(seat);
        TellCallerToHangUp();
        ExpectBroadcastEnded();
    }
};

// The PBX (SIPp from its own loopback address) calls the console engine.
struct PbxCall {
    PbxCall()
    {
        PBX_INFO pbx = engine.core.GetPbxInfo();
        pbx.ServerIP = kSippPbx;
        engine.core.SetPbxInfo(pbx);
    }

    // One call of the scenario to number 9000; SIPp's exit status.
    int Run(const std::string& scenario)
    {
        return RunSipp({"127.0.0.1:" + std::to_string(engine.Port()), "-sf",
                        std::string(ZELMORA_FIXTURES) + "/sipp/" + scenario, "-i", kSippPbx, "-p", "0", "-s", "9000",
                        "-m", "1", "-timeout", "20s", "-timeout_error", "-nostdin"},
                       log);
    }

    std::string Log() const { return ReadFile(log); }

    ConsoleEngine engine{true};
    TempFolder logs;
    const std::string log = logs.File("pbx.log");
};

} // namespace

TEST(CallerSippTest, APeerHostIsHeardByTheDialledGroupsStations)
{
    KnownCaller(kPeerHost).ExpectHeardByTheGroup("dial-in-peer.xml");
}

// The stations refresh their calls with a re-INVITE and an UPDATE and probe
// them with INFO right after their ACK; each gets its answer (SIPp checks),
// and the page goes on to the end.
// An offer of about 2.6 kB (many codecs, ICE candidates) is read like a
// short one: the caller gets its 200 and is heard by the stations.
TEST(CallerSippTest, APeerHostsLargeOfferIsAnsweredAndHeard)
{
    KnownCaller(kPeerHost).ExpectHeardByTheGroup("dial-in-peer-large-offer.xml");
}

TEST(CallerSippTest, StationsThatRefreshTheirCallsAreAnsweredAndStayInThePage)
{
    KnownCaller(kPeerHost, "station-refreshes.xml").ExpectHeardByTheGroup("dial-in-peer.xml");
}

TEST(CallerSippTest, AnAccountLogsInAfterItsChallengeAndIsHeardByTheDialledGroupsStations)
{
    KnownCaller(kSippAta).ExpectHeardByTheGroup("dial-in-ata.xml",
                                                 {"-inf", std::string(ZELMORA_FIXTURES) + "/sipp/ata1.csv"});
}

TEST(CallerSippTest, ThePbxIsAnsweredAndItsHangUpFreesTheSeat)
{
    PbxCall call;
    EXPECT_EQ(0, call.Run("dial-in-pbx.xml")) << call.Log();
    EXPECT_TRUE(WaitFor([&] { return call.engine.EverySessionIdle(); }));
}

// The PBX's INVITE runs past 2048 bytes; in the call it refreshes its
// session with UPDATE (with and without an offer) and probes it with
// OPTIONS, each answered 200, and NOTIFY and REFER are refused with 501.
TEST(CallerSippTest, ThePbxsLargeInviteAndItsRequestsInTheCallAreAnswered)
{
    PbxCall call;
    EXPECT_EQ(0, call.Run("pbx-in-dialog.xml")) << call.Log();
    EXPECT_TRUE(WaitFor([&] { return call.engine.EverySessionIdle(); }));
}

// The PBX hangs up before its ACK: the BYE is answered and the seat is free
// at once, without the 200 being resent or the voice menu being entered.
TEST(CallerSippTest, ThePbxsByeBeforeItsAckIsAnsweredAndFreesTheSeat)
{
    PbxCall call;
    EXPECT_EQ(0, call.Run("pbx-bye-before-ack.xml")) << call.Log();
    EXPECT_TRUE(WaitFor([&] { return call.engine.EverySessionIdle(); }, std::chrono::milliseconds(500)));
}

// A PBX trunk with a delayed offer gets the server's offer in the 200 and
// gives its answer in the ACK; without an answer its call ends with a BYE.
TEST(CallerSippTest, APbxTrunkWithADelayedOfferIsAnsweredAndHungUpWithoutAnAnswer)
{
    for (const char* scenario : {"pbx-delayed-offer.xml", "pbx-delayed-offer-no-answer.xml"}) {
        SCOPED_TRACE(scenario);
        PbxCall call;
        EXPECT_EQ(0, call.Run(scenario)) << call.Log();
        EXPECT_TRUE(WaitFor([&] { return call.engine.EverySessionIdle(); }));
    }
}

// While a stranger sends 20 INVITEs a second, each challenged, the peer
// host's page is answered at its first INVITE (SIPp resends nothing here)
// and reaches the stations: a challenge holds no seat.
TEST(CallerSippTest, APeerHostsPageIsAnsweredAtOnceWhileAStrangerSendsChallengedInvites)
{
    KnownCaller call(kPeerHost);
    SippProcess flood({"sipp", "127.0.0.1:" + std::to_string(call.engine.Port()), "-sf",
                       std::string(ZELMORA_FIXTURES) + "/sipp/invite-only.xml", "-i", kSippStranger, "-p", "0", "-r",
                       "20", "-m", "600", "-nostdin"},
                      call.engine.folder.File("flood.log"));
    ASSERT_TRUE(flood.Started());
    // Long enough for challenges that held their seat for a second to fill every seat.
    std::this_thread::sleep_for(std::chrono::milliseconds(1500));

    call.Call("dial-in-peer.xml", "10", {"-nr"});
    const int seat = call.SeatInFlow(FLOW_P2P_LIVE);
    ASSERT_GE(seat, 0) << ReadFile(call.caller.log);
    EXPECT_TRUE(call.CallerReachesEveryStation(seat)) << call.Describe(seat);
    call.TellCallerToHangUp();
    EXPECT_EQ(0, call.caller.sipp->Wait(std::chrono::seconds(60))) << ReadFile(call.caller.log);
    EXPECT_FALSE(flood.HasEnded()) << "the flood ended before the page did";
    flood.Kill();
    call.ExpectBroadcastEnded();
}

// An ATA answers its 407 at once: the ACK and the INVITE with credentials
// leave together. Each of twenty calls gets its 100 and then the 404 for a
// number nobody has, without a resend (SIPp resends nothing here); none is
// lost to the seat the challenge used to hold. One call at a time: until the
// line's first password is accepted its address holds one seat, and a second
// call sent meanwhile is challenged anew, which this scenario does not answer.
TEST(CallerSippTest, AnAtaAnsweringItsChallengeAtOnceIsServedEveryTime)
{
    ConsoleEngine engine(true);
    engine.core.GetConfigDatabase().Execute(
        "INSERT INTO AtaList (CustomerNO,CustomerPwd,UseState,UserName) VALUES (?,?,?,?)",
        {"ata1", Base64Encode("ata-secret"), "true", "Reception"});
    const std::string log = engine.folder.File("ata.log");

    const int status = RunSipp({"127.0.0.1:" + std::to_string(engine.Port()), "-sf",
                                std::string(ZELMORA_FIXTURES) + "/sipp/dial-in-ata-quick.xml", "-i", kSippAta, "-p",
                                "0", "-s", "99", "-m", "20", "-r", "5", "-l", "1", "-nr", "-timeout", "15s",
                                "-timeout_error", "-nostdin"},
                               log, std::chrono::seconds(60));

    EXPECT_EQ(0, status) << ReadFile(log);
    EXPECT_TRUE(WaitFor([&] { return engine.EverySessionIdle(); }));
}
