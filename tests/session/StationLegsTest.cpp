/*
 * Drives a call session's station legs through the answers and requests a broadcast meets:
 * provisional answers, 200s with and without usable SDP, refusals, BYEs from either side, and a
 * CANCEL that crosses an answer. The fixture prepares three legs. Each test invites some of them,
 * sets flow and customer info through CallSessionProbe, and feeds station messages through
 * StationAnswer and harness.Handle. It then checks leg states, timer keys, sent datagrams, posted
 * window messages and report lines. Tests that loop over cases build a fresh SessionHarness per
 * case, so no state leaks from one case to the next.
 */
#include "StationAnswer.h"

#include "config/WindowMessages.h"
#include "session/BroadcastKind.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

using namespace zelmora;
using namespace zelmora::test;

namespace {

using Probe = CallSessionProbe;

// Three station legs prepared and invited, as a broadcast set-up leaves them.
class StationLegsTest : public ::testing::Test {
protected:
    StationLegsTest()
    {
        // Leg i gets user 301+i and an address ending in 5+i, so leg 1 is "302" ending in .6, the
        // address the unreadable answer below uses.
        const char* users[] = {"301", "302", "303"};
        for (int leg = 0; leg < 3; ++leg)
            harness.PrepareStationLeg(leg, users[leg], "10.2.0." + std::to_string(5 + leg), 5060);
    }

    CallSession& Session() { return *harness.session; }
    void Invite(int leg) { Probe::InviteStation(Session(), leg); }
    // Shadows the free Answer so tests need not pass the harness; elsewhere the free helper is
    // reached by its full name.
    void Answer(int leg, const StationAnswer& answer) { zelmora::test::Answer(harness, leg, answer); }
    StationAnswer Code(int code, const std::string& reason, const std::string& method = "INVITE")
    {
        StationAnswer answer;
        answer.code = code;
        answer.reason = reason;
        answer.method = method;
        return answer;
    }
    void Connect(int leg)
    {
        Invite(leg);
        Answer(leg, Answer200WithPcma());
        // A fatal assertion here only returns from Connect; the calling test keeps running with
        // the leg in whatever state it reached.
        ASSERT_EQ(CONNECTED, Session().GetLegState(leg));
    }
    // Counts error-report lines tagged with the function name. The trailing space keeps a longer
    // name with the same prefix from counting. Tests read one such line as one broadcast log row.
    int Reached(const std::string& method)
    {
        int count = 0;
        for (const std::string& line : harness.reports.Errors())
            count += line.find("fn:" + method + " ") != std::string::npos ? 1 : 0;
        return count;
    }

    // Seat 2 with three called legs, in the argument order SetupFixture uses.
    SessionHarness harness{2, 3};
};

} // namespace

TEST_F(StationLegsTest, ProvisionalAnswersRunTheProgressTimer)
{
    Invite(0);
    // Inviting arms timer A under the leg's key; the first 100 stops it and starts the progress
    // timer under the same key.
    EXPECT_EQ(kTickText + "OUT0", Session().GetTimerAKey(0));
    Answer(0, Code(100, "Trying"));
    EXPECT_EQ(PROCEEDING, Session().GetLegState(0));
    EXPECT_EQ("", Session().GetTimerAKey(0));
    EXPECT_EQ(kTickText + "OUT0", Session().GetProgressKey(0));
    EXPECT_TRUE(harness.reports.HasMessage("Called TimerA Stop.Key:" + kTickText + "OUT0"));
    EXPECT_TRUE(harness.reports.HasMessage("Called Progress Timer Start.Key:" + kTickText + "OUT0"));

    // The 180 at 5000 ms updates the progress timer and restarts its count, so it fires 6000 ms
    // later, at 11000 ms. The late 100 does not restart it again.
    harness.ExpireTimers(5000);
    Answer(0, Code(180, "Ringing"));
    EXPECT_EQ(ALERTING, Session().GetLegState(0));
    EXPECT_TRUE(harness.reports.HasMessage("Called Progress Timer Update.Key:" + kTickText + "OUT0"));
    // A late 100 changes nothing and does not push the expiry.
    Answer(0, Code(100, "Trying"));
    EXPECT_EQ(ALERTING, Session().GetLegState(0));
    harness.ExpireTimers(5999);
    EXPECT_TRUE(harness.progressExpiries.fired.empty());
    harness.ExpireTimers(1);
    EXPECT_EQ(1u, harness.progressExpiries.fired.size());
    // Provisional answers are never acknowledged.
    EXPECT_TRUE(SentStarting(harness, "ACK").empty());
}

