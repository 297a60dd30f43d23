#include "console/pages/ConsoleScheduleServices.h"

#include "console/ConsoleCore.h"
#include "session/CallSession.h"
#include "support/TempFolder.h"

#include <gtest/gtest.h>

namespace zelmora {
namespace {

// Stop's view of the sessions: snapshots of the plan fields of every session
// in use, and the disconnection queued on the chosen one. The sessions run no
// thread, so what is queued stays in their queues.
TEST(ConsoleScheduleServicesTest, RunningPlansComeFromTheSessionsSnapshotsAndStopQueuesADisconnect)
{
    test::TempFolder folder;
    ConsoleCore core(folder.Path() + "/", nullptr);
    core.GetMiscInfo().SetSessionCount(3);
    std::vector<CallSession*> sessions;
    for (int seat = 0; seat < 4; ++seat) {
        CallSession::Wiring wiring;
        wiring.Seat = seat;
        wiring.ZoneTime = &core.GetZoneTime();
        wiring.MiscInfo = &core.GetMiscInfo();
        wiring.Console = &core;
        auto session = std::make_unique<CallSession>(wiring);
        sessions.push_back(session.get());
        core.SetCallSession(seat, std::move(session));
    }
    const auto run = [&](int seat, int kind, int logID) {
        sessions[static_cast<size_t>(seat)]->UpdateCustomerInfo([&](CallSessionCustomerInfo& info) {
            info.BroadcastKind = 3;
            info.PlanKind = kind;
            info.PlanLogID = logID;
        });
    };
    run(1, 0, 7);
    run(2, 3, 7);
    run(3, 0, 7); // a seat beyond the sessions in use

    ConsoleScheduleServices services(core);
    const std::vector<RunningPlan> running = services.RunningPlans();
    ASSERT_EQ(running.size(), 2u);
    EXPECT_EQ(running[0].Seat, 1);
    EXPECT_EQ(running[0].BroadcastKind, 3);
    EXPECT_EQ(running[0].PlanKind, 0);
    EXPECT_EQ(running[0].PlanLogID, 7);
    EXPECT_EQ(running[1].Seat, 2);
    EXPECT_EQ(running[1].PlanKind, 3);

    services.DisconnectSession(1);
    EXPECT_EQ(sessions[1]->GetQueueCount(), 1);
    EXPECT_EQ(sessions[2]->GetQueueCount(), 0);
    services.DisconnectSession(99); // no session there: nothing happens
}

} // namespace
} // namespace zelmora
