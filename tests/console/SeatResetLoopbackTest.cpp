#include "GroupStations.h"

#include <gtest/gtest.h>

using namespace zelmora;
using namespace zelmora::test;

// The seat monitor's Reset in the middle of a broadcast: every station that
// has answered gets its BYE (SIPp ends only after answering one), the seat is
// idle at once and the broadcast has its one log row.
TEST(SeatResetLoopback, EveryConnectedStationGetsItsByeAndTheSeatIsFree)
{
    GroupStations f;
    const std::string music = f.WriteMusic("long.wav", std::vector<int16_t>(8000 * 30, 1000));
    const int seat = f.StartPlanBroadcast([&](CallSessionCustomerInfo& info) { info.PlanMusic = music; });
    ASSERT_GE(seat, 0);
    CallSession& session = f.engine.Session(seat);
    ASSERT_TRUE(f.WaitForEveryStation(seat));
    ASSERT_TRUE(WaitFor([&] { return f.stations.front().rtp->PacketCount() > 0; }));

    auto reset = std::make_unique<CallSessionEventData>();
    reset->SetEventType(CALL_CLEAR_EVENT);
    session.DispatchNewMem(std::move(reset));

    EXPECT_TRUE(WaitFor([&] { return session.IsIdle(); }));
    f.ExpectEveryStationDone();
    for (const Station& station : f.stations)
        EXPECT_EQ(1, station.Received("BYE")) << station.number;
    const DatabaseRows rows = f.engine.core.GetConfigDatabase().Query("SELECT BroadcastTarget FROM BroadcastLog", {});
    ASSERT_EQ(1u, rows.size());
    EXPECT_NE(std::string::npos, rows[0].Text(0).find(GroupStations::kGroupName)) << rows[0].Text(0);
}