TEST_F(StationLegsTest, Answers181And182AreStillProvisional)
{
    for (int code : {181, 182}) {
        // A fresh harness for each code keeps the first loop's answers from leaving anything
        // behind.
        SessionHarness fresh;
        fresh.PrepareStationLeg(0, "301", "10.2.0.5", 5060);
        Probe::InviteStation(*fresh.session, 0);
        StationAnswer answer;
        answer.code = code;
        answer.reason = "Queued";
        zelmora::test::Answer(fresh, 0, answer);
        // Unlike 100 and 180, these codes leave the leg in CALL_OUT, yet they still swap timer A
        // for the progress timer.
        EXPECT_EQ(CALL_OUT, fresh.session->GetLegState(0)) << code;
        EXPECT_EQ("", fresh.session->GetTimerAKey(0)) << code;
        EXPECT_EQ(kTickText + "OUT0", fresh.session->GetProgressKey(0)) << code;
        EXPECT_TRUE(SentStarting(fresh, "ACK").empty()) << code;
        // The answer that follows connects the leg.
        zelmora::test::Answer(fresh, 0, Answer200WithPcma());
        EXPECT_EQ(CONNECTED, fresh.session->GetLegState(0)) << code;
    }
}

TEST_F(StationLegsTest, AnAnswerWithPcmaConnectsTheLegAndItsAudio)
{
    // Marking 301 as monitored before the answer is what sets the dialog's monitor flag and the
    // station's sound entry.
    harness.console.SetMonitoredStation("301");
    Invite(0);
    StationAnswer answer = Answer200WithPcma("10.2.0.50", 4002);
    answer.recordRoute = "<sip:10.9.9.9;lr>";
    Answer(0, answer);

    const SipUaDialogState& dialog = Session().GetDialog(0);
    EXPECT_EQ(CONNECTED, Session().GetLegState(0));
    EXPECT_EQ("10.2.0.50", dialog.GetRemoteRtpAddress());
    EXPECT_EQ(4002, dialog.GetRemoteRtpPort());
    EXPECT_EQ(8, dialog.GetPayloadType());
    EXPECT_EQ(1, dialog.GetMonitor());
    EXPECT_TRUE(harness.reports.HasMessage("Start Called RTP Port."));
    EXPECT_EQ("-2", harness.console.StationSounds().at("301"));
    // The ACK goes to the Contact through the route, with the station's tag.
    const auto acks = SentStarting(harness, "ACK ");
    ASSERT_EQ(1u, acks.size());
    EXPECT_TRUE(acks[0].starts_with("ACK sip:301@10.2.0.5:5062 SIP/2.0\r\nRoute: <sip:10.9.9.9;lr>\r\n"));
    // The To header keeps the leg's own remote URI on 5060; only the request line follows the
    // Contact.
    EXPECT_NE(std::string::npos, acks[0].find("\r\nTo: <sip:301@10.2.0.5:5060>;tag=st\r\n"));
    EXPECT_NE(std::string::npos, acks[0].find("\r\nCSeq: 1 ACK\r\n"));
    const std::string firstBranch = dialog.GetBranch();

    // A repeated 200: one more ACK in a new transaction, nothing else.
    Answer(0, Answer200WithPcma("10.2.0.50", 4002));
    const auto again = SentStarting(harness, "ACK ");
    ASSERT_EQ(2u, again.size());
    EXPECT_NE(firstBranch, Session().GetDialog(0).GetBranch());
    EXPECT_EQ(CONNECTED, Session().GetLegState(0));
}

