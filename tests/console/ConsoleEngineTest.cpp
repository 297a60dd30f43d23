#include "console/ConsoleEngine.h"
#include "registration/SippProcess.h"
#include "registration/SippRun.h"
#include "session/BroadcastKind.h"
#include "session/SessionHarness.h"

#include "media/SocketTestHelpers.h"
#include "platform/UdpSocket.h"
#include "sipstack/DigestCalc.h"
#include "sipstack/SipUaDialogState.h"
#include "support/BoundedRun.h"

#include <gtest/gtest.h>

#include <atomic>
#include <fstream>
#include <set>
#include <sstream>
#include <thread>

using namespace zelmora;
using namespace zelmora::test;

namespace {

const std::string kSippFixtures = std::string(ZELMORA_FIXTURES) + "/sipp/";

std::string FileText(const std::string& path)
{
    std::ifstream file(path);
    std::stringstream text;
    text << file.rdbuf();
    return text.str();
}

// The dial-in account "ata1" with the password "secret", its caller's offer
// from 127.0.0.3, and the number it dials.
const std::string kAtaOffer = "v=0\r\no=- 1 1 IN IP4 127.0.0.3\r\ns=-\r\nc=IN IP4 127.0.0.3\r\nt=0 0\r\n"
                              "m=audio 4000 RTP/AVP 8\r\na=rtpmap:8 PCMA/8000\r\n";
const std::string kAtaDialledUri = "sip:10@127.0.0.1";

// The account's Proxy-Authorization line with this password for the nonce.
std::string AtaCredentials(const std::string& password, const std::string& nonce)
{
    const std::string response = DigestCalcResponse(DigestCalcHA1("MD5", "ata1", "127.0.0.1", password, nonce, ""),
                                                    nonce, "", "", "", "INVITE", kAtaDialledUri, "");
    return "Proxy-Authorization: Digest username=\"ata1\", realm=\"127.0.0.1\", nonce=\"" + nonce + "\", uri=\"" +
           kAtaDialledUri + "\", response=\"" + response + "\", algorithm=MD5\r\n";
}

// A caller at a port of a loopback address that logs in to the account
// "ata1" (password "secret" in AtaList) with the nonce of the last
// challenge it was sent, dialling group "10", which does not exist: an
// accepted call is answered 100 Trying, then 404, which it acknowledges so
// that its seat is free again.
class AccountCaller {
public:
    AccountCaller(ConsoleEngine& engine, const char* address) : m_engine(engine), m_address(address), m_peer(address)
    {
    }

    // The first answer to a new call with a password ("" for no credentials).
    std::string Call(const std::string& callID, const std::string& password)
    {
        const std::string contact = m_address + ":" + std::to_string(m_peer.Port());
        const std::string offer = "v=0\r\no=- 1 1 IN IP4 " + m_address + "\r\ns=-\r\nc=IN IP4 " + m_address +
                                  "\r\nt=0 0\r\nm=audio 4000 RTP/AVP 8\r\na=rtpmap:8 PCMA/8000\r\n";
        const std::string dialog = "Via: SIP/2.0/UDP " + contact + ";branch=z9hG4bK" + callID +
                                   "\r\nFrom: <sip:ata1@" + m_address + ">;tag=" + callID + "\r\n";
        m_peer.Send(static_cast<uint16_t>(m_engine.Port()),
                    "INVITE " + kAtaDialledUri + " SIP/2.0\r\n" + dialog + "To: <" + kAtaDialledUri + ">\r\nCall-ID: " + callID +
                        "\r\nCSeq: 1 INVITE\r\nContact: <sip:ata1@" + contact + ">\r\n" + Credentials(password) +
                        "Content-Type: application/sdp\r\nContent-Length: " + std::to_string(offer.size()) +
                        "\r\n\r\n" + offer);
        const auto answer = m_peer.Receive(5000);
        if (!answer)
            return "";
        if (answer->find("nonce=\"") != std::string::npos)
            m_nonce = answer->substr(answer->find("nonce=\"") + 7, 32);
        const std::string first = answer->substr(0, answer->find("\r\n"));
        std::optional<std::string> final = answer;
        while (final && final->starts_with("SIP/2.0 1"))
            final = m_peer.Receive(5000);
        if (first == "SIP/2.0 100 Trying" && final) {
            const size_t to = final->find("\r\nTo: ") + 2;
            m_peer.Send(static_cast<uint16_t>(m_engine.Port()),
                        "ACK " + kAtaDialledUri + " SIP/2.0\r\n" + dialog + final->substr(to, final->find("\r\n", to) - to) +
                            "\r\nCall-ID: " + callID + "\r\nCSeq: 1 ACK\r\nContent-Length: 0\r\n\r\n");
        }
        return first;
    }

private:
    std::string Credentials(const std::string& password) const
    {
        return password.empty() ? std::string() : AtaCredentials(password, m_nonce);
    }

