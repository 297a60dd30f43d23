#include "console/pages/PlanNowModel.h"

#include "console/pages/ScheduleModelFixture.h"

#include <gtest/gtest.h>

#include <functional>

namespace zelmora {
namespace {

class PlanNowModelTest : public test::ScheduleModelFixture<PlanNowModel> {
protected:
    std::string RunDateTime()
    {
        const DatabaseRow row = db.database.Query("SELECT RunDateTime FROM PlanNow")[0];
        return row.IsNull(0) ? "NULL" : row.Text(0);
    }
};

TEST_F(PlanNowModelTest, SaveChecksRunInOrderAndTheResultCarriesNoTips)
{
    db.database.Execute("INSERT INTO PlanToday (PlanName,PlanDateTime,TargetType,TargetID,UseState) "
                        "VALUES ('t','00:00:00',0,'01','true')");
    model.New();
    const std::vector<std::pair<std::function<void()>, std::string>> steps{
        {[] {}, "不能沒有廣播對象"},
        {[&] { model.TakeChosenTargets(TargetType::Group, "01", "Lobby"); }, "不能沒有播放音"},
        {[&] { model.Editor().Source = PlaySource::Microphone; }, "不能沒有選擇音效裝置音源"},
    };
    for (const auto& [change, text] : steps) {
        change();
        ExpectCheck(1, text);
    }
    model.Editor().MicrophoneSource = "default";
    EXPECT_EQ(LastResult(model.Save(1)), "新增成功");
    EXPECT_EQ(RunDateTime(), "NULL"); // pending
    EXPECT_TRUE(services.logLines.empty());

    const ScheduleRow& row = model.Rows()[0];
    EXPECT_EQ(model.Columns().size(), 17u);
    EXPECT_EQ(model.CellText(row, 1, 0), "Group");
    EXPECT_EQ(model.CellText(row, 2, 0), "Lobby");
    EXPECT_EQ(model.CellText(row, 3, 0), "Microphone");
    EXPECT_EQ(model.CellText(row, 15, 0), "");

    model.Modify();
    model.Editor().PlanName = "renamed";
    EXPECT_EQ(LastResult(model.Save(0)), "Successfully modified.");
    EXPECT_EQ(services.logLines, std::vector<std::string>{"Modify Immediately Schedule."});
}

TEST_F(PlanNowModelTest, RerunEmptiesTheStampAndAGoneRowReloadsTheGrid)
{
    EXPECT_TRUE(model.Rerun(0).empty()); // an empty grid: nothing to re-run
    NewForLobby();
    model.Save(0);
    db.database.Execute("UPDATE PlanNow SET RunDateTime='2026/12/14 09:30:16'");
    model.Load();
    EXPECT_EQ(model.CellText(model.Rows()[0], 16, 0), "2026/12/14 09:30:16");

    // In any mode; the grid keeps its old stamp until the next load.
    model.New();
    EXPECT_EQ(LastResult(model.Rerun(1)), "執行成功");
    EXPECT_EQ(RunDateTime(), "");
    EXPECT_EQ(model.CellText(model.Rows()[0], 16, 0), "2026/12/14 09:30:16");
    model.Cancel();

    db.database.Execute("DELETE FROM PlanNow");
    EXPECT_EQ(LastResult(model.Rerun(0)), "write data error: the schedule no longer exists.");
    EXPECT_TRUE(model.Rows().empty());
}

TEST_F(PlanNowModelTest, AFailedRerunSaysSoAndReloads)
{
    NewForLobby();
    model.Save(0);
    db.RefuseUpdate("PlanNow");
    const PageMessages messages = model.Rerun(0);
    ASSERT_FALSE(messages.empty());
    EXPECT_NE(messages.back().text.find("refused"), std::string::npos);
    EXPECT_EQ(model.Rows().size(), 1u);
}

TEST_F(PlanNowModelTest, StopCutsOnlyRunNowSessionsOfTheRow)
{
    NewForLobby();
    model.Save(0);
    const int logID = FirstLogID();
    services.running = {{0, 4, logID}, {1, 0, logID}, {2, 4, logID}};
    model.Stop();
    EXPECT_EQ(services.disconnected, (std::vector<int>{0, 2}));
}

} // namespace
} // namespace zelmora