TEST_F(StationLegsTest, AnAnswerWithoutPcmaConnectsWithoutAudio)
{
    Invite(0);
    StationAnswer answer;
    // Only payload 0 is offered, so PCMA cannot be chosen. The leg still connects and is
    // acknowledged, but the payload type stays 255 and no RTP port starts.
    answer.body = "v=0\r\no=- 1 1 IN IP4 10.2.0.5\r\ns=-\r\nc=IN IP4 10.2.0.5\r\nt=0 0\r\nm=audio 4000 RTP/AVP 0\r\n";
    Answer(0, answer);
    EXPECT_EQ(CONNECTED, Session().GetLegState(0));
    EXPECT_EQ(255, Session().GetDialog(0).GetPayloadType());
    EXPECT_FALSE(harness.reports.HasMessage("Start Called RTP Port."));
    EXPECT_EQ(1u, SentStarting(harness, "ACK ").size());

}

// A 200 without an SDP answer to our offer (RFC 3264), or with one that
// cannot be read: the station took the call but can receive nothing. It is
// acknowledged, hung up and listed as failed; the last such station ends
// the broadcast as failed.
TEST_F(StationLegsTest, A200WithoutAnSdpAnswerIsAcknowledgedHungUpAndListed)
{
    // A groups broadcast still inviting, with the caller leg in CALL_OUT, as a console start
    // leaves them; the last failure then posts the group message.
    Probe::SetFlow(Session(), FLOW_DIRECT_INVITING);
    Probe::CustomerInfo(Session()).BroadcastKind = DIRECT_GROUPS_BROADCAST;
    Probe::SetLegState(Session(), CALLER_INDEX, CALL_OUT);
    Invite(0);
    Invite(1);
    // Clearing the sent datagrams leaves only what the first answer causes, so the ACK-then-BYE
    // order can be checked by first lines.
    harness.console.ClearSent();

    // A default StationAnswer is a 200 with no body.
    Answer(0, StationAnswer{});
    std::vector<std::string> sent;
    for (const auto& datagram : harness.console.SentDatagrams())
        sent.push_back(datagram.Message.substr(0, datagram.Message.find("\r\n")));
    EXPECT_EQ((std::vector<std::string>{"ACK sip:301@10.2.0.5:5062 SIP/2.0", "BYE sip:301@10.2.0.5:5062 SIP/2.0"}),
              sent);
    EXPECT_EQ(DISCONNECTING, Session().GetLegState(0));
    EXPECT_EQ("Station 301", Session().GetCustomerInfo().DirectFailedStations);
    EXPECT_EQ(FLOW_DIRECT_INVITING, Session().GetFlow());
    EXPECT_TRUE(harness.console.PostedMessages().empty());

    StationAnswer unreadable;
    // The media port is "x", which makes the SDP unreadable.
    unreadable.body = "v=0\r\no=- 1 1 IN IP4 10.2.0.6\r\ns=-\r\nc=IN IP4 10.2.0.6\r\nt=0 0\r\nm=audio x RTP/AVP 8\r\n";
    Answer(1, unreadable);
    EXPECT_EQ(DISCONNECTING, Session().GetLegState(1));
    EXPECT_EQ(2u, SentStarting(harness, "BYE ").size());
    // Leg 2 was never invited, so leg 1's failure leaves no station pending and ends the
    // broadcast.
    EXPECT_EQ(std::vector<int>{WM_GROUP_BROADCAST_FAILED}, harness.console.PostedMessages());
    EXPECT_EQ(FLOW_IDLE, Session().GetFlow());
}

// Our BYE (end music over) and the station's cross: the station's BYE is
// answered (RFC 3261 section 15.1.2) instead of being resent for 32 s.
TEST_F(StationLegsTest, AStationByeThatCrossesOursIsAnswered)
{
    Connect(0);
    // In the end-music flow, the play-done event makes the session send BYE on the connected leg.
    Probe::SetFlow(Session(), FLOW_DIRECT_END_MUSIC);
    harness.Handle(CALLED_WAVE_PLAY_DONE_EVENT);
    ASSERT_EQ(DISCONNECTING, Session().GetLegState(0));
    harness.console.ClearSent();

    const SipUaDialogState& dialog = Session().GetDialog(0);
    // The station's BYE carries our local tag in To and its own CSeq of 9, which the 200 must
    // echo. Because the sent list was cleared, the only 200 counted is the answer to this BYE.
    harness.Handle(SIP_REQUEST_EVENT, dialog.GetCallID(), "10.2.0.5", 5060,
                   "BYE sip:a@b SIP/2.0\r\nVia: SIP/2.0/UDP 10.2.0.5:5060;branch=z9hG4bKb\r\nFrom: <sip:x@y>;tag=st\r\n"
                   "To: <sip:a@b>;tag=" + dialog.GetLocalTag() + "\r\nCall-ID: " + dialog.GetCallID() +
                       "\r\nCSeq: 9 BYE\r\n\r\n");

    const auto oks = SentStarting(harness, "SIP/2.0 200 OK\r\n");
    ASSERT_EQ(1u, oks.size());
    EXPECT_NE(std::string::npos, oks[0].find("\r\nCSeq: 9 BYE\r\n")) << oks[0];
}