    ConsoleEngine& m_engine;
    const std::string m_address;
    LoopbackPeer m_peer;
    std::string m_nonce;
};

void AddAccount(ConsoleEngine& engine)
{
    engine.core.GetConfigDatabase().Execute(
        "INSERT INTO AtaList (CustomerNO,CustomerPwd,UseState,UserName) VALUES (?,?,?,?)",
        {"ata1", Base64Encode("secret"), SqlBool(true), "ATA"});
}

} // namespace

TEST(ConsoleEngineTest, StationRegistersWithDigestThroughTheDispatch)
{
    ConsoleEngine engine(true);
    engine.AddStation("1001", "secret1001");
    TempFolder logs;
    const std::string log = logs.File("sipp.log");
    const int status = RunSipp({"127.0.0.1:" + std::to_string(engine.Port()), "-sf", kSippFixtures + "register.xml",
                                "-inf", kSippFixtures + "station.csv", "-key", "expires", "600", "-i", "127.0.0.1",
                                "-p", "0", "-m", "1", "-timeout", "15s", "-timeout_error", "-nostdin"},
                               log);
    ASSERT_EQ(0, status) << FileText(log);
    EXPECT_TRUE(WaitFor([&] {
        const DatabaseRows rows =
            engine.core.GetConfigDatabase().Query("SELECT UserInfo FROM DeviceLists WHERE CustomerNO=?", {"1001"});
        return rows.size() == 1 && rows[0].Text(0) == "1001";
    }));
    EXPECT_TRUE(engine.sink.Information().empty());
}

TEST(ConsoleEngineTest, SixSimultaneousInvitesTakeFiveSeatsAndTheSixthIsAnOverload)
{
    ConsoleEngine engine(true);
    // The PBX's calls are answered and keep their seats; a stranger's challenge would keep none.
    PBX_INFO pbx = engine.core.GetPbxInfo();
    pbx.ServerIP = "127.0.0.1";
    engine.core.SetPbxInfo(pbx);
    TempFolder logs;
    const std::string log = logs.File("sipp.log");
    // SIPp sends the six calls at once and waits for no answer.
    const int status = RunSipp({"127.0.0.1:" + std::to_string(engine.Port()), "-sf",
                                kSippFixtures + "invite-only.xml", "-i", "127.0.0.1", "-p", "0", "-m", "6", "-l",
                                "6", "-r", "6", "-timeout", "15s", "-nostdin"},
                               log);
    ASSERT_EQ(0, status) << FileText(log);

    ASSERT_TRUE(WaitFor([&] { return !engine.sink.Information().empty(); }));
    EXPECT_EQ((std::vector<std::string>{"Seat Overload!"}), engine.sink.Information());
    std::set<std::string> calls;
    for (int seat = 0; seat < ConsoleEngine::kSessions; ++seat) {
        EXPECT_NE(IDLE, engine.Session(seat).GetLegState(CALLER_INDEX)) << seat;
        calls.insert(engine.Session(seat).GetDialog(CALLER_INDEX).GetCallID());
    }
    EXPECT_EQ(5u, calls.size());
    EXPECT_EQ(0u, calls.count(""));
}

