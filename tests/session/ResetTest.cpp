/*
 * Tests what the session's resets clear, which station legs the leg-state queries count, and how
 * event codes and relay texts become key characters.
 */
#include "SessionHarness.h"

#include <gtest/gtest.h>

using namespace zelmora;
using zelmora::test::SessionHarness;

TEST(ResetTest, ClearCustomerInfoGivesTheFreshValuesAndTheIdleFlow)
{
    SessionHarness harness;
    CallSession& session = *harness.session;
    // Every field is moved away from its fresh value, the lists and dates included, so each
    // expectation below proves a reset and not an untouched default.
    session.UpdateCustomerInfo([](CallSessionCustomerInfo& info) {
        info = zelmora::test::FilledCustomerInfo();
        info.BroadcastKind = 3;
        info.PlanLogID = 17;
        info.PlanKind = 5;
        info.MicrophoneDevice = 2;
        info.PromptBeepTone = false;
        info.Volume = -1;
        info.InviteStartTime = 99;
        info.Caller.CustomerNO = "801";
        info.Caller.MenuTries = 2;
        info.Caller.CallerReady = true;
        info.Caller.EnterDateTime = 46000.25;
        info.Caller.LeaveTime = 12;
        info.Called.LeaveTime = 13;
    });
    // A non-idle flow, so the last expectation shows that the clear also puts the flow back to
    // FLOW_IDLE.
    CallSessionProbe::SetFlow(session, FLOW_PLAN_PLAYING);

    session.ClearCustomerInfo();

    const CallSessionCustomerInfo& info = session.GetCustomerInfo();
    EXPECT_EQ(0, info.BroadcastKind);
    EXPECT_EQ(-1, info.PlanLogID);
    EXPECT_EQ(-1, info.PlanKind);
    EXPECT_EQ(-1, info.MicrophoneDevice);
    EXPECT_TRUE(info.PromptBeepTone);
    EXPECT_EQ(0, info.Volume);
    EXPECT_EQ(0, info.InviteStartTime);
    EXPECT_EQ("", info.DirectGroupNames);
    EXPECT_EQ("", info.PlanTypeText);
    EXPECT_EQ("", info.Caller.CustomerNO);
    EXPECT_EQ(0, info.Caller.MenuTries);
    EXPECT_FALSE(info.Caller.CallerReady);
    EXPECT_EQ(0.0, info.Caller.EnterDateTime);
    EXPECT_EQ(0, info.Caller.LeaveTime);
    EXPECT_EQ("", info.Called.GroupNames);
    EXPECT_EQ(0.0, info.Called.CalloutDateTime);
    EXPECT_EQ(0, info.Called.LeaveTime);
    // The DMZ info is also expected to hold port 5060, volume 35, DefaultVolume off and an empty
    // host after the clear.
    EXPECT_EQ(5060, session.GetDmzInfo().HostPort);
    EXPECT_EQ(35, session.GetDmzInfo().Volume);
    EXPECT_FALSE(session.GetDmzInfo().DefaultVolume);
    EXPECT_EQ("", session.GetDmzInfo().HostAddr);
    EXPECT_EQ(FLOW_IDLE, session.GetFlow());
}

TEST(ResetTest, LegResetsEmptyTheLeg)
{
    SessionHarness harness;
    CallSession& session = *harness.session;
    // The leg is connected with an identity and a Call-ID; the reset must empty the dialog, the
    // identity, the media port and the Timer A key, zero the retransmission count and set the leg
    // to IDLE.
    harness.SetUpLeg(1, CONNECTED, "Lobby", "call-1");
    session.ClearRuntimeDataForCalled(1);

    EXPECT_EQ(IDLE, session.GetLegState(1));
    EXPECT_EQ("", session.GetDialog(1).GetCallID());
    EXPECT_EQ("", session.GetUaInfo(1).UserInfo);
    EXPECT_EQ(0, session.GetUaInfo(1).MediaPort);
    EXPECT_EQ("", session.GetTimerAKey(1));
    EXPECT_EQ(0, session.GetRetransCount(1));

    // The caller leg is reset by its own method, which also empties the caller's Timer A key.
    session.GetDialog(CALLER_INDEX).SetCallID("caller-1");
    CallSessionProbe::SetLegState(session, CALLER_INDEX, CONNECTED);
    session.ClearRuntimeDataForCaller();
    EXPECT_EQ(IDLE, session.GetLegState(CALLER_INDEX));
    EXPECT_EQ("", session.GetDialog(CALLER_INDEX).GetCallID());
    EXPECT_EQ("", session.GetCallerTimerAKey());
}

