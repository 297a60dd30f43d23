#include "registration/RegisterClient.h"

#include "console/FakeConsoleServices.h"
#include "platform/DateTimeText.h"
#include "registration/CallRegisterSession.h"
#include "registration/RegistrarTestSupport.h"
#include "runtime/MiscellaneousInfo.h"
#include "runtime/ReportCapture.h"
#include "runtime/ReportEventThread.h"
#include "runtime/SipTimer.h"
#include "runtime/TextHelpers.h"
#include "runtime/ZoneTimeData.h"
#include "sipstack/SipLineText.h"
#include "sipstack/SipText.h"
#include "support/TempFolder.h"

#include <gtest/gtest.h>

#include <regex>

using namespace zelmora;
using namespace zelmora::test;

namespace {

// Also the default remote IP of every queued event; the tests pass another address to show that
// responses from elsewhere are not taken.
const std::string kPbxAddress = "127.0.0.9";
const std::string kLocalAddress = "127.0.0.1";
// The expected event lines show this session as Seat:4005, and the expected Call-ID ends in -4005.
constexpr int kSessionID = REGISTER_CLIENT_ID_BASE + 5;

// What one REGISTER the client sent says about its request.
struct SentRegister {
    std::string text;
    std::string callID;
    std::string tag;
    std::string cseq;
    std::string branch;
};

// Matches only canonical header names, because it reads the client's own REGISTERs. CSeq keeps the
// number before the method, so "CSeq: 2 REGISTER" gives "2". The branch is everything after
// ";branch=" to the end of the Via line. A header that is absent leaves its field empty.
SentRegister ReadRegister(const std::string& text)
{
    SentRegister sent;
    sent.text = text;
    for (const std::string& line : SplitLines(text)) {
        if (line.starts_with("Call-ID: "))
            sent.callID = line.substr(9);
        else if (line.starts_with("From:"))
            sent.tag = GetTagValue(line);
        else if (line.starts_with("CSeq: "))
            sent.cseq = SplitFirst(line.substr(6), ' ').before;
        else if (line.starts_with("Via: "))
            sent.branch = line.substr(line.find(";branch=") + 8);
    }
    return sent;
}

// A response of the PBX to a request; `headerNames` gives the From, Call-ID
// and CSeq header names as the PBX writes them.
std::string Response(const std::string& statusLine, const SentRegister& request, const std::string& extraLines = "",
                     const std::array<std::string, 3>& headerNames = {"From: ", "Call-ID: ", "CSeq: "})
{
    // Echoes the request's branch, From tag, Call-ID and CSeq, with a fixed To tag, so that by
    // default the response matches the request. Each line of `extraLines` must end in CRLF, since
    // it goes straight in before Content-Length.
    return statusLine + "\r\nVia: SIP/2.0/UDP " + kLocalAddress + ":5062;branch=" + request.branch + "\r\n" +
           headerNames[0] + "<sip:2001@" + kPbxAddress + ":5060>;tag=" + request.tag + "\r\n" +
           "To: <sip:2001@" + kPbxAddress + ":5060>;tag=pbx1\r\n" + headerNames[1] + request.callID + "\r\n" +
           headerNames[2] + request.cseq + " REGISTER\r\n" + extraLines + "Content-Length: 0\r\n\r\n";
}

// The qop list offers auth and auth-int; the expected Authorization further down answers with
// qop=auth.
const std::string kChallenge =
    "WWW-Authenticate: Digest realm=\"pbx.example\",nonce=\"4a7f0c\",qop=\"auth,auth-int\",opaque=\"op-77\","
    "algorithm=MD5\r\n";

// The client on a set clock: a SIP timer that is never started (the test
// scans it), a wall clock that moves only when the test moves it, and a
// recording sender in place of the SIP socket.
class RegisterClientTest : public ::testing::Test {
protected:
    // The zone clock starts at 7000 ms, so every timer expectation counts from there: the first
    // retransmission is due at 8000, one second after the first send.
    RegisterClientTest()
    {
        zoneTime.SetElapsedMs(7000);
        misc.SetLocalIP(kLocalAddress);
        misc.SetLocalPort(5062);
        PBX_INFO pbx;
        pbx.ServerIP = kPbxAddress;
        pbx.ServerPort = 5060;
        pbx.UserName = "2001";
        pbx.UserPassword = "pbx-secret";
        pbx.UseState = true;
        // Appears as "Expires: 120" in the first REGISTER.
        pbx.IntervalTime = 120;
        console.SetPbxInfo(pbx);

        RegisterClient::Wiring wiring;
        // Every datagram goes to the recording sender, so tests can read its address, port and
        // text.
        wiring.OnSend = [this](const std::string& address, const std::string& message, int port) {
            sender.Send(address, message, port);
        };
        wiring.Console = &console;
        wiring.MiscInfo = &misc;
        wiring.ZoneTime = &zoneTime;
        wiring.SipTimer = &timer;
        // The client reads wall time only through `now`; the tag, the Call-ID and RegisterText all
        // come from it.
        wiring.Clock = [this] { return now; };
        // Event lines are sent to the debug output, which the event-line test reads back through
        // capture.Debug().
        eventInfo.SetSendToDebugOutput(true);
        eventReporter.SetInfo(&eventInfo);
        wiring.EventReporter = &eventReporter;
        // Built in the body, after every member it points to exists; the timer member is declared
        // after `client` but is complete before this runs.
        client = std::make_unique<RegisterClient>(kSessionID, wiring);
    }

