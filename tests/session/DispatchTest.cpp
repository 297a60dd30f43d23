/*
 * Drives a CallSession through SessionHarness::Handle one event at a time. The tests cover how
 * timer keys and SIP messages are routed to legs, how the clear and disconnect sequences tear a
 * broadcast down, and how the poll, microphone, free, monitor, start and small events move the
 * flow. Results come from the session's getters, the fake console's sent datagrams and station
 * sounds, the harness's report lists and its recorded timer expiries. Timers fire only when a test
 * calls ExpireTimers, and CallSessionProbe writes the private state each test needs beforehand.
 * The last test swaps in a console that throws to see how HandleEvent recovers.
 */
#include "SessionHarness.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <stdexcept>

using namespace zelmora;
using zelmora::test::FakeConsoleServices;
using zelmora::test::SessionHarness;
using zelmora::test::kTickText;

namespace {

using Probe = CallSessionProbe;

// How often a method of the broadcast work still to be built was reached.
int Reached(const SessionHarness& harness, const std::string& method)
{
    // Each of those methods writes an error line when entered, so counting lines naming it counts
    // its calls; the trailing space keeps longer names out.
    const auto errors = harness.reports.Errors();
    return static_cast<int>(std::count_if(errors.begin(), errors.end(), [&](const std::string& line) {
        return line.find("fn:" + method + " ") != std::string::npos;
    }));
}

// How many sent messages begin with the text.
int SentCount(const SessionHarness& harness, const std::string& start)
{
    // Matching on the start alone means "BYE " counts BYEs to the caller and to stations alike.
    const auto sent = harness.console.SentDatagrams();
    return static_cast<int>(std::count_if(sent.begin(), sent.end(), [&](const FakeConsoleServices::SentDatagram& d) {
        return d.Message.starts_with(start);
    }));
}

std::string InviteWithCallID(const std::string& callID)
{
    return "INVITE sip:100@10.0.0.1 SIP/2.0\r\n"
           "Via: SIP/2.0/UDP 10.1.1.9:5060;branch=z9hG4bK1\r\n"
           "From: <sip:801@10.1.1.9>;tag=abc\r\n"
           "To: <sip:100@10.0.0.1>\r\n"
           "Call-ID: " +
           callID + "\r\nCSeq: 1 INVITE\r\n\r\n";
}

std::string Response(const std::string& callID)
{
    // A provisional 180 as a station would answer a direct broadcast's INVITE; only the Call-ID
    // varies.
    return "SIP/2.0 180 Ringing\r\n"
           "Via: SIP/2.0/UDP 10.0.0.1:3092;branch=z9hG4bK2\r\n"
           "From: <sip:DirectBroadcast@10.0.0.1>;tag=t1\r\n"
           "To: <sip:301@10.2.0.5>;tag=s1\r\n"
           "Call-ID: " +
           callID + "\r\nCSeq: 1 INVITE\r\n\r\n";
}

} // namespace

TEST(TimerRoutingTest, TheCallerKeyNeverReachesAStationLeg)
{
    SessionHarness harness;
    CallSession& session = *harness.session;
    // The caller's Timer A and station leg 1 share one key, so only the kind of timer that fired
    // tells them apart.
    Probe::StartCallerTimerA(session, 1000);
    Probe::TimerAKey(session, 1) = session.GetCallerTimerAKey();
    Probe::SetLegState(session, 1, CANCELED);
    Probe::SetLegState(session, CALLER_INDEX, CALL_ERROR);
    // Only the caller's timer was started, so one expiry fires after 1000 ms, keyed with the
    // harness tick and "IN".
    harness.ExpireTimers(1000);
    ASSERT_EQ(1u, harness.timerAExpiries.fired.size());
    EXPECT_EQ(2, harness.timerAExpiries.fired[0].first);
    const std::string key = harness.timerAExpiries.fired[0].second;
    EXPECT_EQ(kTickText + "IN", key);
    harness.reports.Clear();
    // The expected line carries no leg index, which marks it as the caller's.
    const std::string doneLine = session.EventLine("TimerA Done EVENT.Key:" + key);

    harness.Handle(TIMER_A_DONE_EVENT, key);

    // The refused caller's leg is freed; the station leg is not touched.
    EXPECT_EQ(IDLE, session.GetLegState(CALLER_INDEX));
    EXPECT_EQ(CANCELED, session.GetLegState(1));
    EXPECT_EQ(std::vector<std::string>{doneLine}, harness.reports.Events());
}