// A proxy's OPTIONS probe is answered 200 with the Allow line, and a call
// that finds every seat taken hears 486 Busy Here at once; SIPp resends
// nothing, so an answer that needed a resend would fail the run.
TEST(ConsoleEngineTest, OptionsAreAnsweredAndACallFindingEverySeatTakenHearsBusy)
{
    ConsoleEngine engine(true);
    // The caller is a trusted peer host: a stranger is challenged before any seat is looked for.
    engine.core.GetConfigDatabase().Execute("INSERT INTO DMZ (HostAddr,HostName,UseState) VALUES (?,?,?)",
                                            {"127.0.0.1", "Proxy", SqlBool(true)});
    // A reservation only tries the session's lock: it may take a few tries.
    for (int seat = 0; seat < ConsoleEngine::kSessions; ++seat)
        ASSERT_TRUE(WaitFor([&] { return engine.Session(seat).ReserveForDirectBroadcast("101", DIRECT_STATIONS_BROADCAST); }));
    TempFolder logs;
    const std::string log = logs.File("sipp.log");

    const int status = RunSipp({"127.0.0.1:" + std::to_string(engine.Port()), "-sf",
                                kSippFixtures + "options-and-busy.xml", "-i", "127.0.0.1", "-p", "0", "-m", "1",
                                "-nr", "-timeout", "15s", "-timeout_error", "-nostdin"},
                               log);

    EXPECT_EQ(0, status) << FileText(log);
    EXPECT_EQ((std::vector<std::string>{"Seat Overload!"}), engine.sink.Information());
}

// Stopping while requests keep coming: the receive thread may be answering
// one when the socket is closed, and closing the socket waits for that
// thread. The moment is a matter of timing, so it is tried a few times.
TEST(ConsoleEngineTest, StopsWhileTheReceiveThreadIsAnsweringRequests)
{
    uint32_t loopback = 0;
    ASSERT_TRUE(ParseIPv4Address("127.0.0.1", loopback));
    const std::string options = "OPTIONS sip:127.0.0.1 SIP/2.0\r\n"
                                "Via: SIP/2.0/UDP 127.0.0.1:5999;branch=z9hG4bK-probe\r\n"
                                "From: <sip:probe@127.0.0.1>;tag=probe\r\nTo: <sip:127.0.0.1>\r\n"
                                "Call-ID: probe\r\nCSeq: 1 OPTIONS\r\nContent-Length: 0\r\n\r\n";
    for (int round = 0; round < 5; ++round) {
        ConsoleEngine engine(true);
        const auto port = static_cast<uint16_t>(engine.Port());
        const int prober = CreateUdpSocket();
        ASSERT_EQ(0, BindUdpSocket(prober, loopback, 0));
        std::atomic<bool> probing{true};
        std::thread probes([&] {
            while (probing)
                SendDatagram(prober, loopback, port, options.data(), options.size());
        });
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        RunWithin(std::chrono::seconds(10), "stopping the engine while it answers requests",
                  [&] { engine.core.StopEngine(); });
        probing = false;
        probes.join();
        CloseSocket(prober);
    }
}

TEST(ConsoleEngineTest, PbxReceivesTheRegisterAndThenTheKeepAlive)
{
    ConsoleEngine engine(true);
    TempFolder logs;
    const std::string log = logs.File("sipp.log");
    const std::string errors = logs.File("sipp-errors.log");
    int port = 0;
    const auto pbxProcess = StartSippServer({"-sf", kSippFixtures + "pbx-keepalive.xml", "-m", "1", "-timeout", "20s",
                                             "-timeout_error", "-trace_err", "-error_file", errors, "-nostdin"},
                                            log, port);
    ASSERT_NE(nullptr, pbxProcess) << FileText(log);
    SippProcess& pbx = *pbxProcess;
    ASSERT_NE(0, port) << FileText(log);

    PBX_INFO info;
    info.ServerIP = "127.0.0.1";
    info.ServerPort = port;
    info.UserName = "2001";
    info.UserPassword = "pbx-secret";
    info.UseState = true;
    engine.core.SetPbxInfo(info);
    // No keep-alive before the registration.
    engine.core.AudioTimerTimer();
    engine.core.RegisterTimerTimer();
    ASSERT_TRUE(WaitFor([&] { return engine.core.GetPbxInfo().RegisterState == PBX_REGISTERED; }))
        << FileText(log);

    engine.core.AudioTimerTimer();
    EXPECT_EQ(0, pbx.Wait(std::chrono::seconds(25))) << FileText(log);
    const std::string discarded = FileText(errors);
    EXPECT_NE(std::string::npos, discarded.find("non SIP message discarded: \"  \" (2)")) << discarded;
    EXPECT_EQ(discarded.find("non SIP message"), discarded.rfind("non SIP message")) << discarded;
}

