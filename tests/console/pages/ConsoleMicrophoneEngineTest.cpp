/*
 * Tests ConsoleMicrophoneEngine as driven by a MicrophoneBroadcast page over ConsoleTables. A
 * first Press reserves a seat, writes the page's fields into that session and queues a
 * START_BROADCAST_EVENT. A Press on a connected broadcast queues a DIRECT_CALL_FREE_EVENT to the
 * page's own reserved seat. Refresh makes the page's state follow that session.
 * CallSessionProbe::TakeQueued drains a session's queue, so each check sees only records queued
 * since the last drain.
 */
#include "console/pages/ConsoleMicrophoneEngine.h"

#include "console/ConsoleTablesTest.h"
#include "console/pages/MicrophoneBroadcast.h"
#include "config/WindowMessages.h"
#include "runtime/SessionEventCodes.h"
#include "session/BroadcastKind.h"
#include "session/FlowState.h"

#include <gtest/gtest.h>

using namespace zelmora;
using namespace zelmora::test;

namespace {

// A request with both music paths empty and the beep tone on; targets and volume come from the
// caller.
MicrophoneBroadcast::Request Request(const std::string& ids, int volume)
{
    MicrophoneBroadcast::Request request;
    request.targetIds = ids;
    request.hasTargets = true;
    request.start.promptMusic = "";
    request.start.endMusic = "";
    request.start.volume = volume;
    request.start.promptBeepTone = true;
    return request;
}

} // namespace

// The reserved session carries the page's fields before its start record is queued.
TEST(ConsoleMicrophoneEngineTest, StartWritesTheSessionFieldsThenQueuesTheRecord)
{
    ConsoleTables tables;
    ConsoleMicrophoneEngine engine(tables.core);
    MicrophoneBroadcast page(MicrophoneBroadcast::Kind::Stations, engine);
    auto request = Request("1001,1002", 0);
    request.start.promptMusic = "/music/prompt.wav";
    request.start.endMusic = "/music/end.wav";
    request.start.promptBeepTone = false;

    // The first Press on an idle page starts a broadcast on a newly reserved seat.
    page.Press(request, 0);

    const int seat = page.ReservedSeat();
    ASSERT_GE(seat, 0);
    CallSession& session = tables.Session(seat);
    EXPECT_EQ(FLOW_DIRECT_INVITING, session.GetFlow());
    EXPECT_EQ(DIRECT_STATIONS_BROADCAST, session.GetCustomerInfo().BroadcastKind);
    EXPECT_EQ("/music/end.wav", session.GetCustomerInfo().DirectEndMusic);
    EXPECT_FALSE(session.GetCustomerInfo().PromptBeepTone);
    // Exactly one record is queued, after the fields above were written, so whoever handles it
    // reads a filled-in session.
    auto queued = CallSessionProbe::TakeQueued(session);
    ASSERT_EQ(1u, queued.size());
    EXPECT_EQ(START_BROADCAST_EVENT, queued[0]->GetEventType());
    EXPECT_EQ("1001,1002", queued[0]->GetKey());
    // The prompt music path travels in the record's RemoteIP field and the volume in its
    // RemotePort field.
    EXPECT_EQ("/music/prompt.wav", queued[0]->GetRemoteIP());
    EXPECT_EQ(0, queued[0]->GetRemotePort());
}

// Stop, then a quick restart: the end record goes to the page's own session
// even while the old one still carries a broadcast of the same kind.
TEST(ConsoleMicrophoneEngineTest, StopGoesToTheReservedSessionNotTheFirstOfItsKind)
{
    ConsoleTables tables;
    ConsoleMicrophoneEngine engine(tables.core);
    MicrophoneBroadcast page(MicrophoneBroadcast::Kind::Groups, engine);
    page.Press(Request("01", -1), 0);
    const int oldSeat = page.ReservedSeat();
    // The connected message tells the page which seat its broadcast is on.
    page.WindowMessage(WM_GROUP_BROADCAST_CONNECTED, oldSeat, 0);
    page.Press(Request("01", -1), 0);
    // A Press on the connected page asks to stop, and ContinueStop(true) completes the stop,
    // returning the page to idle.
    page.ContinueStop(true, 0);
    page.Press(Request("01", -1), 0);
    const int newSeat = page.ReservedSeat();
    // The quick restart takes a new seat, while the old seat is still the first one
    // FindDirectBroadcast finds for this kind.
    ASSERT_NE(oldSeat, newSeat);
    ASSERT_EQ(oldSeat, tables.core.FindDirectBroadcast(DIRECT_GROUPS_BROADCAST));
    // The start record of the new seat is drained, so only the end record remains to check.
    CallSessionProbe::TakeQueued(tables.Session(newSeat));
    page.WindowMessage(WM_GROUP_BROADCAST_CONNECTED, newSeat, 0);

    page.Press(Request("01", -1), 0);

    auto queued = CallSessionProbe::TakeQueued(tables.Session(newSeat));
    ASSERT_EQ(1u, queued.size());
    // The end record reaches the new seat even though a lookup by kind would have given the old
    // seat.
    EXPECT_EQ(DIRECT_CALL_FREE_EVENT, queued[0]->GetEventType());
    EXPECT_EQ("01", queued[0]->GetKey());
}

TEST(ConsoleMicrophoneEngineTest, ReservedSessionIsNotIdleUntilItIsFreed)
{
    ConsoleTables tables;
    ConsoleMicrophoneEngine engine(tables.core);
    MicrophoneBroadcast page(MicrophoneBroadcast::Kind::Groups, engine);
    page.Press(Request("01", -1), 0);
    CallSessionProbe::TakeQueued(tables.Session(page.ReservedSeat()));
    // A reserved seat whose session is not yet idle keeps the page Connecting.
    page.Refresh();
    EXPECT_EQ(MicrophoneBroadcast::State::Connecting, page.GetState());
    tables.SetIdle(page.ReservedSeat());
    page.Refresh();
    EXPECT_EQ(MicrophoneBroadcast::State::Idle, page.GetState());
}