TEST(TimerRoutingTest, AStationKeyReachesOnlyItsLeg)
{
    SessionHarness harness;
    CallSession& session = *harness.session;
    Probe::CallerTimerAKey(session) = "77IN";
    // The keys are only stored and no timer runs, so Handle alone decides which leg each key
    // reaches.
    Probe::TimerAKey(session, 2) = "80OUT2";
    // A leg whose CANCEL was accepted and whose 487 never came is freed by its Timer A.
    Probe::SetLegState(session, 2, CANCELED);
    Probe::SetLegState(session, CALLER_INDEX, CALL_ERROR);
    const std::string doneLine = session.EventLine("TimerA Done EVENT.Key:80OUT2", 2);

    harness.Handle(TIMER_A_DONE_EVENT, "80OUT2");
    // A key that no leg holds changes nothing and writes no event line.
    harness.Handle(TIMER_A_DONE_EVENT, "99OUT0");

    EXPECT_EQ(CALL_ERROR, session.GetLegState(CALLER_INDEX));
    EXPECT_EQ("77IN", session.GetCallerTimerAKey());
    EXPECT_EQ(IDLE, session.GetLegState(2));
    // Freeing the leg also clears its stored key.
    EXPECT_EQ("", session.GetTimerAKey(2));
    EXPECT_EQ(std::vector<std::string>{doneLine}, harness.reports.Events());
}

TEST(SipRoutingTest, ANewRequestGoesToTheReservedCallerLeg)
{
    // INCOMING and REGISTING both reserve the caller leg, so the INVITE is decoded in both cases,
    // but only INCOMING goes on to answer it.
    for (CALL_STATE reserved : {INCOMING, REGISTING}) {
        SessionHarness harness;
        CallSession& session = *harness.session;
        Probe::SetLegState(session, CALLER_INDEX, reserved);
        const std::string received = session.EventLine("10.1.1.9", "Recv SIP:INVITE sip:100@10.0.0.1 SIP/2.0");

        harness.Handle(SIP_REQUEST_EVENT, "new-call", "10.1.1.9", 5060, InviteWithCallID("new-call"));

        EXPECT_EQ("new-call", session.GetRecvCallID());
        EXPECT_EQ(received, harness.reports.Events().front());
        // Only a new caller's INVITE is handled: this one is answered.
        EXPECT_EQ(reserved == INCOMING, SentCount(harness, "SIP/2.0 ") > 0);
    }
}

TEST(SipRoutingTest, ResponsesGoByCallIDOnly)
{
    SessionHarness harness;
    CallSession& session = *harness.session;
    Probe::SetLegState(session, CALLER_INDEX, INCOMING);
    harness.SetUpLeg(1, CALL_OUT, "Hall", "leg-1");

    // A response with an unknown Call-ID is neither decoded nor logged, even though the caller leg
    // is reserved.
    harness.Handle(SIP_RESPONSE_EVENT, "unknown", "10.2.0.5", 5060, Response("unknown"));
    EXPECT_TRUE(harness.reports.Events().empty());
    EXPECT_EQ("", session.GetRecvCallID());

    harness.Handle(SIP_RESPONSE_EVENT, "leg-1", "10.2.0.5", 5060, Response("leg-1"));
    // Decoded for the leg, then dropped: it answers no request of the leg's.
    EXPECT_EQ("leg-1", session.GetRecvCallID());
    EXPECT_EQ(CALL_OUT, session.GetLegState(1));
    // The event line names leg 1 and the sender's address.
    EXPECT_EQ(std::vector<std::string>{session.EventLine(1, "10.2.0.5", "Recv SIP:SIP/2.0 180 Ringing")},
              harness.reports.Events());
}

TEST(SipRoutingTest, AMessageWithoutCallIDReachesNoIdleStationLeg)
{
    SessionHarness harness;
    Probe::SetLegState(*harness.session, CALLER_INDEX, CONNECTED);
    harness.session->GetDialog(CALLER_INDEX).SetCallID("call-a");

    // Idle station legs hold empty Call-IDs and Timer A keys, so an empty Call-ID or key must
    // match none of them.
    harness.Handle(SIP_RESPONSE_EVENT, "", "10.2.0.5", 5060, Response(""));
    harness.Handle(TIMER_A_DONE_EVENT, "");

    EXPECT_TRUE(harness.reports.Events().empty());
    EXPECT_TRUE(harness.reports.Errors().empty());
}

TEST(SipRoutingTest, ARequestMatchingNoLegIsDroppedWhenTheCallerIsBusy)
{
    SessionHarness harness;
    Probe::SetLegState(*harness.session, CALLER_INDEX, CONNECTED);
    harness.session->GetDialog(CALLER_INDEX).SetCallID("call-a");

    // The caller leg is connected in another call, so the new INVITE has no leg to take it and is
    // not decoded.
    harness.Handle(SIP_REQUEST_EVENT, "call-b", "10.1.1.9", 5060, InviteWithCallID("call-b"));

    EXPECT_TRUE(harness.reports.Events().empty());
    EXPECT_EQ("", harness.session->GetRecvCallID());
}

