/*
 * Checks how ConsoleCore reserves sessions in a ConsoleTables fixture of five. The invite,
 * plan-broadcast and direct-broadcast searches share one cursor: each search starts there, wraps
 * past the end and moves the cursor past the session it reserves, while a failed search leaves the
 * cursor where it was. Each test therefore depends on the order of its calls. Look-ups by Call-ID
 * and tag or by direct kind, the cut-off of all broadcasts and two threads searching at once are
 * covered too.
 */
#include "console/ConsoleTablesTest.h"

#include "session/BroadcastKind.h"
#include "session/FlowState.h"

#include <gtest/gtest.h>

using namespace zelmora;
using namespace zelmora::test;

namespace {

class SessionTablesTest : public ::testing::Test {
protected:
    ConsoleTables tables;
    // core refers into tables, so it must stay declared after tables to bind to an object that is
    // already built.
    ConsoleCore& core = tables.core;
};

} // namespace

TEST_F(SessionTablesTest, InviteSearchesTakeTurnsAndReserveTheCallerLeg)
{
    // Each search reserves what it returns, so five searches in a row fill sessions 0 to 4 in
    // order and the sixth finds none.
    for (int expected = 0; expected < ConsoleTables::kSessions; ++expected)
        EXPECT_EQ(expected, core.FindIdleHandleForInvite("call-" + std::to_string(expected), "tag"));
    EXPECT_EQ(-1, core.FindIdleHandleForInvite("call-5", "tag"));

    // The reserving search marks the caller leg INCOMING and stores the Call-ID and tag in the
    // caller dialog, while the flow stays idle.
    EXPECT_EQ(INCOMING, tables.Session(2).GetLegState(CALLER_INDEX));
    EXPECT_EQ("call-2", tables.Session(2).GetDialog(CALLER_INDEX).GetCallID());
    EXPECT_EQ("tag", tables.Session(2).GetDialog(CALLER_INDEX).GetLocalTag());
    EXPECT_EQ(FLOW_IDLE, tables.Session(2).GetFlow());

    // A cursor past the last session starts again at the first.
    tables.SetIdle(0);
    EXPECT_EQ(0, core.FindIdleHandleForInvite("call-6", "tag"));
}

TEST_F(SessionTablesTest, SearchWrapsFromTheCursorAndMovesItPastTheSessionFound)
{
    // Three plan-broadcast searches take sessions 0 to 2 and leave the shared cursor at 3 for the
    // invite search below.
    for (int seat = 0; seat < 3; ++seat)
        ASSERT_EQ(seat, core.FindIdleHandleForPlanBroadcast("1"));
    tables.SetAllBusy();
    tables.SetIdle(1);
    // Cursor at 3 and only session 1 idle: 3, 4, 0 are passed over.
    EXPECT_EQ(1, core.FindIdleHandleForInvite("a", "t"));
    tables.SetAllIdle();
    // The cursor now points past the session 1 just taken, so 2 comes back even though 0 is idle
    // too.
    EXPECT_EQ(2, core.FindIdleHandleForInvite("b", "t"));
}

TEST_F(SessionTablesTest, IdleMeansEveryLegFlowAndQueueIdle)
{
    // Each of sessions 0 to 2 is kept busy by one thing only: a cancelling station leg, a live
    // direct flow or a queued event. The direct search skips all three and lands on 3.
    tables.SetLeg(0, 2, CANCELLING);
    CallSessionProbe::SetFlow(tables.Session(1), FLOW_DIRECT_LIVE);
    auto record = std::make_unique<CallSessionEventData>();
    record->SetEventType(NULL_EVENT);
    tables.Session(2).DispatchNewMem(std::move(record));

    EXPECT_EQ(3, core.FindIdleHandleForDirectBroadcast("01,02", DIRECT_GROUPS_BROADCAST));
    EXPECT_EQ(CALL_OUT, tables.Session(3).GetLegState(CALLER_INDEX));
    EXPECT_EQ(FLOW_DIRECT_INVITING, tables.Session(3).GetFlow());
    EXPECT_EQ("01,02", tables.Session(3).GetCustomerInfo().DirectTargetID);
    EXPECT_EQ(DIRECT_GROUPS_BROADCAST, tables.Session(3).GetCustomerInfo().BroadcastKind);
}

