/*
 * Tests the daily (weekday) schedule model through the shared schedule fixture. New fills the
 * period with today's date, fills a fixed time, and ticks every weekday. Save runs its checks in a
 * fixed order and reports only the first failure, in either language. It then inserts or updates a
 * PlanDay row, and the grid shows it. Stop disconnects only running sessions of the weekly kind
 * that carry the row's log ID.
 */
#include "console/pages/PlanDayModel.h"

#include "console/pages/ScheduleModelFixture.h"

#include <gtest/gtest.h>

#include <functional>

namespace zelmora {
namespace {

using PlanDayModelTest = test::ScheduleModelFixture<PlanDayModel>;

TEST_F(PlanDayModelTest, SaveChecksRunInOrder)
{
    model.New();
    EXPECT_EQ(model.Times().StartDate, "2026/12/14");
    EXPECT_EQ(model.Times().EndDate, "2026/12/14");
    EXPECT_EQ(model.Times().Time, "09:30:15");
    for (const bool ticked : model.Times().Weekdays)
        EXPECT_TRUE(ticked);

    struct Step {
        std::function<void()> change;
        const char* english;
        const char* chinese;
    };
    // Each step clears the previous refusal or causes the next one, so the list order is Save's
    // check order. For example, the start date after the end date is only reported once a target
    // exists.
    const std::vector<Step> steps{
        {[&] { model.Times().StartDate = "2026/12/15"; }, "Please choose a Broadcast. Object.", "不能沒有廣播對象"},
        // The period comes before the sound files.
        {[&] { model.TakeChosenTargets(TargetType::Group, "01", "Lobby"); },
         "The period's start date is over end date.Please try again.", "有效期間的起始日不能大於結束日"},
        {[&] { model.Times().StartDate = "2026/12/14"; }, "Please enter a Identity Contents.", "不能沒有播放音"},
        {[&] { model.Editor().Source = PlaySource::Microphone; }, "Please pick up a Microphone source.",
         "不能沒有選擇音效裝置音源"},
        {[&] {
             model.Editor().MicrophoneSource = "default";
             model.Times().StartDate = "";
             model.Times().EndDate = "";
         },
         "Please enter the Period's dates as yyyy/mm/dd.", "有效期間的日期請以 yyyy/mm/dd 輸入"},
        {[&] {
             model.Times().StartDate = "2026/12/14";
             model.Times().EndDate = "2027/12/14";
             model.Times().Time = "8:00";
         },
         "Please enter the Enable Time's time as hh:nn:ss.", "預定時間的時間請以 hh:nn:ss 輸入"},
        // A schedule without a weekday would never run.
        {[&] {
             model.Times().Time = "08:00:00";
             model.Times().Weekdays.fill(false);
         },
         "Please tick at least one weekday.", "請至少勾選一個星期"},
    };
    // Every check is tried in English (0) and Chinese (1).
    for (const Step& step : steps) {
        step.change();
        ExpectCheck(0, step.english);
        ExpectCheck(1, step.chinese);
    }
    // The weekday array runs Monday first, so index 6 ticks Sunday and lets the save go through.
    model.Times().Weekdays[6] = true;
    EXPECT_EQ(LastResult(model.Save(0)), "Successfully created. ");
}

TEST_F(PlanDayModelTest, APeriodDateThatIsNoDateIsNamedBeforeTheOrderOfTheDates)
{
    ExpectPeriodDatesCheckedBeforeTheirOrder(
        model.Times(), Refusal{"The period's start date is over end date.Please try again.", "有效期間的起始日不能大於結束日"});
}

// What the masked fields hand over when typing stopped half way or made no
// date or time is refused and kept; its valid neighbour is stored as typed.
TEST_F(PlanDayModelTest, AHalfTypedOrImpossibleDateOrTimeIsRefusedAndKeptToMend)
{
    struct Case {
        std::string PlanDayTimes::*field;
        std::string refused;
        Refusal refusal;
        std::string mended;
        const char* columnFrom;
    };
    const Case cases[] = {
        {&PlanDayTimes::StartDate, "2020//", kBadPeriodDates, "2020/01/01", "StartDate FROM PlanDay"},
        {&PlanDayTimes::EndDate, "2027/02/29", kBadPeriodDates, "2028/02/29", "EndDate FROM PlanDay"},
        {&PlanDayTimes::Time, "24:00:00", kBadTime, "23:59:59", "PlanTime FROM PlanDay"},
        {&PlanDayTimes::Time, "2::", kBadTime, "20:00:00", "PlanTime FROM PlanDay"},
    };
    // Each case puts one bad text in a field and expects the refusal, then checks that the mended
    // value is stored as typed in the named column. For example, 2027 has no 29 February but 2028
    // does.
    for (const Case& c : cases)
        ExpectRefusedThenStored(model.Times().*c.field, c.refused, c.refusal, c.mended, c.columnFrom);
}

TEST_F(PlanDayModelTest, TheInsertStoresEachFieldInItsNamedColumnAndTheGridShowsIt)
{
    NewForLobby();
    model.Times() = {"2026/12/01", "2027/01/31", "07:45:00", {true, false, true, false, false, false, true}};
    model.Editor().PlanName = "Morning";
    model.Editor().NoteText = "note";
    model.Editor().Volume = 40;
    model.Editor().DefaultVolume = false;
    const auto wave = [](const char* name) { return test::WriteTempFile(name, test::PcmWave({1, 2, 3})); };
    model.Editor().PlanMusic2 = wave("two.wav");
    model.Editor().PlanMusic3 = wave("three.wav");
    model.Editor().EndMusic = wave("end.wav");
    model.Editor().PromptMusic = wave("prompt.wav");
    EXPECT_EQ(LastResult(model.Save(0)), "Successfully created. ");
    // Creating a daily schedule writes no log line.
    EXPECT_TRUE(services.logLines.empty());

    const DatabaseRows rows = db.database.Query(
        "SELECT PlanName,StartDate,EndDate,PlanTime,TargetType,TargetID,UseState,PromptMusic,PlanMusic,EndMusic,"
        "OnSaturday,OnSunday,NoteText,Volume,DefaultVolume,DelayPlayTime,RepeatTime,PlaySource,MicrophoneSource,"
        "PlayMicrophoneTime,OnMonday,OnTuesday,OnWednesday,OnThursday,OnFriday,PlanMusic2,PlanMusic3,RunDateTime "
        "FROM PlanDay");
    ASSERT_EQ(rows.size(), 1u);
    // The editor fields left unset keep their defaults here, and the target type of a group is
    // stored as 0.
    const std::vector<std::string> expected{
        "Morning", "2026/12/01", "2027/01/31", "07:45:00", "0",     "01",    "true",  wave("prompt.wav"),
        bell, wave("end.wav"), "false", "true", "note", "40", "false", "0", "0", "0", "",
        "30", "true", "false", "true", "false", "false", wave("two.wav"), wave("three.wav")};
    for (size_t column = 0; column < expected.size(); ++column)
        EXPECT_EQ(rows[0].Text(column), expected[column]) << "column " << column;
    // RunDateTime, column 27, stays null after a create.
    EXPECT_TRUE(rows[0].IsNull(27));

    const ScheduleRow& row = model.Rows()[0];
    // Columns 3 to 9 follow the weekday ticks Monday first, and column 10 names the target type.
    const std::vector<std::string> cells{"Morning", "2026/12/01~2027/01/31", "07:45:00", "Yes", "No", "Yes",
                                         "No", "No", "No", "Yes", "Group", "Lobby"};
    for (size_t column = 0; column < cells.size(); ++column)
        EXPECT_EQ(model.CellText(row, static_cast<int>(column), 0), cells[column]) << "column " << column;
    EXPECT_EQ(model.CellText(row, 3, 1), "啟用");
    EXPECT_EQ(model.Columns().size(), 27u);
    EXPECT_EQ(model.CellText(row, 24, 0), "Yes");
    // The weekdays say "No", the two volume and enable columns "NO".
    EXPECT_EQ(model.CellText(row, 22, 0), "NO");
    EXPECT_EQ(model.CellText(row, 22, 1), "不啟用");
    EXPECT_EQ(model.Times().Weekdays, (std::array<bool, 7>{true, false, true, false, false, false, true}));

    // Modify writes every column again and no log line.
    model.Modify();
    model.Times().Weekdays = {false, true, false, false, false, false, false};
    model.Editor().UseState = false;
    EXPECT_EQ(LastResult(model.Save(0)), "Successfully modified. ");
    // Modify rewrites the weekdays, so Tuesday, the second value read here, is now stored true.
    EXPECT_EQ(db.database.Query("SELECT OnMonday,OnTuesday,OnSunday FROM PlanDay")[0].Text(1), "true");
    // Column 24 follows UseState, which was switched off before this save.
    EXPECT_EQ(model.CellText(model.Rows()[0], 24, 0), "NO");
    EXPECT_TRUE(services.logLines.empty());
}

TEST_F(PlanDayModelTest, AddingComparesWeekdaysAndModifyingOnlyTheTime)
{
    db.database.Execute("INSERT INTO PlanDay (PlanName,PlanTime,TargetType,TargetID,UseState,OnMonday,OnTuesday,"
                        "OnWednesday,OnThursday,OnFriday,OnSaturday,OnSunday) VALUES ('tue','08:00:00',0,'01','true',"
                        "'false','true','false','false','false','false','false')");
    NewForLobby();
    model.Times() = {"2026/12/14", "2026/12/31", "08:00:00", {true, false, false, false, false, false, false}};
    // Added as Monday only, the row shares no weekday with the Tuesday row, so no conflict tip
    // follows.
    EXPECT_EQ(LastResult(model.Save(0)), "Successfully created. ");

    // The Monday row under modification: the Tuesday row collides on time alone; the row never reports itself.
    model.SelectRow(1);
    model.Modify();
    EXPECT_EQ(LastResult(model.Save(0)), "Successfully modified. Tips: Lobby Scheduling Conflict In Weeky Schedule");
}

TEST_F(PlanDayModelTest, StopCutsOnlyWeeklySessionsOfTheRow)
{
    NewForLobby();
    model.Save(0);
    const int logID = FirstLogID();
    // Each entry is a session, a schedule kind and a log ID. Only session 0 is both of kind 1 and
    // this row's log ID, so it alone is cut.
    services.running = {{0, 1, logID}, {1, 0, logID}, {2, 1, logID + 1}};
    model.Stop();
    EXPECT_EQ(services.disconnected, std::vector<int>{0});
}

} // namespace
} // namespace zelmora