TEST(ClearSequenceTest, TellsEveryStationThenReturnsEverythingToIdle)
{
    SessionHarness harness;
    CallSession& session = *harness.session;
    harness.SetUpLeg(0, CONNECTED, "Lobby", "c0");
    harness.SetUpLeg(1, CANCELLING, "Gate", "c1");
    harness.SetUpLeg(2, ALERTING, "Hall", "c2");
    harness.console.SetStationSound("Lobby", "-2");
    // Local CSeq 1 makes the BYE's CSeq 2, showing the hang-up opens a new transaction.
    session.GetDialog(0).SetLocalCSeq(1);
    Probe::TimerAKey(session, 2) = "40OUT2";
    // Live Timer A and progress timers for leg 2, plus the schedule's microphone timer, let the
    // test show the sequence stops them all.
    harness.timerA.AddTimer(2, "40OUT2", 500);
    Probe::ProgressKey(session, 2) = "41OUT2";
    harness.progressTimer.AddTimer(2, "41OUT2", 6000);
    Probe::SetLegState(session, CALLER_INDEX, CALL_OUT);
    Probe::SetFlow(session, FLOW_PLAN_PLAYING);
    Probe::CustomerInfo(session).PlanKind = 5;
    Probe::CustomerInfo(session).PlayMicrophoneTime = 30;
    Probe::StartMicrophoneTimer(session);
    // The alarm flag is set so its reset by the clear can be observed.
    harness.console.SetEarthquakeInProgress(true);
    harness.reports.Clear();

    harness.Handle(CALL_CLEAR_EVENT);

    // The connected station is hung up in a new transaction, the ringing one
    // cancelled, the one already being cancelled left alone; one log row.
    EXPECT_EQ(1, SentCount(harness, "BYE "));
    EXPECT_EQ(1, SentCount(harness, "CANCEL "));
    const auto sent = harness.console.SentDatagrams();
    ASSERT_EQ(2u, sent.size());
    // The connected leg's BYE is sent before the ringing leg's CANCEL.
    EXPECT_NE(std::string::npos, sent[0].Message.find("\r\nCSeq: 2 BYE\r\n")) << sent[0].Message;
    EXPECT_TRUE(harness.console.StationSounds().empty());
    EXPECT_EQ(1, Reached(harness, "CallSession::WriteBroadcastLog"));
    // Then everything is idle at once, without waiting for the answers.
    EXPECT_TRUE(session.IsIdle());
    EXPECT_EQ(FLOW_IDLE, session.GetFlow());
    for (int leg : {0, 1, 2, CALLER_INDEX})
        EXPECT_EQ(IDLE, session.GetLegState(leg)) << leg;
    EXPECT_EQ("", session.GetDialog(0).GetCallID());
    // A reset alarm lets the next alarm run; the schedule's timer and the legs' timers are gone with it.
    EXPECT_FALSE(harness.console.GetEarthquakeInProgress());
    // 60 s passes the 500 ms Timer A, the 6000 ms progress timer and the 30 s microphone timer, so
    // no expiry proves all three were stopped.
    harness.ExpireTimers(60'000);
    EXPECT_TRUE(harness.microphoneExpiries.fired.empty());
    EXPECT_TRUE(harness.timerAExpiries.fired.empty());
    EXPECT_TRUE(harness.progressExpiries.fired.empty());
    EXPECT_EQ("Call Clear EVENT.", harness.reports.Messages().front());
}

TEST(DisconnectSequenceTest, CancelsRingingLegsAndHangsUpConnectedOnes)
{
    SessionHarness harness(2, 3);
    CallSession& session = *harness.session;
    harness.SetUpLeg(0, CONNECTED, "Lobby", "c0");
    harness.SetUpLeg(1, CONNECTED, "Hall", "c1");
    harness.SetUpLeg(2, ALERTING, "Gate", "c2");
    harness.console.SetStationSound("Lobby", "-2");
    harness.console.SetStationSound("Hall", "-2");
    session.GetDialog(0).SetLocalCSeq(1);
    // The remote RTP address and port and a sent count of 250 feed the "Send Called Rtp" line
    // checked below.
    session.GetDialog(0).SetRemoteRtpAddress("10.2.0.5");
    session.GetDialog(0).SetRemoteRtpPort(4000);
    Probe::SetSentRtpCount(session, 0, 250);
    Probe::ProgressKey(session, 2) = "40OUT2";
    harness.progressTimer.AddTimer(2, "40OUT2", 6000);
    Probe::SetLegState(session, CALLER_INDEX, CONNECTED);
    session.GetDialog(CALLER_INDEX).SetRemoteAddress("10.1.1.9");
    Probe::SetFlow(session, FLOW_IVR_LIVE);

    harness.Handle(CALL_DISCONNECT_EVENT);

    EXPECT_EQ("Call Disconnect EVENT.", harness.reports.Messages().front());
    // The caller gets a BYE; one log row.
    const auto sent = harness.console.SentDatagrams();
    EXPECT_EQ(1, std::count_if(sent.begin(), sent.end(), [](const FakeConsoleServices::SentDatagram& d) {
                  return d.Address == "10.1.1.9" && d.Message.starts_with("BYE ");
              }));
    EXPECT_EQ(1, Reached(harness, "CallSession::WriteBroadcastLog"));
    EXPECT_EQ(IDLE, session.GetLegState(CALLER_INDEX));
    EXPECT_EQ(FLOW_IDLE, session.GetFlow());
    // Connected legs: BYE, DISCONNECTING, sound entry gone.
    EXPECT_EQ(DISCONNECTING, session.GetLegState(0));
    EXPECT_EQ(DISCONNECTING, session.GetLegState(1));
    EXPECT_EQ(2, session.GetDialog(0).GetLocalCSeq());
    // There are three BYEs: one to the caller and one to each connected station.
    EXPECT_EQ(3, SentCount(harness, "BYE "));
    EXPECT_TRUE(harness.console.StationSounds().empty());
    EXPECT_TRUE(harness.reports.HasMessage("Send Called Rtp to 10.2.0.5:4000 Count:250"));
    // The ringing leg: CANCEL, CANCELLING, its progress entry deleted.
    EXPECT_EQ(CANCELLING, session.GetLegState(2));
    EXPECT_EQ(1, SentCount(harness, "CANCEL "));
    EXPECT_EQ("", session.GetProgressKey(2));
    EXPECT_TRUE(harness.reports.HasMessage("Called Progress Timer Stop.Key:40OUT2"));
    // Each leg waits for its answer with a 1000 ms Timer A keyed tick + "OUT" + leg.
    for (int leg = 0; leg < 3; ++leg) {
        EXPECT_EQ(kTickText + "OUT" + std::to_string(leg), session.GetTimerAKey(leg));
        EXPECT_EQ(0, session.GetRetransCount(leg));
    }
    EXPECT_TRUE(harness.reports.HasMessage("Called TimerA Start.Key:" + kTickText + "OUT1"));
    // At 999 ms nothing has fired; 20 ms more passes the 1000 ms mark and the three legs fire in
    // order.
    harness.ExpireTimers(999);
    EXPECT_TRUE(harness.timerAExpiries.fired.empty());
    harness.ExpireTimers(20);
    const std::vector<std::pair<int, std::string>> expected = {
        {2, kTickText + "OUT0"}, {2, kTickText + "OUT1"}, {2, kTickText + "OUT2"}};
    EXPECT_EQ(expected, harness.timerAExpiries.fired);
    // Leg 2's progress timer was stopped, so ten more seconds fire nothing.
    harness.ExpireTimers(10'000);
    EXPECT_TRUE(harness.progressExpiries.fired.empty());
}

TEST(DisconnectSequenceTest, TheCallerSideDependsOnTheFlow)
{
    struct Case {
        int flow;
        int bye;
        int busy;
        int logRows;
    };
    // Columns: flow, BYEs to the caller, 486 answers and log rows. Voice-menu and peer-host flows
    // with an answered caller get a BYE, while FLOW_P2P_INVITING gets a 486 instead. Direct and
    // schedule flows send the caller nothing. No row is written for an idle session or for the two
    // voice-menu steps before a target is chosen.
    const Case cases[] = {
        {FLOW_IVR_PASSWORD, 1, 0, 0},      {FLOW_IVR_TARGET, 1, 0, 0},        {FLOW_IVR_INVITING, 1, 0, 1},
        {FLOW_IVR_BEEP, 1, 0, 1},          {FLOW_IVR_LIVE, 1, 0, 1},          {FLOW_P2P_PROMPT_MUSIC, 1, 0, 1},
        {FLOW_P2P_LIVE, 1, 0, 1},          {FLOW_P2P_INVITING, 0, 1, 1},      {FLOW_DIRECT_INVITING, 0, 0, 1},
        {FLOW_DIRECT_PROMPT_MUSIC, 0, 0, 1}, {FLOW_DIRECT_LIVE, 0, 0, 1},     {FLOW_PLAN_INVITING, 0, 0, 1},
        {FLOW_PLAN_PROMPT_MUSIC, 0, 0, 1}, {FLOW_PLAN_PLAYING, 0, 0, 1},      {FLOW_IDLE, 0, 0, 0},
        {FLOW_IVR_END_MUSIC, 0, 0, 0},     {FLOW_P2P_END_MUSIC, 0, 0, 0},     {FLOW_DIRECT_END_MUSIC, 0, 0, 0},
        {FLOW_PLAN_END_MUSIC, 0, 0, 0},
    };
    // The seat monitor's reset tells the caller the same, and the end-music
    // flows, which wrote their row when the end music began, write none again.
    for (int event : {CALL_DISCONNECT_EVENT, CALL_CLEAR_EVENT}) {
        for (const Case& c : cases) {
            // A fresh harness per case keeps one case's sent messages and reports out of the next.
            SessionHarness harness;
            Probe::SetFlow(*harness.session, c.flow);
            harness.Handle(event);
            EXPECT_EQ(c.bye, SentCount(harness, "BYE ")) << c.flow << " event " << event;
            EXPECT_EQ(c.busy, SentCount(harness, "SIP/2.0 486 Busy Here.\r\n")) << c.flow << " event " << event;
            EXPECT_EQ(c.logRows, Reached(harness, "CallSession::WriteBroadcastLog")) << c.flow << " event " << event;
            EXPECT_EQ(FLOW_IDLE, harness.session->GetFlow()) << c.flow << " event " << event;
        }
    }
}

TEST(DisconnectSequenceTest, DeletesTheConvertedFilesAndEndsAnAlarm)
{
    SessionHarness harness;
    CallSession& session = *harness.session;
    CallSessionCustomerInfo& info = Probe::CustomerInfo(session);
    // There are nine converted copies, one per field the session may fill, and each must be
    // deleted.
    std::vector<std::string*> waves = {&info.DirectPromptWave, &info.DirectEndWave, &info.PlanPromptWave,
                                       &info.PlanMusicWave,    &info.PlanEndWave,   &info.IvrPromptWave,
                                       &info.IvrEndWave,       &info.Caller.PromptWave, &info.Caller.EndWave};
    std::vector<std::string> files;
    for (size_t i = 0; i < waves.size(); ++i) {
        files.push_back(harness.folder.File("wave" + std::to_string(i) + ".wav"));
        std::ofstream(files.back()) << "x";
        *waves[i] = files.back();
    }
    // PlanEndMusic names a source file rather than a converted copy and must survive.
    info.PlanEndMusic = harness.folder.File("kept.wav");
    std::ofstream(info.PlanEndMusic) << "x";
    info.PlanKind = 5;
    harness.console.SetEarthquakeInProgress(true);
    Probe::SetFlow(session, FLOW_PLAN_PLAYING);

    harness.Handle(CALL_DISCONNECT_EVENT);

    for (const std::string& file : files)
        EXPECT_FALSE(std::filesystem::exists(file)) << file;
    EXPECT_TRUE(std::filesystem::exists(harness.folder.File("kept.wav")));
    EXPECT_FALSE(harness.console.GetEarthquakeInProgress());
}

TEST(DisconnectSequenceTest, OnAnIdleSessionOnlyWritesItsLine)
{
    SessionHarness harness;
    harness.Handle(CALL_DISCONNECT_EVENT);
    EXPECT_TRUE(harness.session->IsIdle());
    EXPECT_EQ("Call Disconnect EVENT.", harness.reports.Messages().front());
    EXPECT_TRUE(harness.reports.Errors().empty());
    EXPECT_TRUE(harness.console.SentDatagrams().empty());
}

TEST(SpeakerConnPollTest, WaitsForRingingStationsThenStartsThePrompt)
{
    SessionHarness harness;
    CallSession& session = *harness.session;
    Probe::SetFlow(session, FLOW_DIRECT_INVITING);
    // InviteStartTime 10 puts the five-second limit at 15 000 ms elapsed, so 14 999 is just before
    // it and 15 000 is on it.
    Probe::CustomerInfo(session).InviteStartTime = 10;
    Probe::CustomerInfo(session).DirectPromptWave = "/tmp/prompt.wav";
    Probe::SpeakerConnTimerKey(session) = "1OUTSPK";
    harness.SetUpLeg(0, CONNECTED, "Lobby", "c0");
    harness.SetUpLeg(1, ALERTING, "Hall", "c1");
    harness.zone.SetElapsedMs(14'999);

    // A key other than the stored one is logged and otherwise ignored.
    harness.Handle(SPEAKER_CONN_TIMER_DONE_EVENT, "stale");
    EXPECT_EQ("1OUTSPK", session.GetSpeakerConnTimerKey());
    EXPECT_EQ(std::vector<std::string>{"Sperker Conn Timer Done EVENT. Key:stale"}, harness.reports.Messages());

    // Before the limit and with Hall still ringing, the poll restarts under a new key, the harness
    // tick plus "OUTSPK", for 50 ms.
    harness.Handle(SPEAKER_CONN_TIMER_DONE_EVENT, "1OUTSPK");
    EXPECT_EQ(FLOW_DIRECT_INVITING, session.GetFlow());
    EXPECT_EQ(kTickText + "OUTSPK", session.GetSpeakerConnTimerKey());
    EXPECT_TRUE(harness.reports.HasMessage("SpeakerConn Timer Start.Key:" + kTickText + "OUTSPK Time:50"));
    harness.ExpireTimers(50);
    ASSERT_EQ(1u, harness.speakerConnExpiries.fired.size());

    // Five seconds after the invitation the prompt starts although Hall still rings.
    harness.zone.SetElapsedMs(15'000);
    harness.Handle(SPEAKER_CONN_TIMER_DONE_EVENT, kTickText + "OUTSPK");
    EXPECT_EQ(FLOW_DIRECT_PROMPT_MUSIC, session.GetFlow());
    EXPECT_EQ("", session.GetSpeakerConnTimerKey());
    EXPECT_TRUE(harness.reports.HasMessage("Start Called Wave player.File:/tmp/prompt.wav"));
}

TEST(SpeakerConnPollTest, AScheduleFallsBackToItsOwnPromptMusic)
{
    SessionHarness harness;
    CallSession& session = *harness.session;
    Probe::SetFlow(session, FLOW_PLAN_INVITING);
    Probe::CustomerInfo(session).PlanPromptMusic = "/music/bell.wav";
    Probe::SpeakerConnTimerKey(session) = "k";
    harness.SetUpLeg(0, CONNECTED, "Lobby", "c0");

    // Lobby, the only leg, is connected, so the first poll starts the prompt; with no converted
    // prompt wave, PlanPromptMusic is played.
    harness.Handle(SPEAKER_CONN_TIMER_DONE_EVENT, "k");

    EXPECT_EQ(FLOW_PLAN_PROMPT_MUSIC, session.GetFlow());
    EXPECT_TRUE(harness.reports.HasMessage("Start Called Wave player.File:/music/bell.wav"));
}

TEST(SpeakerConnPollTest, WithNobodyConnectedAfterTheWaitNothingHappens)
{
    SessionHarness harness;
    CallSession& session = *harness.session;
    Probe::SetFlow(session, FLOW_DIRECT_INVITING);
    Probe::SpeakerConnTimerKey(session) = "k";
    harness.zone.SetElapsedMs(60'000);

    // With no leg connected after 60 s, the poll stops: its key is cleared, the flow stays, and
    // only the event line is written.
    harness.Handle(SPEAKER_CONN_TIMER_DONE_EVENT, "k");

    EXPECT_EQ(FLOW_DIRECT_INVITING, session.GetFlow());
    EXPECT_EQ("", session.GetSpeakerConnTimerKey());
    EXPECT_EQ(1u, harness.reports.Messages().size());
}

TEST(MicrophoneTimerTest, TheScheduleKeyStartsTheEndMusicAndWritesTheRow)
{
    SessionHarness harness;
    CallSession& session = *harness.session;
    Probe::SetFlow(session, FLOW_PLAN_PLAYING);
    Probe::CustomerInfo(session).PlanEndMusic = "/music/end.wav";
    Probe::CustomerInfo(session).PlayMicrophoneTime = 20;
    Probe::StartMicrophoneTimer(session);
    harness.SetUpLeg(0, CONNECTED, "Lobby", "c0");
    harness.SetUpLeg(1, IDLE, "Hall", "c1");
    // A station leaving does not end the schedule.
    session.ClearRuntimeDataForCalled(1);
    // PlayMicrophoneTime 20 becomes a 20 000 ms timer keyed with the harness tick and "OUTMIC".
    EXPECT_TRUE(harness.reports.HasMessage("Microphone Play Timer Start.Key:" + kTickText + "OUTMIC Time:20000"));

    harness.Handle(MICROPHONE_TIMER_DONE_EVENT, "other");
    EXPECT_EQ(FLOW_PLAN_PLAYING, session.GetFlow());

    // Only the matching key moves the schedule to its end music, clears the key and writes the one
    // log row.
    harness.Handle(MICROPHONE_TIMER_DONE_EVENT, kTickText + "OUTMIC");
    EXPECT_EQ(FLOW_PLAN_END_MUSIC, session.GetFlow());
    EXPECT_EQ("", session.GetMicrophoneTimerKey());
    EXPECT_TRUE(harness.reports.HasMessage("Start Called Wave player.File:/music/end.wav"));
    EXPECT_EQ(1, Reached(harness, "CallSession::WriteBroadcastLog"));
}

TEST(DirectCallFreeTest, OnlyThePromptAndLiveFlowsEnd)
{
    // Idle, inviting, end-music and schedule flows only log the event and keep their flow.
    for (int flow : {FLOW_IDLE, FLOW_DIRECT_INVITING, FLOW_DIRECT_END_MUSIC, FLOW_PLAN_PLAYING}) {
        SessionHarness harness;
        Probe::SetFlow(*harness.session, flow);
        harness.Handle(DIRECT_CALL_FREE_EVENT);
        EXPECT_EQ(flow, harness.session->GetFlow());
        EXPECT_EQ(std::vector<std::string>{"DIRECT CALL FREE EVENT."}, harness.reports.Messages());
    }
    SessionHarness harness;
    CallSession& session = *harness.session;
    Probe::SetFlow(session, FLOW_DIRECT_LIVE);
    Probe::CustomerInfo(session).DirectEndWave = "/tmp/end.wav";
    harness.SetUpLeg(0, CONNECTED, "Lobby", "c0");
    harness.SetUpLeg(1, ALERTING, "Hall", "c1");

    // The live direct flow stops the microphone, plays DirectEndWave and writes the row, even with
    // Hall still ringing.
    harness.Handle(DIRECT_CALL_FREE_EVENT);

    EXPECT_EQ(FLOW_DIRECT_END_MUSIC, session.GetFlow());
    EXPECT_TRUE(harness.reports.HasMessage("Try to Stop m_microphone."));
    EXPECT_TRUE(harness.reports.HasMessage("Start Called Wave player.File:/tmp/end.wav"));
    EXPECT_EQ(1, Reached(harness, "CallSession::WriteBroadcastLog"));
}

TEST(MonitorVoiceTest, SwitchesTheConnectedLegsOfTheStation)
{
    SessionHarness harness;
    CallSession& session = *harness.session;
    harness.SetUpLeg(0, CONNECTED, "Lobby", "c0");
    harness.SetUpLeg(1, ALERTING, "Hall", "c1");
    session.GetDialog(0).SetCustomerNO("301");
    session.GetDialog(1).SetCustomerNO("301");

    // Monitoring goes on only for customer 301's connected legs; its ringing leg stays off.
    harness.Handle(MONITOR_VOICE_ON_EVENT, "", "", -1, "", "301");
    EXPECT_EQ(1, session.GetDialog(0).GetMonitor());
    EXPECT_EQ(0, session.GetDialog(1).GetMonitor());

    harness.Handle(MONITOR_VOICE_OFF_EVENT, "", "", -1, "", "301");
    EXPECT_EQ(0, session.GetDialog(0).GetMonitor());
    // Switching off pauses once for MonitorOffPauseMs through the harness's recorded sleep.
    EXPECT_EQ(std::vector<int>{CallSession::MonitorOffPauseMs}, harness.sleeps);
    EXPECT_EQ((std::vector<std::string>{"MONITOR VOICE ON.", "MONITOR VOICE OFF."}), harness.reports.Messages());
}

TEST(StartBroadcastTest, LogsTheBroadcastOfTheReservedFlow)
{
    SessionHarness harness;
    CallSession& session = *harness.session;
    Probe::SetFlow(session, FLOW_DIRECT_INVITING);
    // In the direct flow, the event's arguments are logged as group, prompt music and volume.
    harness.Handle(START_BROADCAST_EVENT, "1,2", "/music/p.wav", -1);
    EXPECT_TRUE(harness.reports.HasMessage("Direct Broadcast Group: 1,2 PromptMusic: /music/p.wav Volume:-1"));
    EXPECT_EQ(1, Reached(harness, "CallSession::ProcessDirectBroadcast"));

    harness.reports.Clear();
    Probe::SetFlow(session, FLOW_PLAN_INVITING);
    CallSessionCustomerInfo& info = Probe::CustomerInfo(session);
    info.PlanTargetID = "3";
    info.PlanPromptMusic = "a.wav";
    info.PlanMusic = "b.wav";
    info.PlanEndMusic = "c.wav";
    info.Volume = 40;
    info.DelayPlayTime = 2;
    info.RepeatTime = 1;
    harness.Handle(START_BROADCAST_EVENT);
    EXPECT_EQ(std::vector<std::string>{"Plan Broadcast Group: 3 PromptMusic: a.wav planMusic: b.wav EndMusic: c.wav "
                                       "Volume:40 Pre-Silence:2 Repeat:1"},
              harness.reports.Messages());

    // The failed set-up left the session idle; the console reserves it again.
    harness.reports.Clear();
    Probe::SetFlow(session, FLOW_PLAN_INVITING);
    info.PlanTargetID = "3";
    // PlaySource 1 takes the microphone named in MicrophoneSource instead of music files, and the
    // harness offers no such microphone.
    info.PlaySource = 1;
    info.MicrophoneSource = "USB Mic";
    info.PlayMicrophoneTime = 60;
    harness.Handle(START_BROADCAST_EVENT);
    EXPECT_EQ((std::vector<std::string>{"Plan Broadcast Group: 3 MicrophoneName: USB Mic MicrophoneTime: 60",
                                        "Microphone: USB Mic is not available."}),
              harness.reports.Messages());
    EXPECT_EQ(1, Reached(harness, "CallSession::ProcessPlanBroadcast"));

    harness.reports.Clear();
    // An idle session ignores the event entirely.
    Probe::SetFlow(session, FLOW_IDLE);
    harness.Handle(START_BROADCAST_EVENT, "1");
    EXPECT_TRUE(harness.reports.Events().empty());
    EXPECT_TRUE(harness.reports.Errors().empty());
}

TEST(SmallEventsTest, KeyPressesPlayerEndsAndUnusedCodes)
{
    SessionHarness harness;
    // Key code 11 is shown as "#", following the RFC 4733 telephone-event numbering.
    harness.Handle(CALLER_RFC2833_EVENT, "", "", 11);
    EXPECT_EQ("Caller RFC2833  EVENT ID:#", harness.reports.Messages().back());

    harness.reports.Clear();
    harness.Handle(CALLED_WAVE_PLAY_DONE_EVENT);
    // A player's end logs its timing figures, all zero here since nothing played.
    EXPECT_EQ((std::vector<std::string>{"Called Wave File Play Done EVENT.", "Called Wave Player maxWatingTime:0",
                                        "Called Wave Player maxWatingTime2:0", "Called Wave Player maxSendTime:0",
                                        "Called Wave Player fullRunTime:0"}),
              harness.reports.Messages());
    // An idle session has no step to take.
    EXPECT_EQ(FLOW_IDLE, harness.session->GetFlow());

    // The caller's prompt counts only while the caller is connected: then the menu waits for a key.
    const std::string digitTimerStart =
        "Caller Receive Digital TimerA Start. Key:" + std::to_string(SessionHarness::kTick) + "IN";
    Probe::SetFlow(*harness.session, FLOW_IVR_TARGET);
    harness.Handle(CALLER_WAVE_PLAY_DONE_EVENT);
    EXPECT_FALSE(harness.reports.HasMessage(digitTimerStart));
    Probe::SetLegState(*harness.session, CALLER_INDEX, CONNECTED);
    harness.Handle(CALLER_WAVE_PLAY_DONE_EVENT);
    EXPECT_TRUE(harness.reports.HasMessage(digitTimerStart));
    Probe::SetFlow(*harness.session, FLOW_IDLE);

    harness.reports.Clear();
    // The null event, timer events without a handler and codes with no meaning here pass without
    // any event line or error.
    for (int code : std::initializer_list<int>{NULL_EVENT, BILLING_TIMER_DONE_EVENT, CALL_RETRY_TIMER_DONE_EVENT,
                                               0x800E, 0x8013})
        harness.Handle(code);
    EXPECT_TRUE(harness.reports.Events().empty());
    EXPECT_TRUE(harness.reports.Errors().empty());
}

namespace {

// SetStationSound throws here; the disconnect sequence calls it to drop a connected station's
// sound entry.
class FailingConsole : public FakeConsoleServices {
public:
    using FakeConsoleServices::FakeConsoleServices;
    void SetStationSound(const std::string&, const std::string&) override
    {
        throw std::runtime_error("sound list unavailable");
    }
};

} // namespace

TEST(HandlerFailureTest, AnEscapedExceptionIsReportedAndTheSessionIsIdleAgain)
{
    SessionHarness harness;
    FailingConsole failing(harness.folder.Path());
    // A separate session is built from the harness's wiring with only the console swapped, so the
    // harness's reports still collect its errors.
    CallSession::Wiring wiring = harness.MakeWiring(1);
    wiring.Console = &failing;
    CallSession session(wiring);
    Probe::SetUaInfo(session, 0, UaInfo{"Lobby"});
    Probe::SetLegState(session, 0, CONNECTED);
    Probe::SetFlow(session, FLOW_DIRECT_LIVE);

    CallSessionEventData record;
    record.SetEventType(CALL_DISCONNECT_EVENT);
    // The exception escapes the disconnect handler; Execute reports it with its message, and the
    // session still ends idle.
    session.HandleEvent(record);

    const auto errors = harness.reports.Errors();
    ASSERT_FALSE(errors.empty());
    EXPECT_NE(std::string::npos, errors.back().find("fn:CallSession::Execute LN:733 sound list unavailable"))
        << errors.back();
    EXPECT_TRUE(session.IsIdle());
}
