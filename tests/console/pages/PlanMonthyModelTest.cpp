/*
 * Tests the monthly schedule model through the shared schedule fixture. New sets the day of month
 * to 01 and the period to today. Save checks targets, period order, content, microphone, day, then
 * time. It stores the day in two digits and logs a modification. Stop cuts only monthly sessions
 * of the row.
 */
#include "console/pages/PlanMonthyModel.h"

#include "console/pages/ScheduleModelFixture.h"

#include <gtest/gtest.h>

#include <functional>

namespace zelmora {
namespace {

using PlanMonthyModelTest = test::ScheduleModelFixture<PlanMonthyModel>;

TEST_F(PlanMonthyModelTest, SaveChecksRunInOrder)
{
    model.New();
    EXPECT_EQ(model.Times().RunDay, "01");
    EXPECT_EQ(model.Times().StartDate, "2026/12/14");

    struct Step {
        std::function<void()> change;
        const char* english;
        const char* chinese;
    };
    // Each step clears the previous refusal or causes the next one, following Save's check order.
    const std::vector<Step> steps{
        {[&] { model.Times().EndDate = "2026/12/13"; }, "Please choose a Broadcast. Object.", "不能沒有廣播對象"},
        {[&] { model.TakeChosenTargets(TargetType::Group, "01", "Lobby"); },
         "The period's start date is over end date.Please retry again.", "有效期間的起始日不能大於結束日"},
        {[&] { model.Times().EndDate = "2026/12/14"; }, "Please enter a Identity Contents.", "不能沒有播放音"},
        {[&] { model.Editor().Source = PlaySource::Microphone; }, "Please pick up a Microphone source.",
         "不能沒有選擇音效裝置音源"},
    };
    const auto expectCheck = [&](const char* english, const char* chinese) {
        ExpectCheck(0, english);
        ExpectCheck(1, chinese);
    };
    for (const Step& step : steps) {
        step.change();
        expectCheck(step.english, step.chinese);
    }
    model.Editor().MicrophoneSource = "default";
    // A day the poller could never match is refused.
    for (const char* day : {"", "x", "0", "32", "1a", "-1", "005"}) {
        SCOPED_TRACE(day);
        model.Times().RunDay = day;
        expectCheck("Please enter the Day of Month as 1 to 31.", "每月日期請輸入 1 到 31");
    }
    model.Times().RunDay = "31";
    model.Times().Time = "25:00:00";
    expectCheck("Please enter the Enable Time's time as hh:nn:ss.", "預定時間的時間請以 hh:nn:ss 輸入");
    // None of the refused saves wrote a row.
    EXPECT_TRUE(db.database.Query("SELECT LogID FROM PlanMonthy").empty());
}

TEST_F(PlanMonthyModelTest, APeriodDateThatIsNoDateIsNamedBeforeTheOrderOfTheDates)
{
    ExpectPeriodDatesCheckedBeforeTheirOrder(
        model.Times(), Refusal{"The period's start date is over end date.Please retry again.", "有效期間的起始日不能大於結束日"});
}

// What the masked fields hand over when typing stopped half way or made no
// date or time is refused and kept; its valid neighbour is stored as typed.
TEST_F(PlanMonthyModelTest, AHalfTypedOrImpossibleDateOrTimeIsRefusedAndKeptToMend)
{
    struct Case {
        std::string PlanMonthyTimes::*field;
        std::string refused;
        Refusal refusal;
        std::string mended;
        const char* columnFrom;
    };
    // April has 30 days, so 2027/04/31 is refused while 2027/04/30 is stored, and "2026/12/" stops
    // half way through the day.
    const Case cases[] = {
        {&PlanMonthyTimes::StartDate, "2026/12/", kBadPeriodDates, "2026/12/01", "StartDate FROM PlanMonthy"},
        {&PlanMonthyTimes::EndDate, "2027/04/31", kBadPeriodDates, "2027/04/30", "EndDate FROM PlanMonthy"},
        {&PlanMonthyTimes::Time, "25:00:00", kBadTime, "00:00:00", "PlanDateTime FROM PlanMonthy"},
        {&PlanMonthyTimes::Time, "12::", kBadTime, "12:00:00", "PlanDateTime FROM PlanMonthy"},
    };
    for (const Case& c : cases)
        ExpectRefusedThenStored(model.Times().*c.field, c.refused, c.refusal, c.mended, c.columnFrom);
}

TEST_F(PlanMonthyModelTest, TheDayIsStoredInTwoDigitsAndModifyLogs)
{
    NewForLobby();
    model.Times() = {"2026/12/01", "2027/12/01", "5", "06:30:00"};
    EXPECT_EQ(LastResult(model.Save(0)), "Successfully created. ");
    const auto stored = [&] {
        return db.database.Query("SELECT RunDay,StartDate,EndDate,PlanDateTime,UseState FROM PlanMonthy")[0];
    };
    // The day typed as "5" is stored as "05".
    EXPECT_EQ(stored().Text(0), "05");
    EXPECT_EQ(stored().Text(1), "2026/12/01");
    EXPECT_EQ(stored().Text(2), "2027/12/01");
    EXPECT_EQ(stored().Text(3), "06:30:00");
    EXPECT_EQ(stored().Text(4), "true");
    const ScheduleRow& row = model.Rows()[0];
    EXPECT_EQ(model.CellText(row, 1, 0), "2026/12/01~2027/12/01");
    EXPECT_EQ(model.CellText(row, 2, 0), "05");
    EXPECT_EQ(model.CellText(row, 3, 0), "06:30:00");
    EXPECT_EQ(model.CellText(row, 4, 1), "群組");
    EXPECT_EQ(model.Columns().size(), 21u);

    model.Modify();
    model.Times().RunDay = "31";
    // Language 1 gives the Chinese result, and a monthly modify, unlike a daily one, writes one
    // log line.
    EXPECT_EQ(LastResult(model.Save(1)), "修改成功 ");
    EXPECT_EQ(stored().Text(0), "31");
    EXPECT_EQ(services.logLines, std::vector<std::string>{"修改月排程."});
}

TEST_F(PlanMonthyModelTest, StopCutsOnlyMonthlySessionsOfTheRow)
{
    NewForLobby();
    model.Save(0);
    const int logID = FirstLogID();
    // Kind 2 is monthly here, so sessions 0 and 3 with the row's log ID are cut and session 1, of
    // kind 0, is kept.
    services.running = {{0, 2, logID}, {1, 0, logID}, {3, 2, logID}};
    model.Stop();
    EXPECT_EQ(services.disconnected, (std::vector<int>{0, 3}));
}

} // namespace
} // namespace zelmora
