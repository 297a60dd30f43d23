#include "console/pages/PlanSummaryModel.h"

#include "console/pages/FakeScheduleServices.h"
#include "console/pages/PageTestDatabase.h"
#include "schedule/PlanCodes.h"
#include "session/BroadcastKind.h"
#include "support/LocalTime.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <map>

namespace zelmora {
namespace {

using Fields = std::map<std::string, std::string>;

// The overview over a real "Config.a" at Monday 2026/12/14 09:30:15; group
// 01 is "Lobby", group 02 has an empty name, station 20001 is "Gate".
class PlanSummaryModelTest : public ::testing::Test {
protected:
    PlanSummaryModelTest()
    {
        services.now = test::LocalTime(2026, 12, 14, 9, 30, 15);
        db.database.Execute("UPDATE GroupInfo SET Name='Lobby' WHERE GroupID='01'");
        db.database.Execute("UPDATE GroupInfo SET Name='' WHERE GroupID='02'");
        db.AddStation("20001", "Gate");
    }

    // A schedule of `table` for group 01 with one sound file, enabled; `fields` add or override columns.
    int Add(const std::string& table, const std::string& name, Fields fields)
    {
        Fields all{{"PlanName", name}, {"TargetType", "0"}, {"TargetID", "01"}, {"PlaySource", "0"},
                   {"PlanMusic", "bell.wav"}};
        if (table != "PlanNow") // run-now schedules have no UseState
            all["UseState"] = "true";
        for (const auto& [column, value] : fields)
            all[column] = value;
        std::string columns, marks;
        std::vector<SqlValue> values;
        for (const auto& [column, value] : all) {
            columns += (columns.empty() ? "" : ",") + column;
            marks += marks.empty() ? "?" : ",?";
            values.emplace_back(value);
        }
        db.database.Execute("INSERT INTO " + table + " (" + columns + ") VALUES (" + marks + ")", values);
        return db.database.Query("SELECT max(LogID) FROM " + table)[0].Integer(0);
    }
    std::vector<std::string> Names(const PageMessages& expected = {})
    {
        const PageMessages messages = model.Refresh(0);
        EXPECT_EQ(messages.size(), expected.size());
        std::vector<std::string> names;
        for (const PlanSummaryModel::Row& row : model.Rows())
            names.push_back(row[0]);
        return names;
    }