TEST_F(StationLegsTest, TheConsolePromptStartsWithTheLastAnswer)
{
    Probe::SetFlow(Session(), FLOW_DIRECT_INVITING);
    // Leg 2 is never invited, so leg 1 gives the last answer; the first 200 alone keeps the flow
    // inviting.
    Probe::CustomerInfo(Session()).DirectPromptWave = "/tmp/prompt.wav";
    Invite(0);
    Invite(1);
    Answer(0, Answer200WithPcma());
    EXPECT_EQ(FLOW_DIRECT_INVITING, Session().GetFlow());
    Answer(1, Answer200WithPcma());
    EXPECT_EQ(FLOW_DIRECT_PROMPT_MUSIC, Session().GetFlow());
    EXPECT_TRUE(harness.reports.HasMessage("Start Called Wave player.File:/tmp/prompt.wav"));
}

TEST_F(StationLegsTest, AnswersThatBelongToNoRequestOfTheLegAreDropped)
{
    Invite(0);
    StationAnswer wrongCSeq = Answer200WithPcma();
    // CSeq 7 matches no request of the leg.
    wrongCSeq.cseq = 7;
    Answer(0, wrongCSeq);
    std::string text = Answer200WithPcma().Text(Session().GetDialog(0));
    // Changes the From tag. Replacing nine characters covers ";tag=tag0" exactly, and replace
    // throws if leg 0's local tag differs, because find would then return npos.
    const size_t tag = text.find(";tag=tag0");
    text.replace(tag, 9, ";tag=other");
    harness.Handle(SIP_RESPONSE_EVENT, Session().GetDialog(0).GetCallID(), "10.2.0.5", 5060, text);
    // Neither answer moves the leg or draws an ACK.
    EXPECT_EQ(CALL_OUT, Session().GetLegState(0));
    EXPECT_TRUE(SentStarting(harness, "ACK").empty());
}

TEST_F(StationLegsTest, RefusalsAreAcknowledgedAndListed)
{
    Probe::SetFlow(Session(), FLOW_DIRECT_INVITING);
    Probe::CustomerInfo(Session()).BroadcastKind = DIRECT_GROUPS_BROADCAST;
    Invite(0);
    Invite(1);
    Invite(2);
    // Connecting leg 2 first keeps the broadcast alive through both refusals.
    Answer(2, Answer200WithPcma());
    Answer(0, Code(486, "Busy Here"));
    EXPECT_EQ(IDLE, Session().GetLegState(0));
    EXPECT_EQ("Station 301", Session().GetCustomerInfo().DirectFailedStations);
    // Unlike the ACK of a 200, the ACK of a refusal goes to the request URI on port 5060, not to
    // the Contact on 5062.
    const auto acks = SentStarting(harness, "ACK sip:301@10.2.0.5:5060 SIP/2.0\r\n");
    ASSERT_EQ(1u, acks.size());
    EXPECT_NE(std::string::npos, acks[0].find("\r\nCSeq: 1 ACK\r\n"));
    // The ACK belongs to the refusal's transaction: its To carries the station's tag.
    EXPECT_NE(std::string::npos, acks[0].find("\r\nTo: <sip:301@10.2.0.5:5060>;tag=st\r\n")) << acks[0];
    Answer(1, Code(603, "Decline"));
    // Each refusal is appended, comma-separated, in answer order.
    EXPECT_EQ("Station 301,Station 302", Session().GetCustomerInfo().DirectFailedStations);
    // A station still connected: the broadcast goes on.
    EXPECT_TRUE(harness.console.PostedMessages().empty());
    EXPECT_EQ(FLOW_DIRECT_INVITING, Session().GetFlow());
}

