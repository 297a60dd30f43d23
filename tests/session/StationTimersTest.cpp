#include "StationAnswer.h"

#include "config/WindowMessages.h"
#include "session/BroadcastKind.h"

#include <gtest/gtest.h>

#include <algorithm>

using namespace zelmora;
using namespace zelmora::test;

namespace {

using Probe = CallSessionProbe;

// Station legs whose timers the test runs by moving the session's clock;
// every expiry is handed to the session as the console's callbacks would.
class StationTimersTest : public ::testing::Test {
protected:
    StationTimersTest()
    {
        harness.PrepareStationLeg(0, "301", "10.2.0.5", 5060);
        harness.PrepareStationLeg(1, "302", "10.2.0.6", 5060);
    }

    CallSession& Session() { return *harness.session; }

    void Run(int64_t milliseconds) { harness.RunTimers(milliseconds); }
    size_t Count(const std::string& start) { return SentStarting(harness, start).size(); }
    void Ring(int leg)
    {
        Probe::InviteStation(Session(), leg);
        StationAnswer ringing;
        ringing.code = 180;
        ringing.reason = "Ringing";
        Answer(harness, leg, ringing);
    }

    SessionHarness harness{2, 2};
};

} // namespace

// INVITE at 0 s, 1 s and 2 s, all one transaction; given up at 4 s.
TEST_F(StationTimersTest, AnUnansweredInviteIsSentThreeTimesThenGivenUp)
{
    Probe::SetFlow(Session(), FLOW_DIRECT_INVITING);
    Probe::CustomerInfo(Session()).BroadcastKind = DIRECT_STATIONS_BROADCAST;
    Probe::SetLegState(Session(), CALLER_INDEX, CALL_OUT);
    Probe::InviteStation(Session(), 0);
    EXPECT_EQ(1u, Count("INVITE "));
    Run(999);
    EXPECT_EQ(1u, Count("INVITE "));
    Run(1);
    EXPECT_EQ(2u, Count("INVITE "));
    EXPECT_EQ(1, Session().GetRetransCount(0));
    Run(1000);
    EXPECT_EQ(3u, Count("INVITE "));
    const auto invites = SentStarting(harness, "INVITE ");
    // The resends repeat the request line, CSeq and branch; only the offer's session id may move.
    for (const std::string& invite : invites)
        EXPECT_EQ(invites[0].substr(0, invites[0].find("\r\n\r\n")), invite.substr(0, invite.find("\r\n\r\n")));
    Run(1999);
    EXPECT_EQ(CALL_OUT, Session().GetLegState(0));
    EXPECT_TRUE(harness.console.PostedMessages().empty());
    Run(1);
    EXPECT_EQ(3u, Count("INVITE "));
    EXPECT_EQ(IDLE, Session().GetLegState(0));
    // The last station of a console broadcast: the page learns it once and the session is free.
    EXPECT_EQ(std::vector<int>{WM_DEVICE_BROADCAST_FAILED}, harness.console.PostedMessages());
    EXPECT_TRUE(Session().IsIdle());
    Run(10'000);
    EXPECT_EQ(std::vector<int>{WM_DEVICE_BROADCAST_FAILED}, harness.console.PostedMessages());
}

TEST_F(StationTimersTest, AGivenUpStationJoinsTheFailureListWhileOthersGoOn)
{
    Probe::SetFlow(Session(), FLOW_PLAN_INVITING);
    Probe::InviteStation(Session(), 0);
    Probe::InviteStation(Session(), 1);
    Answer(harness, 1, Answer200WithPcma());
    Run(4000);
    EXPECT_EQ(IDLE, Session().GetLegState(0));
    EXPECT_EQ("Station 301", Session().GetCustomerInfo().PlanFailedStations);
    EXPECT_EQ(CONNECTED, Session().GetLegState(1));
    EXPECT_EQ(FLOW_PLAN_INVITING, Session().GetFlow());
}

// The last station given up while a dial-in caller waits: 503 to the caller.
TEST_F(StationTimersTest, TheLastInviteGivenUpAnswersTheCaller503)
{
    CallerWaits(harness, ALERTING, FLOW_P2P_INVITING);
    Probe::InviteStation(Session(), 0);
    Run(4000);
    const auto answers = SentStarting(harness, "SIP/2.0 ");
    ASSERT_EQ(1u, answers.size());
    EXPECT_TRUE(answers[0].starts_with("SIP/2.0 503 Server Time-out\r\nVia: SIP/2.0/UDP 10.1.1.9:5060;branch=z9hG4bKc\r\n"));
    EXPECT_EQ(CALL_ERROR, Session().GetLegState(CALLER_INDEX));
    EXPECT_EQ(kTickText + "IN", Session().GetCallerTimerAKey());
}

// A ringing station silent for 6000 ms after its last provisional answer is
// cancelled and named as failed; being the last, the caller gets 480.
TEST_F(StationTimersTest, ARingingStationThatNeverAnswersIsCancelled)
{
    CallerWaits(harness, ALERTING, FLOW_P2P_INVITING);
    Ring(0);
    Run(5999);
    EXPECT_EQ(ALERTING, Session().GetLegState(0));
    Run(1);
    EXPECT_EQ(CANCELLING, Session().GetLegState(0));
    EXPECT_EQ(1u, Count("CANCEL "));
    EXPECT_TRUE(harness.reports.HasMessage("Call Progress Timer Done.Key:" + kTickText + "OUT0"));
    const auto answers = SentStarting(harness, "SIP/2.0 ");
    ASSERT_EQ(1u, answers.size());
    EXPECT_TRUE(answers[0].starts_with("SIP/2.0 480 Temporarily Unavailable\r\n"));
    EXPECT_EQ(CALL_ERROR, Session().GetLegState(CALLER_INDEX));

    // The CANCEL goes three times in the rhythm of the INVITE, then the leg is freed.
    Run(1000);
    Run(1000);
    EXPECT_EQ(3u, Count("CANCEL "));
    Run(1999);
    EXPECT_EQ(CANCELLING, Session().GetLegState(0));
    Run(1);
    EXPECT_EQ(3u, Count("CANCEL "));
    EXPECT_EQ(IDLE, Session().GetLegState(0));
    EXPECT_EQ(1u, SentStarting(harness, "SIP/2.0 ").size());
}

TEST_F(StationTimersTest, ARingingConsoleStationTimesOutIntoTheFailedMessage)
{
    Probe::SetFlow(Session(), FLOW_DIRECT_INVITING);
    Probe::CustomerInfo(Session()).BroadcastKind = DIRECT_GROUPS_BROADCAST;
    Ring(0);
    Ring(1);
    Run(6000);
    EXPECT_EQ(CANCELLING, Session().GetLegState(0));
    EXPECT_EQ(CANCELLING, Session().GetLegState(1));
    EXPECT_EQ(std::vector<int>{WM_GROUP_BROADCAST_FAILED}, harness.console.PostedMessages());
    EXPECT_EQ(FLOW_IDLE, Session().GetFlow());
    Run(10'000);
    EXPECT_EQ(std::vector<int>{WM_GROUP_BROADCAST_FAILED}, harness.console.PostedMessages());
    EXPECT_TRUE(Session().IsIdle());
}

TEST_F(StationTimersTest, AnUnansweredByeIsSentThreeTimesThenTheLegIsFreed)
{
    Probe::InviteStation(Session(), 0);
    Answer(harness, 0, Answer200WithPcma());
    harness.Handle(CALL_DISCONNECT_EVENT);
    EXPECT_EQ(DISCONNECTING, Session().GetLegState(0));
    Run(1000);
    Run(1000);
    Run(1999);
    EXPECT_EQ(3u, Count("BYE "));
    EXPECT_EQ(DISCONNECTING, Session().GetLegState(0));
    Run(1);
    EXPECT_EQ(3u, Count("BYE "));
    EXPECT_EQ(IDLE, Session().GetLegState(0));
}

TEST_F(StationTimersTest, AStaleExpiryChangesNothing)
{
    Ring(0);
    harness.Handle(CALL_PROGRESS_TIMER_DONE_EVENT, "1OUT0");
    harness.Handle(CALL_PROGRESS_TIMER_DONE_EVENT, "");
    harness.Handle(TIMER_A_DONE_EVENT, "1OUT0");
    EXPECT_EQ(ALERTING, Session().GetLegState(0));
    EXPECT_EQ(0u, Count("CANCEL "));
    EXPECT_EQ(1u, Count("INVITE "));
}