TEST(ConsoleEngineTest, CallerLegWithoutRtpIsEndedAfterTheTimeOut)
{
    ConsoleEngine engine(false);
    engine.core.GetZoneTime().SetElapsedMs(1'000'000);
    const int seat = engine.core.FindIdleHandleForInvite("lost-rtp", "caller");
    ASSERT_GE(seat, 0);
    CallSession& session = engine.Session(seat);
    // The caller was answered and its last RTP came at second 1000.
    session.GetDialog(CALLER_INDEX).SetLastRtpTime(1000);
    CallSessionProbe::SetLegState(session, CALLER_INDEX, CONNECTED);

    engine.core.GetZoneTime().SetElapsedMs(1'180'000);
    engine.core.CheckRtpLoss();
    EXPECT_EQ(CONNECTED, session.GetLegState(CALLER_INDEX));
    engine.core.GetZoneTime().SetElapsedMs(1'181'000);
    engine.core.CheckRtpLoss();
    EXPECT_TRUE(WaitFor([&] { return session.GetLegState(CALLER_INDEX) != CONNECTED; }));
}

// A peer host's caller that has sent no RTP at all since its ACK holds its
// seat 20 s, not the three minutes of a caller whose RTP stopped: the check
// ends it, and the session writes its row and frees the seat.
TEST(ConsoleEngineTest, ASilentPeerCallerIsEndedAfterTwentySeconds)
{
    ConsoleEngine engine(false);
    engine.core.GetZoneTime().SetElapsedMs(1'000'000);
    const int seat = engine.core.FindIdleHandleForInvite("silent", "caller");
    ASSERT_GE(seat, 0);
    CallSession& session = engine.Session(seat);
    // Answered and acknowledged at second 1000, the stations hearing its prompt music.
    session.GetDialog(CALLER_INDEX).SetLastRtpTime(1000);
    CallSessionProbe::SetFlow(session, FLOW_P2P_PROMPT_MUSIC);
    CallSessionProbe::SetLegState(session, CALLER_INDEX, CONNECTED);

    engine.core.GetZoneTime().SetElapsedMs(1'020'000);
    engine.core.CheckRtpLoss();
    EXPECT_EQ(CONNECTED, session.GetLegState(CALLER_INDEX));
    engine.core.GetZoneTime().SetElapsedMs(1'021'000);
    engine.core.CheckRtpLoss();
    EXPECT_TRUE(WaitFor([&] { return session.IsIdle(); }));
    EXPECT_EQ(1u, engine.core.GetConfigDatabase().Query("SELECT LogID FROM BroadcastLog", {}).size());
}

// Through the running sessions: a wrong password, which a session judges,
// keeps the caller's address out of every seat for the penalty time, even
// with the right password; after it the right password is served.
TEST(ConsoleEngineTest, AWrongPasswordKeepsTheCallerFromASeatForAWhile)
{
    ConsoleEngine engine(false);
    AddAccount(engine);
    AccountCaller caller(engine, "127.0.0.3");

    ASSERT_EQ("SIP/2.0 407 Authorization Required", caller.Call("ask", ""));
    ASSERT_EQ("SIP/2.0 407 Authorization Required", caller.Call("wrong", "guessed"));
    EXPECT_EQ("SIP/2.0 407 Authorization Required", caller.Call("right-too-soon", "secret"));
    EXPECT_TRUE(WaitFor([&] { return engine.EverySessionIdle(); }));

    ZoneTimeData& clock = engine.core.GetZoneTime();
    clock.SetElapsedMs(clock.GetMilliseconds() + CallerSeatLimits::PenaltyMs);
    EXPECT_EQ("SIP/2.0 100 Trying", caller.Call("right", "secret"));
}