TEST_F(StationLegsTest, TheLastRefusalOfAConsoleBroadcastPostsFailedOnce)
{
    Probe::SetFlow(Session(), FLOW_DIRECT_INVITING);
    Probe::CustomerInfo(Session()).BroadcastKind = DIRECT_GROUPS_BROADCAST;
    Probe::SetLegState(Session(), CALLER_INDEX, CALL_OUT);
    Invite(0);
    Invite(1);
    Answer(0, Code(486, "Busy Here"));
    EXPECT_EQ("Station 301", Session().GetCustomerInfo().DirectFailedStations);
    // The second 480 is a resend; it must not post the failure or write a log row a second time.
    Answer(1, Code(480, "Temporarily Unavailable"));
    Answer(1, Code(480, "Temporarily Unavailable"));
    EXPECT_EQ(std::vector<int>{WM_GROUP_BROADCAST_FAILED}, harness.console.PostedMessages());
    EXPECT_EQ(1, Reached("CallSession::WriteBroadcastLog"));
    EXPECT_TRUE(Session().IsIdle());
}

TEST_F(StationLegsTest, TheLastStationGoneAnswersAWaitingCaller)
{
    // The caller's INVITE is still unanswered in a point-to-point call, and the only station
    // refusing leaves nothing else to connect.
    CallerWaits(harness, PROCEEDING, FLOW_P2P_INVITING);
    Invite(0);
    Answer(0, Code(486, "Busy Here"));
    EXPECT_EQ(CALL_ERROR, Session().GetLegState(CALLER_INDEX));
    EXPECT_EQ(kTickText + "IN", Session().GetCallerTimerAKey());
    EXPECT_EQ(FLOW_IDLE, Session().GetFlow());
    const auto answers = harness.console.SentDatagrams();
    ASSERT_FALSE(answers.empty());
    // The final answer goes to the caller's stored address. It echoes the stored Via, From,
    // Call-ID and CSeq, and its To carries the local tag "ct".
    EXPECT_EQ("10.1.1.9", answers.back().Address);
    EXPECT_EQ("SIP/2.0 486 Busy Here.\r\n"
              "Via: SIP/2.0/UDP 10.1.1.9:5060;branch=z9hG4bKc\r\n"
              "From: <sip:801@10.1.1.9>;tag=abc\r\n"
              "To: <sip:100@10.0.0.1>;tag=ct\r\n"
              "Call-ID: caller-1\r\n"
              "CSeq: 1 INVITE\r\n"
              "Content-Length: 0\r\n\r\n",
              answers.back().Message);
}

TEST_F(StationLegsTest, AStationHangingUpIsAnsweredAndFreed)
{
    Probe::SetFlow(Session(), FLOW_DIRECT_LIVE);
    Probe::CustomerInfo(Session()).BroadcastKind = DIRECT_STATIONS_BROADCAST;
    Connect(0);
    Connect(1);
    // Builds a station BYE whose To carries our local tag and whose source is the leg's remote
    // address.
    const auto bye = [&](int leg) {
        const SipUaDialogState& dialog = Session().GetDialog(leg);
        const std::string text = "BYE sip:DirectBroadcast@10.0.0.1:3092 SIP/2.0\r\n"
                                 "Via: SIP/2.0/UDP " +
                                 dialog.GetRemoteAddress() +
                                 ":5060;branch=z9hG4bKbye\r\n"
                                 "From: <sip:x@y>;tag=st\r\n"
                                 "To: <sip:DirectBroadcast@10.0.0.1:3092>;tag=" +
                                 dialog.GetLocalTag() + "\r\nCall-ID: " + dialog.GetCallID() +
                                 "\r\nCSeq: 9 BYE\r\n\r\n";
        harness.Handle(SIP_REQUEST_EVENT, dialog.GetCallID(), dialog.GetRemoteAddress(), 5060, text);
    };
    bye(0);
    // The first hang-up frees only its own leg and sound entry; with leg 1 still connected,
    // nothing is posted.
    EXPECT_EQ(IDLE, Session().GetLegState(0));
    EXPECT_EQ(0u, harness.console.StationSounds().count("301"));
    EXPECT_EQ(1u, harness.console.StationSounds().count("302"));
    const auto oks = SentStarting(harness, "SIP/2.0 200 OK\r\n");
    ASSERT_EQ(1u, oks.size());
    EXPECT_NE(std::string::npos, oks[0].find("\r\nCSeq: 9 BYE\r\n"));
    EXPECT_TRUE(harness.console.PostedMessages().empty());

    bye(1);
    // A stations broadcast posts the device message, whereas the groups broadcasts above post the
    // group message.
    EXPECT_EQ(std::vector<int>{WM_DEVICE_BROADCAST_DISCONNECTED}, harness.console.PostedMessages());
    EXPECT_EQ(1, Reached("CallSession::WriteBroadcastLog"));
    EXPECT_EQ(FLOW_IDLE, Session().GetFlow());
}

