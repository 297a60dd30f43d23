#include "PollerHarness.h"

#include "console/pages/FakeScheduleServices.h"
#include "console/pages/PlanNowModel.h"
#include "support/WaveBytes.h"

#include <gtest/gtest.h>

namespace zelmora::test {
namespace {

// A run-now schedule saved through the page's model is started by the
// poller at its next tick, and Re-run starts it once more.
TEST(RunNowDispatchTest, ASavedScheduleStartsAtTheNextTickAndAgainAfterRerun)
{
    PollerHarness harness;
    harness.console.SetIdlePlanSeat(1);
    FakeScheduleServices services(harness.console.GetConfigDatabase());
    PlanNowModel model(services);
    // The Save checks want a group with a station and a real wave file.
    harness.console.GetConfigDatabase().Execute(
        "INSERT INTO DeviceLists (CustomerNO,CustomerPwd,UseState) VALUES ('20001','cHc=','true')");
    harness.console.GetConfigDatabase().Execute("INSERT INTO DeviceGroup (GroupID,CustomerNO) VALUES ('01','20001')");
    model.Load();
    model.New();
    model.TakeChosenTargets(TargetType::Group, "01", "Lobby");
    model.Editor().PlanMusic = WriteTempFile("run-now-bell.wav", PcmWave({1, 2, 3}));
    ASSERT_EQ(model.Save(0).back().text, "Successfully created.");
    const int logID = model.Rows()[0].Stored.Integer(ScheduleEditorModel::LogIDColumn);

    const auto monday8 = LocalTime(2026, 12, 14, 8, 0, 0);
    harness.TickAt(monday8);
    EXPECT_EQ(harness.Queued(1), 1);
    EXPECT_EQ(harness.Info(1).PlanKind, 4);
    EXPECT_EQ(harness.Info(1).PlanLogID, logID);
    EXPECT_EQ(harness.Info(1).PlanTypeText, "Immediately Schedule");
    harness.TickAt(monday8 + std::chrono::seconds(1));
    EXPECT_EQ(harness.Queued(1), 1); // played once: stamped

    ASSERT_EQ(model.Rerun(0).back().text, "Successfully modified.");
    harness.TickAt(monday8 + std::chrono::seconds(2));
    EXPECT_EQ(harness.Queued(1), 2);
    EXPECT_EQ(harness.RunDateTime("PlanNow", logID), "2026/12/14 08:00:02");
}

// Without an idle session the row is not started: the page says so, and
// Re-run makes it due again.
TEST(RunNowDispatchTest, AScheduleWithoutAnIdleSeatIsShownAsNotStarted)
{
    PollerHarness harness;
    FakeScheduleServices services(harness.console.GetConfigDatabase());
    PlanNowModel model(services);
    const int logID = harness.InsertNow("01");
    const auto monday8 = LocalTime(2026, 12, 14, 8, 0, 0);
    harness.TickAt(monday8);
    EXPECT_EQ(harness.errors.Count("fn:GetPlanThread::GetPlanNowData LN:300 No seat for call setup"), 1);
    harness.TickAt(monday8 + std::chrono::seconds(1));
    EXPECT_EQ(harness.errors.Count("fn:GetPlanThread::GetPlanNowData LN:300 No seat for call setup"), 1);

    model.Load();
    EXPECT_EQ(model.CellText(model.Rows()[0], 16, 0), "Not started: no idle seat");
    EXPECT_EQ(model.CellText(model.Rows()[0], 16, 1), "未執行: 沒有空閒線路");
    model.Rerun(0);
    harness.console.SetIdlePlanSeat(3);
    harness.TickAt(monday8 + std::chrono::seconds(2));
    EXPECT_EQ(harness.Queued(3), 1);
    EXPECT_EQ(harness.RunDateTime("PlanNow", logID), "2026/12/14 08:00:02");
}

} // namespace
} // namespace zelmora::test