// An ATA line whose password was accepted at its port keeps being served
// while a stranger at another port of the same address sends wrong
// passwords; the stranger's port meets the penalty, even when it then
// sends the line's right password.
TEST(ConsoleEngineTest, ALineKeepsItsSeatsWhileAnotherPortOfItsAddressSendsWrongPasswords)
{
    ConsoleEngine engine(false);
    AddAccount(engine);
    AccountCaller line(engine, "127.0.0.4");
    AccountCaller stranger(engine, "127.0.0.4");
    ASSERT_EQ("SIP/2.0 407 Authorization Required", line.Call("line-ask", ""));
    ASSERT_EQ("SIP/2.0 100 Trying", line.Call("line-login", "secret"));
    // Until its ACK has freed it, the login's seat is the address's one seat.
    ASSERT_TRUE(WaitFor([&] { return engine.EverySessionIdle(); }));
    ASSERT_EQ("SIP/2.0 407 Authorization Required", stranger.Call("stranger-ask", ""));

    ZoneTimeData& clock = engine.core.GetZoneTime();
    for (int round = 1; round <= 3; ++round) {
        SCOPED_TRACE(round);
        const std::string number = std::to_string(round);
        EXPECT_EQ("SIP/2.0 407 Authorization Required", stranger.Call("stranger-wrong-" + number, "guessed"));
        EXPECT_TRUE(WaitFor([&] { return engine.EverySessionIdle(); }));
        EXPECT_EQ("SIP/2.0 407 Authorization Required", stranger.Call("stranger-right-" + number, "secret"))
            << "the penalty: no seat for the password's check";
        // Each use of a nonce is taken once: the line asks for a new one, as after a stale answer.
        EXPECT_EQ("SIP/2.0 407 Authorization Required", line.Call("line-ask-" + number, ""));
        EXPECT_EQ("SIP/2.0 100 Trying", line.Call("line-call-" + number, "secret"));
        EXPECT_TRUE(WaitFor([&] { return engine.EverySessionIdle(); }));
        clock.SetElapsedMs(clock.GetMilliseconds() + 5'000);
    }
}

// A caller's own retransmission of its INVITE with credentials (the same
// datagram again, 1 ms after it and 100 ms later) reaches the session that
// holds the call, which has taken the credentials once: the caller is never
// told its nonce is stale, and its call holds one seat.
TEST(ConsoleEngineTest, AnAccountsRetransmittedInviteIsNeverChallengedAgain)
{
    ConsoleEngine engine(false);
    AddAccount(engine);
    LoopbackPeer caller("127.0.0.3");
    const std::string& offer = kAtaOffer;
    const std::string& uri = kAtaDialledUri;
    const std::string contact = "127.0.0.3:" + std::to_string(caller.Port());
    const auto invite = [&](int cseq, const std::string& credentials) {
        return "INVITE " + uri + " SIP/2.0\r\nVia: SIP/2.0/UDP " + contact + ";branch=z9hG4bK-" +
               std::to_string(cseq) + "\r\nFrom: <sip:ata1@127.0.0.3>;tag=ata\r\nTo: <" + uri +
               ">\r\nCall-ID: again\r\nCSeq: " + std::to_string(cseq) + " INVITE\r\nContact: <sip:ata1@" + contact +
               ">\r\n" + credentials + "Content-Type: application/sdp\r\nContent-Length: " +
               std::to_string(offer.size()) + "\r\n\r\n" + offer;
    };
    const auto send = [&](const std::string& text) { caller.Send(static_cast<uint16_t>(engine.Port()), text); };
    // The status lines of the answers until none comes for half a second.
    const auto answers = [&] {
        std::vector<std::string> statusLines;
        while (const auto answer = caller.Receive(500))
            statusLines.push_back(answer->substr(0, answer->find("\r\n")));
        return statusLines;
    };
    const auto challenged = [](const std::vector<std::string>& statusLines) {
        return std::count(statusLines.begin(), statusLines.end(), "SIP/2.0 407 Authorization Required");
    };

    send(invite(1, ""));
    const auto challenge = caller.Receive(5000);
    ASSERT_TRUE(challenge && challenge->starts_with("SIP/2.0 407"));
    const std::string withCredentials =
        invite(2, AtaCredentials("secret", challenge->substr(challenge->find("nonce=\"") + 7, 32)));

    send(withCredentials);
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
    send(withCredentials);
    const auto first = answers();
    ASSERT_FALSE(first.empty());
    EXPECT_EQ("SIP/2.0 100 Trying", first.front());
    EXPECT_EQ(0, challenged(first)) << ::testing::PrintToString(first);
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    send(withCredentials);
    const auto later = answers();
    EXPECT_EQ(0, challenged(later)) << ::testing::PrintToString(later);
    int seats = 0;
    for (int seat = 0; seat < ConsoleEngine::kSessions; ++seat)
        seats += engine.Session(seat).GetLegState(CALLER_INDEX) == IDLE ? 0 : 1;
    EXPECT_LE(seats, 1);
}