    test::PageTestDatabase db;
    test::FakeScheduleServices services{db.database};
    PlanSummaryModel model{services};
};

TEST_F(PlanSummaryModelTest, UpcomingConditionsOfEachKindAgainstOneClockRead)
{
    // Weekly: neither the start date nor the weekdays limit it; on its end date the time must lie after now.
    Add("PlanDay", "day-ends-tomorrow", {{"StartDate", "2027/06/01"}, {"EndDate", "2026/12/15"}, {"PlanTime", "08:00:00"}});
    Add("PlanDay", "day-later-today", {{"EndDate", "2026/12/14"}, {"PlanTime", "09:30:16"}});
    Add("PlanDay", "day-now", {{"EndDate", "2026/12/14"}, {"PlanTime", "09:30:15"}});
    Add("PlanDay", "day-ended", {{"EndDate", "2026/12/13"}, {"PlanTime", "23:00:00"}});
    Add("PlanDay", "day-disabled", {{"EndDate", "2027/12/31"}, {"UseState", "false"}});
    // Monthly: listed while its next run falls on or before its end date.
    Add("PlanMonthy", "month-next-year", {{"EndDate", "2027/12/31"}, {"RunDay", "05"}, {"PlanDateTime", "08:00:00"}});
    Add("PlanMonthy", "month-ends-before-next-run",
        {{"EndDate", "2027/01/03"}, {"RunDay", "05"}, {"PlanDateTime", "08:00:00"}});
    Add("PlanMonthy", "month-later-this-month",
        {{"EndDate", "2026/12/31"}, {"RunDay", "20"}, {"PlanDateTime", "08:00:00"}});
    Add("PlanMonthy", "month-ends-before-its-day",
        {{"EndDate", "2026/12/18"}, {"RunDay", "20"}, {"PlanDateTime", "08:00:00"}});
    Add("PlanMonthy", "month-today-now", {{"EndDate", "2026/12/14"}, {"RunDay", "14"}, {"PlanDateTime", "09:30:15"}});
    Add("PlanMonthy", "month-today-past", {{"EndDate", "2026/12/31"}, {"RunDay", "14"}, {"PlanDateTime", "09:30:14"}});
    Add("PlanMonthy", "month-day-past", {{"EndDate", "2026/12/31"}, {"RunDay", "10"}, {"PlanDateTime", "08:00:00"}});
    // Specific date: strictly after now.
    Add("PlanOne", "one-next-second", {{"PlanDateTime", "2026/12/14 09:30:16"}});
    Add("PlanOne", "one-now", {{"PlanDateTime", "2026/12/14 09:30:15"}});
    // Today: today's, now or later, not stamped as run today.
    Add("PlanToday", "today-now", {{"PlanDate", "2026/12/14"}, {"PlanDateTime", "09:30:15"}});
    Add("PlanToday", "today-past", {{"PlanDate", "2026/12/14"}, {"PlanDateTime", "09:30:14"}});
    Add("PlanToday", "today-of-yesterday", {{"PlanDate", "2026/12/13"}, {"PlanDateTime", "10:00:00"}});
    Add("PlanToday", "today-run", {{"PlanDate", "2026/12/14"}, {"PlanDateTime", "10:00:00"},
                                   {"RunDateTime", "2026/12/14 10:00:00"}});
    Add("PlanToday", "today-run-yesterday", {{"PlanDate", "2026/12/14"}, {"PlanDateTime", "10:00:00"},
                                             {"RunDateTime", "2026/12/13 10:00:00"}});
    Add("PlanNow", "run-now", {});

    EXPECT_EQ(Names(), (std::vector<std::string>{"day-ends-tomorrow", "day-later-today", "month-next-year",
                                                 "month-later-this-month", "month-today-now", "one-next-second",
                                                 "today-now", "today-run-yesterday"}));

    // On the last day of the year the next run is in January.
    services.now = test::LocalTime(2026, 12, 31, 12, 0, 0);
    EXPECT_EQ(Names(), std::vector<std::string>{"month-next-year"});
}

TEST_F(PlanSummaryModelTest, CellTextsInBothLanguages)
{
    Add("PlanDay", "weekly", {{"EndDate", "2027/12/31"}, {"PlanTime", "08:00:00"}, {"OnMonday", "true"},
                              {"OnFriday", "true"}, {"OnSunday", "true"}, {"TargetID", "01,99,02"}});
    Add("PlanDay", "no-day", {{"EndDate", "2027/12/31"}, {"PlanTime", "08:00:00"}, {"PlanMusic", ""},
                              {"PlanMusic2", "two.wav"}, {"PlanMusic3", "three.wav"}});
    Add("PlanMonthy", "monthly", {{"EndDate", "2027/12/31"}, {"RunDay", "05"}, {"PlanDateTime", "07:00:00"},
                                  {"PlaySource", "1"}, {"MicrophoneSource", "default"}});
    Add("PlanOne", "dated", {{"PlanDateTime", "2026/12/20 06:45:00"}, {"TargetType", "1"}, {"TargetID", "20001,20009"}});
    Add("PlanToday", "today", {{"PlanDate", "2026/12/14"}, {"PlanDateTime", "18:00:00"},
                               {"PlanMusic2", "two.wav"}});

    using Row = PlanSummaryModel::Row;
    const std::vector<Row> english{
        {"weekly", "On Mondays,Fridays,Sundays", "08:00:00", "Lobby,99,02", "Identity Contents:bell.wav"},
        {"no-day", "", "08:00:00", "Lobby", "Identity Contents:two.wav,three.wav"},
        {"monthly", "The 05th of each month.", "07:00:00", "Lobby", "Microphone:default"},
        {"dated", "Fixed Date,2026/12/20", "06:45:00", "Gate,20009", "Identity Contents:bell.wav"},
        {"today", "Today", "18:00:00", "Lobby", "Identity Contents:bell.wav,two.wav"},
    };
    EXPECT_TRUE(model.Refresh(0).empty());
    EXPECT_EQ(model.Rows(), english);

    const std::vector<Row> chinese{
        {"weekly", "每周一,周五,周日", "08:00:00", "Lobby,99,02", "音檔:bell.wav"},
        {"no-day", "", "08:00:00", "Lobby", "音檔:two.wav,three.wav"},
        {"monthly", "每月05日", "07:00:00", "Lobby", "音源:default"},
        {"dated", "特定日,2026年12月20日", "06:45:00", "Gate,20009", "音檔:bell.wav"},
        {"today", "當日", "18:00:00", "Lobby", "音檔:bell.wav,two.wav"},
    };
    EXPECT_TRUE(model.Refresh(1).empty());
    EXPECT_EQ(model.Rows(), chinese);

    EXPECT_EQ(PlanSummaryModel::Columns()[2].title.In(0), "scheduled Time");
    EXPECT_EQ(PlanSummaryModel::Columns()[4].width, 320);
}

TEST_F(PlanSummaryModelTest, PlayingSchedulesAreListedOncePerKindWhateverTheirState)
{
    const int weekly = Add("PlanDay", "weekly-playing", {{"EndDate", "2026/01/01"}, {"UseState", "false"}});
    const int dated = Add("PlanOne", "dated-playing", {{"PlanDateTime", "2026/12/14 09:00:00"}});
    Add("PlanOne", "dated-upcoming", {{"PlanDateTime", "2026/12/15 09:00:00"}});
    const int now = Add("PlanNow", "run-now-playing", {});
    services.running = {
        {0, static_cast<int>(PlanKind::Day), weekly, PLAN_GROUPS_BROADCAST},
        {1, static_cast<int>(PlanKind::Day), weekly, PLAN_STATIONS_BROADCAST}, // two sessions, one row
        {2, static_cast<int>(PlanKind::One), dated, PLAN_GROUPS_BROADCAST},
        {3, static_cast<int>(PlanKind::Now), now, PLAN_GROUPS_BROADCAST},
        {4, static_cast<int>(PlanKind::Earthquake), kEarthquakePlanLogID, PLAN_GROUPS_BROADCAST},
        // The weekly LogID under another kind names no weekly row.
        {5, static_cast<int>(PlanKind::Today), weekly, PLAN_GROUPS_BROADCAST},
    };
    EXPECT_EQ(Names(), (std::vector<std::string>{"weekly-playing", "dated-playing", "dated-upcoming"}));

    // A session whose call ended carries no schedule broadcast any more.
    services.running = {{2, static_cast<int>(PlanKind::One), dated, 0}};
    EXPECT_EQ(Names(), (std::vector<std::string>{"dated-upcoming"}));
}

TEST_F(PlanSummaryModelTest, FailuresAreReportedOnceAndTheOtherKindsStillShow)
{
    EXPECT_EQ(Names(), std::vector<std::string>{}); // nothing to show, nothing said

    Add("PlanDay", "weekly", {{"EndDate", "2027/12/31"}});
    Add("PlanToday", "today", {{"PlanDate", "2026/12/14"}, {"PlanDateTime", "18:00:00"}});
    db.database.Execute("DROP TABLE PlanOne");
    db.database.Execute("DROP TABLE GroupInfo");
    const PageMessages messages = model.Refresh(0);
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages[0].kind, PageMessage::Kind::Result);
    EXPECT_EQ(messages[0].text.rfind("get data error: ", 0), 0u) << messages[0].text;
    EXPECT_NE(messages[0].text.find("PlanOne"), std::string::npos) << messages[0].text;
    ASSERT_EQ(model.Rows().size(), 2u);
    EXPECT_EQ(model.Rows()[0][3], "01"); // without the group names the ID shows
    EXPECT_EQ(model.Rows()[1][0], "today");

    std::filesystem::remove(db.database.FilePath());
    const PageMessages gone = model.Refresh(0);
    ASSERT_EQ(gone.size(), 1u);
    EXPECT_EQ(gone[0].text.rfind("Cannot open file error: ", 0), 0u) << gone[0].text;
    EXPECT_TRUE(model.Rows().empty());
}

} // namespace
} // namespace zelmora
