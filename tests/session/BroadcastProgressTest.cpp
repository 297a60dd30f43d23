#include "SessionHarness.h"
#include "StationAnswer.h"

#include "config/NewConfigFile.h"
#include "session/BroadcastKind.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

using namespace zelmora;
using namespace zelmora::test;

namespace {

using Probe = CallSessionProbe;

void EndOfStationFile(SessionHarness& h)
{
    h.Handle(CALLED_WAVE_PLAY_DONE_EVENT);
}

// A console broadcast to two ringing stations whose five-second wait has
// run out with nobody connected.
void TwoStationsStillRingingAfterTheWait(SessionHarness& h)
{
    CallSession& session = *h.session;
    Probe::SetFlow(session, FLOW_DIRECT_INVITING);
    Probe::SetLegState(session, CALLER_INDEX, CALL_OUT);
    Probe::CustomerInfo(session).BroadcastKind = DIRECT_STATIONS_BROADCAST;
    Probe::CustomerInfo(session).DirectPromptWave = "/music/prompt.wav";
    Probe::CustomerInfo(session).InviteStartTime = 0;
    for (int leg = 0; leg < 2; ++leg) {
        h.PrepareStationLeg(leg, "30" + std::to_string(leg), "10.2.0." + std::to_string(5 + leg), 5060);
        Probe::InviteStation(session, leg);
        StationAnswer ringing;
        ringing.code = 180;
        ringing.reason = "Ringing";
        Answer(h, leg, ringing);
        ASSERT_EQ(ALERTING, session.GetLegState(leg));
    }
    Probe::SpeakerConnTimerKey(session) = "poll";
    h.zone.SetElapsedMs(6'000);
}

// The connection poll's next expiry, as the console hands it over.
void PollFires(SessionHarness& h)
{
    const std::string key = h.session->GetSpeakerConnTimerKey();
    ASSERT_FALSE(key.empty()) << "the poll has stopped";
    h.Handle(SPEAKER_CONN_TIMER_DONE_EVENT, key);
}

} // namespace

// The wait is over and nobody has answered, but stations still ring: the
// poll goes on, so that a station answering late hears the prompt even when
// the other then refuses or rings too long. Otherwise the flow would stay
// "inviting" for good, the station would hear nothing and the seat never
// come free.
TEST(BroadcastProgress, ALateAnswerStartsThePromptWhileOrAfterTheOtherStationFails)
{
    for (const bool refusal : {true, false}) {
        SCOPED_TRACE(refusal ? "second station refuses" : "second station rings too long");
        SessionHarness h;
        TwoStationsStillRingingAfterTheWait(h);
        PollFires(h);
        ASSERT_EQ(FLOW_DIRECT_INVITING, h.session->GetFlow());
        Answer(h, 0, Answer200WithPcma());
        ASSERT_EQ(CONNECTED, h.session->GetLegState(0));
        if (refusal) {
            StationAnswer busy;
            busy.code = 486;
            busy.reason = "Busy Here";
            Answer(h, 1, busy);
        } else {
            h.RunTimers(7'000);
        }
        EXPECT_NE(ALERTING, h.session->GetLegState(1));
        PollFires(h);
        EXPECT_EQ(FLOW_DIRECT_PROMPT_MUSIC, h.session->GetFlow());
        EXPECT_TRUE(h.reports.HasMessage("Start Called Wave player.File:/music/prompt.wav"));
    }
    // The poll also starts the prompt while the other station still rings.
    SessionHarness h;
    TwoStationsStillRingingAfterTheWait(h);
    PollFires(h);
    Answer(h, 0, Answer200WithPcma());
    PollFires(h);
    EXPECT_EQ(FLOW_DIRECT_PROMPT_MUSIC, h.session->GetFlow());
    EXPECT_EQ(ALERTING, h.session->GetLegState(1));
}

TEST(BroadcastProgress, TheConsolePromptEndsInTheLiveMicrophone)
{
    for (bool tone : {true, false}) {
        SCOPED_TRACE(tone);
        SessionHarness h;
        CallSessionCustomerInfo& info = Probe::CustomerInfo(*h.session);
        info.BroadcastKind = DIRECT_STATIONS_BROADCAST;
        info.PromptBeepTone = tone;
        Probe::SetFlow(*h.session, FLOW_DIRECT_PROMPT_MUSIC);
        h.SetUpLeg(0, CONNECTED, "u1", "c0");
        h.SetUpLeg(1, ALERTING, "u2", "c1");

        EndOfStationFile(h);

        EXPECT_EQ(h.session->GetFlow(), FLOW_DIRECT_LIVE);
        EXPECT_EQ(h.sleeps, std::vector<int>{CallSession::LiveAnnounceDelayMs});
        EXPECT_EQ(h.console.PostedMessages(), std::vector<int>{1032});
        EXPECT_EQ(h.console.PostedSeats(), std::vector<int>{2}); // the harness's session sits on seat 2
        EXPECT_EQ(h.reports.HasMessage("Start m_speaker."), tone);
        EXPECT_TRUE(h.reports.HasMessage("Start m_microphone."));
        EXPECT_EQ(h.session->GetDialog(0).GetRtpResume(), 1);
        EXPECT_EQ(h.session->GetDialog(1).GetRtpResume(), 0);
        if (tone) {
            // The whole connection tone reaches the sound card.
            const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
            int frames = 0;
            while (frames < 3216 && std::chrono::steady_clock::now() < deadline) {
                frames = 0;
                for (const PlaybackRecord& write : h.audio.Writes())
                    frames += write.frames;
                std::this_thread::sleep_for(std::chrono::milliseconds(5));
            }
            EXPECT_EQ(frames, 3216);
        }
    }
}

TEST(BroadcastProgress, AFileScheduleMovesFromPromptToMusicToEndMusic)
{
    SessionHarness h;
    MakeNewConfigFile(h.folder.File("Config.a"), "secret");
    CallSessionCustomerInfo& info = Probe::CustomerInfo(*h.session);
    info.BroadcastKind = PLAN_GROUPS_BROADCAST;
    info.PlanMusic = "/music/m.wav";
    info.PlanMusicWave = "";
    info.PlanEndWave = h.folder.File("end.wav");
    Probe::SetFlow(*h.session, FLOW_PLAN_PROMPT_MUSIC);

    EndOfStationFile(h);
    EXPECT_EQ(h.session->GetFlow(), FLOW_PLAN_PLAYING);
    EXPECT_TRUE(h.reports.HasMessage("Start Called Wave player.File:/music/m.wav"));

    EndOfStationFile(h);
    EXPECT_EQ(h.session->GetFlow(), FLOW_PLAN_END_MUSIC);
    EXPECT_TRUE(h.reports.HasMessage("Start Called Wave player.File:" + h.folder.File("end.wav")));
    // The row is written as the end music starts (here the database has no log table yet: reported).
    ASSERT_EQ(h.reports.Errors().size(), 1u);
    EXPECT_NE(h.reports.Errors()[0].find("fn:CallSession::WriteBroadcastLog"), std::string::npos);
}

TEST(BroadcastProgress, TheEndOfAnAlarmsEndMusicReleasesEverythingAndTheAlarm)
{
    SessionHarness h;
    EARTHQUAKE_WARNING earthquake;
    earthquake.InProgress = true;
    h.console.SetEarthquake(earthquake);
    const std::string copy = h.folder.File("copy.wav");
    std::ofstream(copy) << "x";
    CallSessionCustomerInfo& info = Probe::CustomerInfo(*h.session);
    info.BroadcastKind = PLAN_GROUPS_BROADCAST;
    info.PlanKind = 5;
    info.PlanPromptWave = copy;
    Probe::SetFlow(*h.session, FLOW_PLAN_END_MUSIC);
    h.SetUpLeg(0, CONNECTED, "u1", "c0");

    EndOfStationFile(h);

    EXPECT_FALSE(h.console.GetEarthquakeInProgress());
    EXPECT_FALSE(std::filesystem::exists(copy));
    EXPECT_EQ(h.session->GetFlow(), FLOW_IDLE);
    EXPECT_EQ(h.session->GetLegState(0), DISCONNECTING);
    EXPECT_TRUE(h.session->GetCustomerInfo().PlanPromptWave.empty());
}

TEST(BroadcastProgress, APeerCallersPromptEndsInTheGoAheadTone)
{
    SessionHarness h;
    Probe::SetFlow(*h.session, FLOW_P2P_PROMPT_MUSIC);
    h.SetUpLeg(0, CONNECTED, "u1", "c0");

    EndOfStationFile(h);

    EXPECT_EQ(h.session->GetFlow(), FLOW_P2P_LIVE);
    EXPECT_TRUE(h.reports.HasMessage("Caller Start Play BeeBee Tone."));
    EXPECT_TRUE(h.reports.HasMessage("Stop Caller Receive RTP"));
    EXPECT_EQ(h.session->GetDialog(0).GetRtpResume(), 1);
}

TEST(BroadcastProgress, TheVoiceMenuWaitsForTheLaterOfBothPrompts)
{
    SessionHarness h;
    Probe::SetFlow(*h.session, FLOW_IVR_BEEP);
    EndOfStationFile(h);
    EXPECT_EQ(h.session->GetFlow(), FLOW_IVR_BEEP);
    EXPECT_TRUE(h.session->GetCustomerInfo().Caller.StationsReady);

    Probe::CustomerInfo(*h.session).Caller.CallerReady = true;
    EndOfStationFile(h);
    EXPECT_EQ(h.session->GetFlow(), FLOW_IVR_LIVE);
    EXPECT_TRUE(h.reports.HasMessage("Start Caller Receive RTP"));
}
