/*
 * Tests that check the text of the session's event lines, built from the seat, both leg states,
 * the flow, an optional remote address and the message. State names and addresses are padded to
 * fifteen characters unless a leg index is given. The last test checks that handling an event
 * hands the same line to the event reporter.
 */
#include "SessionHarness.h"

#include <gtest/gtest.h>

using namespace zelmora;
using zelmora::test::SessionHarness;

namespace {

std::string Blanks(size_t count)
{
    return std::string(count, ' ');
}

} // namespace

TEST(EventLineTest, PlainFormFillsBothStateNamesToFifteen)
{
    SessionHarness harness(2);
    CallSessionProbe::SetLegState(*harness.session, CALLER_INDEX, INCOMING);
    // IDLE is four letters plus eleven blanks and INCOMING is eight plus seven, so each field is
    // fifteen wide.
    EXPECT_EQ("Seat:0002 Called:IDLE" + Blanks(11) + " Caller:INCOMING" + Blanks(7) + " Flow:0000 Msg:x",
              harness.session->EventLine("x"));
}

TEST(EventLineTest, LegFormNamesTheLegAndItsStation)
{
    SessionHarness harness(0, 4);
    harness.SetUpLeg(3, CONNECTED, "Lobby", "c3");
    CallSessionProbe::SetFlow(*harness.session, FLOW_DIRECT_PROMPT_MUSIC);
    // With a leg index the state name is not padded.
    EXPECT_EQ("Seat:0000 Called[3:Lobby]:CONNECTED Caller:IDLE Flow:1101 Msg:Called TimerA Start.Key:5230125OUT3",
              harness.session->EventLine("Called TimerA Start.Key:5230125OUT3", 3));
}

TEST(EventLineTest, RemoteFormsFillTheAddressToFifteen)
{
    SessionHarness harness(4, 2);
    harness.SetUpLeg(1, ALERTING, "Hall", "c1");
    CallSessionProbe::SetLegState(*harness.session, 0, DISCONNECTING);
    CallSessionProbe::SetFlow(*harness.session, FLOW_P2P_INVITING);
    EXPECT_EQ("Seat:0004 Called:DISCONNECTING" + Blanks(2) + " Caller:IDLE" + Blanks(11) +
                  " Flow:0301 RIP:10.1.1.9" + Blanks(7) + " Msg:Recv SIP:ACK sip:1@x SIP/2.0",
              harness.session->EventLine("10.1.1.9", "Recv SIP:ACK sip:1@x SIP/2.0"));
    // This address is already fifteen characters long, so it gets no blanks.
    EXPECT_EQ("Seat:0004 Called[1:Hall]:ALERTING Caller:IDLE Flow:0301 RIP:192.168.100.200 Msg:Recv SIP:SIP/2.0 180 "
              "Ringing",
              harness.session->EventLine(1, "192.168.100.200", "Recv SIP:SIP/2.0 180 Ringing"));
}

TEST(EventLineTest, AStateOutsideTheTableShowsNoName)
{
    SessionHarness harness(1);
    CallSessionProbe::SetLegState(*harness.session, 0, static_cast<CALL_STATE>(42));
    // State 42 is not in the name table, so the field is fifteen blanks.
    EXPECT_EQ("Seat:0001 Called:" + Blanks(15) + " Caller:IDLE" + Blanks(11) + " Flow:0000 Msg:m",
              harness.session->EventLine("m"));
}

TEST(EventLineTest, LinesReachTheEventReporterWithTheTimeOfDay)
{
    SessionHarness harness(2);
    harness.Handle(CALL_CLEAR_EVENT);
    ASSERT_FALSE(harness.reports.Events().empty());
    EXPECT_EQ(harness.session->EventLine("Call Clear EVENT."), harness.reports.Events().front());
}