TEST_F(SessionTablesTest, FullTableReturnsNoSessionAndKeepsTheCursor)
{
    ASSERT_EQ(0, core.FindIdleHandleForInvite("a", "t"));
    tables.SetAllBusy();
    EXPECT_EQ(-1, core.FindIdleHandleForPlanBroadcast("9"));
    tables.SetAllIdle();
    // The failed search left the cursor at 1, so with every session idle it finds 1 rather than 0.
    EXPECT_EQ(1, core.FindIdleHandleForPlanBroadcast("9"));
}

TEST_F(SessionTablesTest, DialogLookUpByCallIDAndEitherTag)
{
    // A station dialog matches on its Call-ID together with either its local or its remote tag;
    // any other tag misses.
    tables.Session(1).GetDialog(2).SetCallID("leg-call");
    tables.Session(1).GetDialog(2).SetLocalTag("local");
    tables.Session(1).GetDialog(2).SetRemoteTag("remote");
    tables.Session(3).GetDialog(CALLER_INDEX).SetCallID("caller-call");
    tables.Session(3).GetDialog(CALLER_INDEX).SetRemoteTag("caller-tag");
    // The same station dialog in a later session replaces the earlier match;
    // a caller match settles the look-up at once.
    tables.Session(4).GetDialog(0).SetCallID("shared");
    tables.Session(4).GetDialog(0).SetLocalTag("s");
    tables.Session(2).GetDialog(1).SetCallID("shared");
    tables.Session(2).GetDialog(1).SetLocalTag("s");
    tables.Session(0).GetDialog(CALLER_INDEX).SetCallID("first");
    tables.Session(0).GetDialog(CALLER_INDEX).SetLocalTag("f");
    tables.Session(4).GetDialog(CALLER_INDEX).SetCallID("first");
    tables.Session(4).GetDialog(CALLER_INDEX).SetLocalTag("f");

    struct Case {
        std::string callID, tag;
        int expected;
    };
    const Case cases[] = {
        {"leg-call", "local", 1}, {"leg-call", "remote", 1}, {"leg-call", "other", -1},
        {"caller-call", "caller-tag", 3}, {"shared", "s", 4}, {"first", "f", 0}, {"unknown", "local", -1},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.expected, core.FindIndexByCallID(c.callID, c.tag)) << c.callID << " " << c.tag;
}

TEST_F(SessionTablesTest, DirectBroadcastIsFoundByItsKindOnly)
{
    ASSERT_EQ(0, core.FindIdleHandleForPlanBroadcast("3"));
    EXPECT_EQ(-1, core.FindDirectBroadcast(DIRECT_GROUPS_BROADCAST));
    // A direct stations broadcast is found only by its own kind, and the plan broadcast in 0 by
    // neither kind.
    ASSERT_EQ(1, core.FindIdleHandleForDirectBroadcast("1001", DIRECT_STATIONS_BROADCAST));
    EXPECT_EQ(-1, core.FindDirectBroadcast(DIRECT_GROUPS_BROADCAST));
    EXPECT_EQ(1, core.FindDirectBroadcast(DIRECT_STATIONS_BROADCAST));
}

TEST_F(SessionTablesTest, CutOffQueuesADisconnectOnEverySessionAndResetsThePagesOnTheWindow)
{
    // With only session 2's caller connected, each of the five sessions still gets exactly one
    // queued event, and the window's sink counts one page reset.
    tables.SetCaller(2, CONNECTED);
    core.CutOffAllBroadcasts();
    EXPECT_EQ((std::array<int, 5>{1, 1, 1, 1, 1}), tables.QueueCounts());
    EXPECT_EQ(1, tables.sink.PageResets());
}

TEST_F(SessionTablesTest, TwoThreadsSearchingAtOnceNeverShareASession)
{
    // Four searches across two threads; after sorting, 0 to 3 appearing once each means no session
    // went to both threads and the shared cursor skipped none.
    std::array<int, 4> found{};
    std::thread other([&] {
        found[0] = core.FindIdleHandleForInvite("x1", "t");
        found[1] = core.FindIdleHandleForPlanBroadcast("p");
    });
    found[2] = core.FindIdleHandleForInvite("x2", "t");
    found[3] = core.FindIdleHandleForDirectBroadcast("01", DIRECT_GROUPS_BROADCAST);
    other.join();
    std::sort(found.begin(), found.end());
    EXPECT_EQ((std::array<int, 4>{0, 1, 2, 3}), found);
}
