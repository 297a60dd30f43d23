#include "GroupStations.h"

#include "session/BroadcastKind.h"
#include "support/WaveBytes.h"

#include <gtest/gtest.h>

#include <fstream>

using namespace zelmora;
using namespace zelmora::test;

// The seat monitor's Reset in the middle of a broadcast: every station that
// has answered gets its BYE (SIPp ends only after answering one), the seat is
// idle at once and the broadcast has its one log row.
TEST(SeatResetLoopback, EveryConnectedStationGetsItsByeAndTheSeatIsFree)
{
    GroupStations f;
    const std::string music = f.engine.folder.File("long.wav");
    {
        const std::vector<uint8_t> bytes = PcmWave(std::vector<int16_t>(8000 * 30, 1000));
        std::ofstream(music, std::ios::binary)
            .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    }
    const int seat = f.engine.core.FindIdleHandleForPlanBroadcast(GroupStations::kGroupID);
    ASSERT_GE(seat, 0);
    CallSession& session = f.engine.Session(seat);
    session.UpdateCustomerInfo([&](CallSessionCustomerInfo& info) {
        info.BroadcastKind = PLAN_GROUPS_BROADCAST;
        info.PlanKind = 4;
        info.PlanTypeText = "Run now";
        info.PlanDateTime = "2026/12/14 09:00:00";
        info.PlanLogID = 1;
        info.Volume = 30;
        info.PlanMusic = music;
    });
    auto start = std::make_unique<CallSessionEventData>();
    start->SetEventType(START_BROADCAST_EVENT);
    session.DispatchNewMem(std::move(start));
    ASSERT_TRUE(WaitFor([&] {
        int connected = 0;
        for (int leg = 0; leg < ConsoleEngine::kStationLegs; ++leg)
            connected += session.GetLegState(leg) == CONNECTED ? 1 : 0;
        return connected == ConsoleEngine::kStationLegs && f.stations.front().rtp->PacketCount() > 0;
    }));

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