// The end of each flow when its last connected station hangs up.
TEST_F(StationLegsTest, TheLastHangUpEndsTheFlow)
{
    struct Case {
        int flow;
        int planKind;
        // The expected count of WriteBroadcastLog lines; alarmCleared says whether the earthquake
        // alarm is off afterwards.
        int logRows;
        bool alarmCleared;
    };
    // Only plan flows with plan kind 5 clear the alarm. Plan playing writes one row whatever the
    // kind, and the end-music flows write none.
    const Case cases[] = {
        {FLOW_PLAN_PLAYING, 5, 1, true},
        {FLOW_PLAN_PLAYING, 1, 1, false},
        // The end music began with the row.
        {FLOW_DIRECT_END_MUSIC, -1, 0, false},
        {FLOW_PLAN_END_MUSIC, 5, 0, true},
        {FLOW_IVR_END_MUSIC, -1, 0, false},
    };
    for (const Case& c : cases) {
        SessionHarness fresh;
        fresh.PrepareStationLeg(0, "301", "10.2.0.5", 5060);
        Probe::InviteStation(*fresh.session, 0);
        zelmora::test::Answer(fresh, 0, Answer200WithPcma());
        // The alarm is set in progress before each hang-up, so alarmCleared can be read off
        // afterwards.
        EARTHQUAKE_WARNING alarm;
        alarm.InProgress = true;
        fresh.console.SetEarthquake(alarm);
        const std::string wave = fresh.folder.File("prompt.wav");
        // The wave file exists with content, and every prompt path points at it, so whichever path
        // the flow uses is the file expected to be deleted.
        std::ofstream(wave) << "x";
        Probe::SetFlow(*fresh.session, c.flow);
        Probe::CustomerInfo(*fresh.session).PlanKind = c.planKind;
        Probe::CustomerInfo(*fresh.session).PlanPromptWave = wave;
        Probe::CustomerInfo(*fresh.session).IvrPromptWave = wave;
        Probe::CustomerInfo(*fresh.session).DirectPromptWave = wave;
        const SipUaDialogState& dialog = fresh.session->GetDialog(0);
        // The BYE's To tag is "tag0", leg 0's local tag.
        fresh.Handle(SIP_REQUEST_EVENT, dialog.GetCallID(), "10.2.0.5", 5060,
                     "BYE sip:a@b SIP/2.0\r\nVia: SIP/2.0/UDP 10.2.0.5:5060;branch=z9hG4bKb\r\nFrom: <sip:x@y>;tag=st\r\n"
                     "To: <sip:a@b>;tag=tag0\r\nCall-ID: " +
                         dialog.GetCallID() + "\r\nCSeq: 9 BYE\r\n\r\n");
        int rows = 0;
        for (const std::string& line : fresh.reports.Errors())
            rows += line.find("fn:CallSession::WriteBroadcastLog ") != std::string::npos ? 1 : 0;
        EXPECT_EQ(c.logRows, rows) << c.flow;
        EXPECT_EQ(c.alarmCleared, !fresh.console.GetEarthquakeInProgress()) << c.flow;
        EXPECT_FALSE(std::filesystem::exists(wave)) << c.flow;
        EXPECT_EQ(FLOW_IDLE, fresh.session->GetFlow()) << c.flow;
    }
}