TEST(LegQueryTest, QueriesLookOnlyAtTheStationLegsInUse)
{
    struct Case {
        std::vector<CALL_STATE> legs;
        bool inviting;
        bool active;
        bool connected;
    };
    // In each row, the three states are those of legs 0 to 2. CALL_OUT, ALERTING, PROCEEDING and
    // PROGRESS count as inviting and as active, and CONNECTED counts as active and connected.
    // CANCELLING, DISCONNECTING and CALL_ERROR count as none of these.
    const Case cases[] = {
        {{ALERTING, CONNECTED, IDLE}, true, true, true},
        {{CONNECTED, IDLE, CONNECTED}, false, true, true},
        {{CANCELLING, DISCONNECTING, CALL_ERROR}, false, false, false},
        {{CALL_OUT, IDLE, IDLE}, true, true, false},
        {{PROCEEDING, PROGRESS, IDLE}, true, true, false},
        {{IDLE, IDLE, IDLE}, false, false, false},
    };
    for (const Case& c : cases) {
        SessionHarness harness(0, 3);
        for (size_t leg = 0; leg < c.legs.size(); ++leg)
            CallSessionProbe::SetLegState(*harness.session, static_cast<int>(leg), c.legs[leg]);
        EXPECT_EQ(c.inviting, harness.session->HasCalledInviting());
        EXPECT_EQ(c.active, harness.session->HasCalledActive());
        EXPECT_EQ(c.connected, harness.session->HasCalledConnected());
    }

    // With three station legs, leg 3 and the caller leg are outside the legs in use, so their
    // CONNECTED state counts for nothing.
    SessionHarness harness(0, 3);
    CallSessionProbe::SetLegState(*harness.session, 3, CONNECTED);
    CallSessionProbe::SetLegState(*harness.session, CALLER_INDEX, CONNECTED);
    EXPECT_FALSE(harness.session->HasCalledActive());
    EXPECT_FALSE(harness.session->HasCalledConnected());
}

TEST(ToneTextTest, EventCodesAndRelayTextsGiveTheKeys)
{
    // The array index is the event code, and both converters are expected to give the same key for
    // 0 to 15. A code outside that range, an empty text and the padded text "05" each give a
    // space; "#" and "*" come back as themselves.
    const char* keys[] = {"0", "1", "2", "3", "4", "5", "6", "7", "8", "9", "*", "#", "A", "B", "C", "D"};
    for (int code = 0; code < 16; ++code) {
        EXPECT_EQ(keys[code], CallSession::Convert2833ToneTochar(code));
        EXPECT_EQ(keys[code], CallSession::ConvertDtmfRelayToneTochar(std::to_string(code)));
    }
    EXPECT_EQ(" ", CallSession::Convert2833ToneTochar(16));
    EXPECT_EQ(" ", CallSession::Convert2833ToneTochar(-1));
    EXPECT_EQ("#", CallSession::ConvertDtmfRelayToneTochar("#"));
    EXPECT_EQ("*", CallSession::ConvertDtmfRelayToneTochar("*"));
    EXPECT_EQ(" ", CallSession::ConvertDtmfRelayToneTochar("16"));
    EXPECT_EQ(" ", CallSession::ConvertDtmfRelayToneTochar("05"));
    EXPECT_EQ(" ", CallSession::ConvertDtmfRelayToneTochar(""));
}