    // Dispatches and then processes at once, so every effect of the event is visible when this
    // returns. The remote port is always 5060.
    void Queue(int eventType, const std::string& key = "", const std::string& message = "",
               const std::string& remoteIP = kPbxAddress)
    {
        auto record = std::make_unique<CallSessionEventData>();
        record->SetEventType(eventType);
        record->SetKey(key);
        record->SetSipMessage(message);
        record->SetRemoteIP(remoteIP);
        record->SetRemotePort(5060);
        client->DispatchNewMem(std::move(record));
        client->ProcessEvents();
    }
    // Without a key, the same way a Save or a timer tick would queue it.
    void StartRegistration() { Queue(REGISTER_TO_PBX_EVENT); }
    // Queues a response the way the console routes it: keyed by its Call-ID.
    void Answer(const std::string& response, const std::string& remoteIP = kPbxAddress)
    {
        std::string callID;
        for (const std::string& line : SplitLines(response)) {
            // Takes the Call-ID under its full name or its compact name "i", so responses that use
            // "i: " are routed too; if several lines match, the last one wins.
            if (auto value = ValueAfterHeaderName(line, "call-id"); value || (value = ValueAfterHeaderName(line, "i")))
                callID = TrimText(*value);
        }
        Queue(SIP_RESPONSE_EVENT, callID, response, remoteIP);
    }
    // Moves the shared clock to `elapsedMs` and lets Timer A's expiries arrive.
    void AdvanceTo(int64_t elapsedMs)
    {
        // ScanOnce only dispatches a TIMER_A_DONE_EVENT for each expired entry; ProcessEvents is
        // what makes the client act on them.
        zoneTime.SetElapsedMs(elapsedMs);
        timer.ScanOnce();
        client->ProcessEvents();
    }
    // Parses the most recent datagram, so a test must have sent at least one.
    SentRegister Last() { return ReadRegister(sender.Sent().back().message); }
    int RegisterState() { return console.GetPbxInfo().RegisterState; }