// Our CANCEL accepted: the leg waits 2000 ms for the 487, which frees it.
TEST_F(StationLegsTest, AnAcceptedCancelEndsWithThe487)
{
    Invite(0);
    Answer(0, Code(180, "Ringing"));
    // A disconnect on a ringing leg sends CANCEL rather than BYE.
    harness.Handle(CALL_DISCONNECT_EVENT);
    ASSERT_EQ(CANCELLING, Session().GetLegState(0));
    ASSERT_EQ(1u, SentStarting(harness, "CANCEL ").size());
    // The 200 to the CANCEL arms timer A for 2000 ms: nothing fires at 1999 ms, and one expiry
    // fires at 2000 ms.
    Answer(0, Code(200, "OK", "CANCEL"));
    EXPECT_EQ(CANCELED, Session().GetLegState(0));
    harness.ExpireTimers(1999);
    EXPECT_TRUE(harness.timerAExpiries.fired.empty());
    harness.ExpireTimers(1);
    EXPECT_EQ(1u, harness.timerAExpiries.fired.size());

    // The 487 frees the leg and is acknowledged at the request URI, not at a Contact.
    Answer(0, Code(487, "Request Terminated"));
    EXPECT_EQ(IDLE, Session().GetLegState(0));
    const auto acks = SentStarting(harness, "ACK ");
    ASSERT_EQ(1u, acks.size());
    EXPECT_TRUE(acks[0].starts_with("ACK sip:301@10.2.0.5:5060 SIP/2.0\r\n"));
    EXPECT_NE(std::string::npos, acks[0].find("\r\nTo: <sip:301@10.2.0.5:5060>;tag=st\r\n"));
}

// The station answers while our CANCEL is under way: its call is
// acknowledged and hung up instead of being left off-hook.
TEST_F(StationLegsTest, AnAnswerCrossingOurCancelIsAcknowledgedThenHungUp)
{
    // Runs once with the answer arriving before the CANCEL's own 200, and once after it.
    for (bool cancelAccepted : {false, true}) {
        SessionHarness fresh;
        fresh.PrepareStationLeg(0, "301", "10.2.0.5", 5060);
        Probe::InviteStation(*fresh.session, 0);
        StationAnswer ringing;
        ringing.code = 180;
        ringing.reason = "Ringing";
        zelmora::test::Answer(fresh, 0, ringing);
        fresh.Handle(CALL_DISCONNECT_EVENT);
        if (cancelAccepted) {
            StationAnswer cancelOk;
            cancelOk.method = "CANCEL";
            zelmora::test::Answer(fresh, 0, cancelOk);
            ASSERT_EQ(CANCELED, fresh.session->GetLegState(0));
        }
        // The 200 crosses the CANCEL, so the session acknowledges it with CSeq 1 and then sends
        // BYE with the next CSeq, 2.
        zelmora::test::Answer(fresh, 0, Answer200WithPcma());

        const auto acks = SentStarting(fresh, "ACK ");
        ASSERT_EQ(1u, acks.size());
        EXPECT_NE(std::string::npos, acks[0].find("\r\nCSeq: 1 ACK\r\n"));
        EXPECT_NE(std::string::npos, acks[0].find(";tag=st\r\n"));
        const auto byes = SentStarting(fresh, "BYE ");
        ASSERT_EQ(1u, byes.size());
        EXPECT_NE(std::string::npos, byes[0].find("\r\nCSeq: 2 BYE\r\n"));
        EXPECT_EQ(DISCONNECTING, fresh.session->GetLegState(0));
        // Timer A runs again for the BYE, and no audio starts, so no station sound is set.
        EXPECT_EQ(kTickText + "OUT0", fresh.session->GetTimerAKey(0));
        EXPECT_TRUE(fresh.console.StationSounds().empty());

        // The 200 to our CANCEL after it belongs to no request of the leg any more.
        StationAnswer lateCancelOk;
        lateCancelOk.method = "CANCEL";
        // After the BYE the leg's local CSeq is 2, so a CANCEL answer with CSeq 1 matches nothing.
        lateCancelOk.cseq = 1;
        zelmora::test::Answer(fresh, 0, lateCancelOk);
        EXPECT_EQ(DISCONNECTING, fresh.session->GetLegState(0));
        StationAnswer byeOk;
        byeOk.method = "BYE";
        // The default cseq of -1 takes the leg's LocalCSeq, 2, so this 200 answers the BYE, which
        // frees the leg and clears timer A.
        zelmora::test::Answer(fresh, 0, byeOk);
        EXPECT_EQ(IDLE, fresh.session->GetLegState(0));
        EXPECT_EQ("", fresh.session->GetTimerAKey(0));
    }
}