    TempFolder folder;
    FakeConsoleServices console{folder.Path()};
    ReportCapture capture;
    ReportEventInfo eventInfo;
    ReportEventThread eventReporter;
    ZoneTimeData zoneTime;
    MiscellaneousInfo misc;
    RecordingSender sender;
    // 10:20:30 is 37230 s into the day, which gives 37230000 in the expected Call-ID; the extra
    // 250 ms is dropped there but shows in the event-line time.
    std::chrono::system_clock::time_point now =
        LocalTime(2026, 12, 13, 10, 20, 30) + std::chrono::milliseconds(250);
    std::unique_ptr<RegisterClient> client;
    // The expiry callback dispatches without processing; AdvanceTo processes the events
    // afterwards.
    SipTimer timer{100, zoneTime, nullptr, [this](int32_t, const std::string& key) {
                       auto record = std::make_unique<CallSessionEventData>();
                       record->SetEventType(TIMER_A_DONE_EVENT);
                       record->SetKey(key);
                       client->DispatchNewMem(std::move(record));
                   }};
};

TEST_F(RegisterClientTest, FirstRegisterCarriesTheSettingsANewDialogAndCSeq1)
{
    StartRegistration();
    ASSERT_EQ(sender.Count(), 1U);
    const auto datagram = sender.Sent()[0];
    EXPECT_EQ(datagram.address, kPbxAddress);
    EXPECT_EQ(datagram.port, 5060);
    const SentRegister sent = ReadRegister(datagram.message);
    // Only the form of the branch is checked; the exact text below reuses whatever branch was
    // sent.
    EXPECT_TRUE(std::regex_match(sent.branch, std::regex("z9hG4bK[0-9a-fA-F]{16}"))) << sent.branch;
    const std::string tag = SipUaDialogState::MakeLocalTag(now, kSessionID);
    // Zone seconds, milliseconds of the local day to the whole second, day number, seat.
    const std::string callID = "7-37230000-739963-4005@127.0.0.1";
    EXPECT_EQ(datagram.message, "REGISTER sip:127.0.0.9:5060 SIP/2.0\r\n"
                                "From: <sip:2001@127.0.0.9:5060>;tag=" + tag + "\r\n"
                                "To: <sip:2001@127.0.0.9:5060>\r\n"
                                "Contact: <sip:2001@127.0.0.1:5062>\r\n"
                                "CSeq: 1 REGISTER\r\n"
                                "Via: SIP/2.0/UDP 127.0.0.1:5062;branch=" + sent.branch + "\r\n"
                                "Call-ID: " + callID + "\r\n"
                                "Expires: 120\r\n"
                                "Max-Forwards: 32\r\n"
                                "Allow: INVITE, OPTIONS, ACK, BYE, CANCEL, INFO, UPDATE\r\n"
                                "Content-Length: 0\r\n\r\n");
    // REGISTING is spelled as the client's state constant is.
    EXPECT_EQ(client->GetState(), REGISTING);
    EXPECT_EQ(client->GetDialogState().GetCallID(), callID);
    EXPECT_EQ(client->GetDialogState().GetLocalTag(), tag);
    EXPECT_EQ(RegisterState(), PBX_REGISTERING);
}

TEST_F(RegisterClientTest, IncompleteSettingsStartNothing)
{
    // Each entry removes one required setting; every start, run on the same client, must send
    // nothing and stay IDLE and unregistered.
    const std::vector<std::function<void(PBX_INFO&)>> gaps = {
        [](PBX_INFO& pbx) { pbx.UseState = false; },     [](PBX_INFO& pbx) { pbx.ServerIP.clear(); },
        [](PBX_INFO& pbx) { pbx.UserName.clear(); },     [](PBX_INFO& pbx) { pbx.UserPassword.clear(); },
        [](PBX_INFO& pbx) { pbx.ServerPort = 0; },
    };
    const PBX_INFO complete = console.GetPbxInfo();
    for (size_t index = 0; index < gaps.size(); ++index) {
        // Begins from the complete settings each time, so exactly one setting is missing per
        // round.
        PBX_INFO pbx = complete;
        gaps[index](pbx);
        console.SetPbxInfo(pbx);
        StartRegistration();
        EXPECT_EQ(sender.Count(), 0U) << index;
        EXPECT_EQ(client->GetState(), IDLE) << index;
        EXPECT_EQ(RegisterState(), PBX_UNREGISTERED) << index;
    }
}

TEST_F(RegisterClientTest, ChallengeIsAnsweredWithDigestCredentials)
{
    struct Case {
        const char* name;
        std::string challenge;
        std::string expectedAuthorization;
    };
    // The second case has a lower-case header name and a space after the comma. Without qop, the
    // expected Authorization has no qop, nc, cnonce, algorithm or opaque.
    const std::vector<Case> cases = {
        {"qop, opaque and algorithm", kChallenge,
         "Authorization: Digest username=\"2001\",realm=\"pbx.example\",nonce=\"4a7f0c\",uri=\"sip:127.0.0.9:5060\","
         "qop=auth,nc=00000001,cnonce=\"6a1e07d3\",algorithm=MD5,response=\"652fd69c4e7a2910a61867f2f3a7a302\","
         "opaque=\"op-77\""},
        {"realm and nonce only", "www-authenticate: Digest realm=\"pbx.example\", nonce=\"4a7f0c\"\r\n",
         "Authorization: Digest username=\"2001\",realm=\"pbx.example\",nonce=\"4a7f0c\",uri=\"sip:127.0.0.9:5060\","
         "response=\"4be2f623cb67f93fd0da9303b27b0556\""},
    };
    for (const Case& item : cases) {
        SCOPED_TRACE(item.name);
        // The second case runs on the same client after the first one's success, so sends are
        // counted from here.
        const size_t before = sender.Count();
        StartRegistration();
        const SentRegister first = Last();
        // Lower-case and compact header names are read like the canonical ones.
        Answer(Response("SIP/2.0 401 Unauthorized", first, item.challenge, {"f: ", "i: ", "cseq: "}));
        ASSERT_EQ(sender.Count(), before + 2);
        const SentRegister credentials = Last();
        EXPECT_EQ(credentials.cseq, "2");
        EXPECT_NE(credentials.branch, first.branch);
        EXPECT_EQ(credentials.callID, first.callID);
        EXPECT_EQ(credentials.tag, first.tag);
        // The request of the first REGISTER with the next CSeq and branch, and one line more before Expires.
        std::string expected = first.text;
        expected.replace(expected.find("CSeq: 1"), 7, "CSeq: 2");
        expected.replace(expected.find(first.branch), first.branch.size(), credentials.branch);
        expected.insert(expected.find("Expires:"), item.expectedAuthorization + "\r\n");
        EXPECT_EQ(credentials.text, expected);

        Answer(Response("SIP/2.0 200 OK", credentials));
        EXPECT_EQ(RegisterState(), PBX_REGISTERED);
        // RegisterText records the wall time of the success.
        EXPECT_EQ(console.GetPbxInfo().RegisterText, ReportTimeText(now));
        EXPECT_EQ(client->GetState(), IDLE);
        // Timer A was stopped with the success: nothing more goes out.
        AdvanceTo(zoneTime.GetMilliseconds() + 10000);
        EXPECT_EQ(sender.Count(), before + 2);

        // Moves both clocks on before the next case; the zone clock has already moved 10 s through
        // AdvanceTo.
        now += std::chrono::seconds(5);
        zoneTime.SetElapsedMs(zoneTime.GetMilliseconds() + 5000);
    }
}

TEST_F(RegisterClientTest, SilentPbxGetsTheRegisterAt0And1And2SecondsAndFailsAt4)
{
    StartRegistration();
    const std::string first = sender.Sent()[0].message;
    // Sent at 7000, retransmitted at 8000 and 9000. 7999, 8999 and 10999 show that nothing leaves
    // early.
    for (const auto& [elapsedMs, expectedCount] : std::vector<std::pair<int64_t, size_t>>{
             {7999, 1}, {8000, 2}, {8999, 2}, {9000, 3}, {10999, 3}}) {
        AdvanceTo(elapsedMs);
        EXPECT_EQ(sender.Count(), expectedCount) << elapsedMs;
        EXPECT_EQ(RegisterState(), PBX_REGISTERING) << elapsedMs;
    }
    // Each retransmission repeats the request exactly: same CSeq, same branch.
    for (const auto& datagram : sender.Sent())
        EXPECT_EQ(datagram.message, first);

    // Moves the wall clock so RegisterText shows the time of the failure, not of the start.
    now += std::chrono::seconds(4);
    AdvanceTo(11000);
    EXPECT_EQ(RegisterState(), PBX_REGISTER_FAILED);
    EXPECT_EQ(console.GetPbxInfo().RegisterText, ReportTimeText(now));
    EXPECT_EQ(client->GetState(), IDLE);
    // An empty Call-ID shows the dialog was cleared with the failure.
    EXPECT_EQ(client->GetDialogState().GetCallID(), "");
    // No send after the failure, so the timer entry is gone.
    AdvanceTo(20000);
    EXPECT_EQ(sender.Count(), 3U);
}

TEST_F(RegisterClientTest, CredentialsAreRepeatedEverySecondAndFailAfterThree)
{
    StartRegistration();
    Answer(Response("SIP/2.0 401 Unauthorized", Last(), kChallenge));
    const std::string credentials = Last().text;
    // The credentials went out at 7000, since the zone clock had not moved. They are repeated at
    // 8000 and 9000, and the registration fails at 10000 without a fourth copy.
    AdvanceTo(7999);
    EXPECT_EQ(sender.Count(), 2U);
    AdvanceTo(8000);
    AdvanceTo(9000);
    ASSERT_EQ(sender.Count(), 4U);
    EXPECT_EQ(sender.Sent()[2].message, credentials);
    EXPECT_EQ(sender.Sent()[3].message, credentials);
    EXPECT_EQ(RegisterState(), PBX_REGISTERING);
    AdvanceTo(10000);
    EXPECT_EQ(RegisterState(), PBX_REGISTER_FAILED);
    EXPECT_EQ(sender.Count(), 4U);
}

TEST_F(RegisterClientTest, PbxThatRefusesEveryAnswerGetsThreeCredentialsAndTheFourth401Fails)
{
    StartRegistration();
    std::vector<std::string> branches{Last().branch};
    // Each 401 is answered at once with CSeq round+1: rounds 1 to 3 send CSeq 2, 3 and 4.
    for (int round = 1; round <= 3; ++round) {
        Answer(Response("SIP/2.0 401 Unauthorized", Last(), kChallenge));
        ASSERT_EQ(sender.Count(), static_cast<size_t>(round + 1));
        EXPECT_EQ(Last().cseq, std::to_string(round + 1));
        branches.push_back(Last().branch);
        EXPECT_EQ(RegisterState(), PBX_REGISTERING);
    }
    // The fourth 401 sends nothing and ends the registration.
    Answer(Response("SIP/2.0 401 Unauthorized", Last(), kChallenge));
    EXPECT_EQ(sender.Count(), 4U);
    EXPECT_EQ(RegisterState(), PBX_REGISTER_FAILED);
    EXPECT_EQ(client->GetState(), IDLE);
    // Sorting and then std::unique leaves the end in place only if all four branches differ.
    std::sort(branches.begin(), branches.end());
    EXPECT_EQ(std::unique(branches.begin(), branches.end()), branches.end());
    // The last Timer A entry went with the failure.
    AdvanceTo(20000);
    EXPECT_EQ(sender.Count(), 4U);
}

TEST_F(RegisterClientTest, ExpiriesAndChallengesCountTogether)
{
    StartRegistration();
    AdvanceTo(8000); // retransmission: RetryCount 1
    Answer(Response("SIP/2.0 401 Unauthorized", Last(), kChallenge)); // first challenge: RetryCount 0
    AdvanceTo(9000);                                                  // repeated credentials: 1
    Answer(Response("SIP/2.0 401 Unauthorized", Last(), kChallenge)); // 2
    EXPECT_EQ(RegisterState(), PBX_REGISTERING);
    Answer(Response("SIP/2.0 401 Unauthorized", Last(), kChallenge));
    EXPECT_EQ(RegisterState(), PBX_REGISTER_FAILED);
    // Five sends: the first REGISTER, its 8000 retransmission, the first credentials, their 9000
    // repeat, and the second credentials.
    EXPECT_EQ(sender.Count(), 5U);
}

TEST_F(RegisterClientTest, ResponsesThatDoNotMatchTheRequestChangeNothing)
{
    StartRegistration();
    const SentRegister request = Last();
    // Each variant differs from the real request in one field only.
    SentRegister otherTag = request;
    otherTag.tag += "0";
    SentRegister otherCSeq = request;
    otherCSeq.cseq = "2";
    const std::string accepted = Response("SIP/2.0 200 OK", request);
    struct Case {
        const char* name;
        std::string message;
        std::string remoteIP;
    };
    // Every case is queued under the real Call-ID as its key, so routing never filters them out;
    // the client must reject each one from its content or source address.
    const std::vector<Case> cases = {
        {"another From tag", Response("SIP/2.0 200 OK", otherTag), kPbxAddress},
        {"another CSeq number", Response("SIP/2.0 200 OK", otherCSeq), kPbxAddress},
        {"another Call-ID", ReplaceString(accepted, request.callID, "9" + request.callID), kPbxAddress},
        {"a 200 from another address", accepted, "127.0.0.66"},
        {"a 401 from another address", Response("SIP/2.0 401 Unauthorized", request, kChallenge), "127.0.0.66"},
        {"a 407", Response("SIP/2.0 407 Proxy Authentication Required", request), kPbxAddress},
        {"a provisional response", Response("SIP/2.0 100 Trying", request), kPbxAddress},
        {"a malformed CSeq", ReplaceString(accepted, "CSeq: 1", "CSeq: x"), kPbxAddress},
        {"no status line", "garbage\r\n\r\n", kPbxAddress},
    };
    for (const Case& item : cases) {
        Queue(SIP_RESPONSE_EVENT, request.callID, item.message, item.remoteIP);
        EXPECT_EQ(sender.Count(), 1U) << item.name;
        EXPECT_EQ(client->GetState(), REGISTING) << item.name;
        EXPECT_EQ(RegisterState(), PBX_REGISTERING) << item.name;
    }
    // A request that reuses the dialog has no effect either.
    Queue(SIP_REQUEST_EVENT, request.callID, "OPTIONS sip:2001@127.0.0.1 SIP/2.0\r\n\r\n");
    EXPECT_EQ(client->GetState(), REGISTING);
    // Timer A kept running all along.
    AdvanceTo(8000);
    EXPECT_EQ(sender.Count(), 2U);
    EXPECT_EQ(Last().text, request.text);
}

TEST_F(RegisterClientTest, LateAnswersAfterTheEndAreIgnored)
{
    StartRegistration();
    const SentRegister request = Last();
    // Retransmissions at 8000 and 9000, then the failure at 11000.
    for (int64_t elapsedMs : {8000, 9000, 11000})
        AdvanceTo(elapsedMs);
    ASSERT_EQ(RegisterState(), PBX_REGISTER_FAILED);
    Answer(Response("SIP/2.0 200 OK", request));
    EXPECT_EQ(RegisterState(), PBX_REGISTER_FAILED);
    EXPECT_EQ(client->GetState(), IDLE);
}

TEST_F(RegisterClientTest, CallClearEndsTheRegistrationAndItsTimer)
{
    StartRegistration();
    // Ends the registration with no response at all.
    Queue(CALL_CLEAR_EVENT);
    EXPECT_EQ(client->GetState(), IDLE);
    EXPECT_EQ(client->GetDialogState().GetCallID(), "");
    AdvanceTo(20000);
    EXPECT_EQ(sender.Count(), 1U);
}

TEST_F(RegisterClientTest, EveryRegistrationIsAFreshDialog)
{
    StartRegistration();
    const SentRegister first = Last();
    Answer(Response("SIP/2.0 200 OK", first));
    ASSERT_EQ(RegisterState(), PBX_REGISTERED);

    // 110 s later on both clocks; the first 200 left the client IDLE.
    now += std::chrono::seconds(110);
    zoneTime.SetElapsedMs(117000);
    StartRegistration();
    const SentRegister second = Last();
    EXPECT_EQ(second.cseq, "1");
    EXPECT_NE(second.callID, first.callID);
    EXPECT_NE(second.tag, first.tag);
    EXPECT_NE(second.branch, first.branch);
    EXPECT_EQ(RegisterState(), PBX_REGISTERING);
    // The text still tells when the last registration ended.
    EXPECT_EQ(console.GetPbxInfo().RegisterText, ReportTimeText(now - std::chrono::seconds(110)));
    // The first registration's 200, arriving late, does not answer the second.
    Answer(Response("SIP/2.0 200 OK", first));
    EXPECT_EQ(RegisterState(), PBX_REGISTERING);
}

// Two starts queued before the client reads the first, as a Save and the
// timer's tick may queue them: one registration, not restarted.
TEST_F(RegisterClientTest, AStartQueuedWhileARegistrationRunsChangesNothing)
{
    // Both starts are queued before any is processed; the single ProcessEvents must produce one
    // REGISTER.
    for (int start = 0; start < 2; ++start) {
        auto record = std::make_unique<CallSessionEventData>();
        record->SetEventType(REGISTER_TO_PBX_EVENT);
        client->DispatchNewMem(std::move(record));
    }
    client->ProcessEvents();
    ASSERT_EQ(sender.Count(), 1U);
    const SentRegister first = Last();
    Answer(Response("SIP/2.0 401 Unauthorized", first, kChallenge));
    ASSERT_EQ(sender.Count(), 2U);
    // A start during the challenge phase neither restarts the dialog nor sends.
    StartRegistration();
    EXPECT_EQ(sender.Count(), 2U);
    EXPECT_EQ(client->GetState(), REGISTING);
    EXPECT_EQ(client->GetDialogState().GetCallID(), first.callID);
}

TEST_F(RegisterClientTest, EventLinesShowSeatStateAndPeer)
{
    StartRegistration();
    Answer(Response("SIP/2.0 401 Unauthorized", Last(), kChallenge));
    std::vector<std::string> lines;
    // Cuts off the time prefix so the lines can be compared whole.
    for (const std::string& line : capture.Debug())
        lines.push_back(line.substr(line.find("Seat:")));
    // The Timer A keys are read from the third and fifth lines; the stop must name the key that
    // was started.
    const std::string startKey = lines.at(2).substr(lines.at(2).find("Key:") + 4);
    const std::string stopKey = lines.at(4).substr(lines.at(4).find("Key:") + 4);
    EXPECT_EQ(stopKey, startKey);
    const std::vector<std::string> expected = {
        "Seat:4005 Caller:IDLE            Flow:0000 Msg:REGISTER to PBX.",
        "Seat:4005 Caller:REGISTING       Flow:0000 RIP:127.0.0.9       Msg:Send SIP:REGISTER sip:127.0.0.9:5060 "
        "SIP/2.0",
        "Seat:4005 Caller:REGISTING       Flow:0000 Msg:Caller TimerA Start.Key:" + startKey,
        "Seat:4005 Caller:REGISTING       Flow:0000 RIP:127.0.0.9       Msg:Recv SIP:SIP/2.0 401 Unauthorized",
        // While the challenge is answered the state reads CALL_ERROR.
        "Seat:4005 Caller:CALL_ERROR      Flow:0000 Msg:Caller TimerA Stop.Key:" + stopKey,
        "Seat:4005 Caller:CALL_ERROR      Flow:0000 RIP:127.0.0.9       Msg:Send SIP:REGISTER sip:127.0.0.9:5060 "
        "SIP/2.0",
    };
    // One line beyond the expected ones must exist: the Timer A start for the credentials.
    ASSERT_GE(lines.size(), expected.size() + 1);
    for (size_t index = 0; index < expected.size(); ++index)
        EXPECT_EQ(lines[index], expected[index]) << index;
    EXPECT_TRUE(lines[expected.size()].starts_with("Seat:4005 Caller:REGISTING       Flow:0000 Msg:Caller TimerA "
                                                   "Start.Key:"));
    // Each line begins with the time of day to the millisecond.
    EXPECT_EQ(capture.Debug().front().substr(0, 13), FormatDateTime("hh:nn:ss.zzz", now) + " ");
}

// Sending a refused request again cannot succeed and counts as another failed
// login at the PBX: a final refusal ends the registration at once.
TEST_F(RegisterClientTest, AFinalRefusalEndsTheRegistrationAtOnce)
{
    // Tracks the zone clock across all ten cases; each case moves it on 5 s, well past any Timer A
    // retransmission.
    int64_t elapsedMs = 7000;
    for (const bool challenged : {false, true}) {
        for (const char* status : {"SIP/2.0 403 Forbidden", "SIP/2.0 404 Not Found", "SIP/2.0 500 Server Internal Error",
                                   "SIP/2.0 503 Service Unavailable", "SIP/2.0 603 Decline"}) {
            SCOPED_TRACE(std::string(status) + (challenged ? " to the credentials" : " to the first REGISTER"));
            StartRegistration();
            // When set, the refusal answers the credentials REGISTER instead of the first one.
            if (challenged)
                Answer(Response("SIP/2.0 401 Unauthorized", Last(), kChallenge));
            const size_t sent = sender.Count();
            Answer(Response(status, Last()));
            EXPECT_EQ(RegisterState(), PBX_REGISTER_FAILED);
            EXPECT_EQ(client->GetState(), IDLE);
            elapsedMs += 5000;
            AdvanceTo(elapsedMs);
            // Five seconds after a refusal, the count of sends has not moved.
            EXPECT_EQ(sender.Count(), sent) << "the refused request went out again";
        }
    }
}

TEST_F(RegisterClientTest, A423IsRetriedOnceWithItsMinExpires)
{
    StartRegistration();
    Answer(Response("SIP/2.0 401 Unauthorized", Last(), kChallenge));
    const SentRegister credentials = Last();
    // Min-Expires 600 is longer than the 120 asked for, so one retry follows.
    Answer(Response("SIP/2.0 423 Interval Too Brief", credentials, "Min-Expires: 600\r\n"));
    ASSERT_EQ(sender.Count(), 3U);
    const SentRegister retry = Last();
    EXPECT_EQ(retry.cseq, "3");
    EXPECT_NE(retry.branch, credentials.branch);
    // Undoing Expires and the branch must give the credentials REGISTER with CSeq 3, so the retry
    // carries the same Authorization line.
    EXPECT_EQ(ReplaceString(ReplaceString(retry.text, "Expires: 600", "Expires: 120"), retry.branch, credentials.branch),
              ReplaceString(credentials.text, "CSeq: 2", "CSeq: 3"))
        << "the retry differs from the credentials REGISTER in more than CSeq, branch and Expires";
    EXPECT_EQ(RegisterState(), PBX_REGISTERING);

    // A second 423 is final.
    Answer(Response("SIP/2.0 423 Interval Too Brief", retry, "Min-Expires: 900\r\n"));
    EXPECT_EQ(RegisterState(), PBX_REGISTER_FAILED);
    // Nothing more goes out after the second 423.
    AdvanceTo(15000);
    EXPECT_EQ(sender.Count(), 3U);

    // The PBX's shortest time is asked for from the start of the next registration.
    StartRegistration();
    // The 900 from the second 423 is now the Expires of a new first REGISTER.
    EXPECT_NE(Last().text.find("\r\nExpires: 900\r\n"), std::string::npos) << Last().text;
    // A 423 that names no longer time than was asked leaves nothing to retry.
    Answer(Response("SIP/2.0 423 Interval Too Brief", Last(), "Min-Expires: 900\r\n"));
    EXPECT_EQ(RegisterState(), PBX_REGISTER_FAILED);
    // Three earlier sends plus the new first REGISTER; the 423 caused no retry.
    EXPECT_EQ(sender.Count(), 4U);
}

// A PBX may grant less than the Expires asked for (120 s here): the binding
// then lapses at the granted time, long before the console's own period.
TEST_F(RegisterClientTest, AShorterGrantedTimeIsRenewedBeforeItEnds)
{
    struct Case {
        const char* name;
        std::string lines;
        int64_t dueMs; // after the 200; 0: the console's period is soon enough
    };
    // Granted time and due time pairs: 15 s → 7.5 s, 30 s → 20 s, 40 s → 30 s, 60 s → 50 s. The
    // Contact's expires beats the Expires header (30 against 120). Among several Contacts, only
    // the client's own address counts (60, not the 5 of the other).
    const std::vector<Case> cases = {
        {"Expires header", "Expires: 15\r\n", 7500},
        {"own Contact", "Contact: <sip:2001@127.0.0.1:5062>;expires=30\r\nExpires: 120\r\n", 20000},
        {"own Contact among others",
         "Contact: <sip:2001@192.0.2.7:5060>;expires=5, <sip:2001@127.0.0.1:5062>;expires=60\r\n", 50000},
        {"compact Contact", "m: <sip:2001@127.0.0.1:5062>;expires=40\r\n", 30000},
        {"the time asked for", "Expires: 120\r\n", 0},
        {"no time at all", "", 0},
    };
    // The 200 of each case arrives at this zone time, because Answer does not move the clock.
    int64_t elapsedMs = 7000;
    for (const Case& item : cases) {
        SCOPED_TRACE(item.name);
        StartRegistration();
        Answer(Response("SIP/2.0 200 OK", Last(), item.lines));
        ASSERT_EQ(RegisterState(), PBX_REGISTERED);
        const size_t sent = sender.Count();
        if (item.dueMs == 0) {
            AdvanceTo(elapsedMs + 130000);
            EXPECT_EQ(sender.Count(), sent);
        } else {
            // 200 ms before it is due, nothing has gone out yet.
            AdvanceTo(elapsedMs + item.dueMs - 200);
            EXPECT_EQ(sender.Count(), sent);
            AdvanceTo(elapsedMs + item.dueMs);
            ASSERT_EQ(sender.Count(), sent + 1);
            // The renewal starts a new dialog, so its CSeq is 1.
            EXPECT_EQ(Last().cseq, "1") << "not a fresh registration";
            EXPECT_EQ(RegisterState(), PBX_REGISTERING);
            // Answers the renewal so the next case starts from a finished registration.
            Answer(Response("SIP/2.0 200 OK", Last()));
        }
        // The next case starts 1 s after wherever this case left the zone clock.
        elapsedMs = zoneTime.GetMilliseconds() + 1000;
        zoneTime.SetElapsedMs(elapsedMs);
    }
}

} // namespace
