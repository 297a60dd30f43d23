#include "schedule/PlanConflicts.h"

#include "console/pages/PageTestDatabase.h"
#include "support/LocalTime.h"

#include <gtest/gtest.h>

namespace zelmora {
namespace {

using test::LocalTime;

// The schedule tables of a real "Config.a"; "now" is 2026/12/14 10:00:00.
class PlanConflictsTest : public ::testing::Test {
protected:
    void AddDay(const std::string& ids, const std::string& time, int type = 0, const char* useState = "true",
                const char* monday = "true", const char* tuesday = "true")
    {
        db.database.Execute("INSERT INTO PlanDay (PlanName,StartDate,EndDate,PlanTime,TargetType,TargetID,UseState,"
                            "OnMonday,OnTuesday,OnWednesday,OnThursday,OnFriday,OnSaturday,OnSunday) "
                            "VALUES ('w','2026/01/01','2026/12/31',?,?,?,?,?,?,'false','false','false','false','false')",
                            {time, type, ids, useState, monday, tuesday});
    }
    int AddTimed(const std::string& table, const std::string& ids, const std::string& planDateTime, int type = 0)
    {
        db.database.Execute("INSERT INTO " + table + " (PlanName,PlanDateTime,TargetType,TargetID,UseState) "
                            "VALUES ('t',?,?,?,'true')",
                            {planDateTime, type, ids});
        return db.database.Query("SELECT max(LogID) FROM " + table)[0].Integer(0);
    }

    test::PageTestDatabase db;
    PlanConflicts conflicts{db.database, [] { return LocalTime(2026, 12, 14, 10, 0, 0); }};
};

TEST_F(PlanConflictsTest, AnIdMatchesWholeElementsOfStoredListsOnly)
{
    struct Case {
        const char* stored;
        bool matches;
    };
    for (const Case& c : {Case{"02", true}, Case{"02,05", true}, Case{"01,02,05", true}, Case{"01,02", true},
                          Case{"002", false}, Case{"12", false}, Case{"10,11", false}, Case{"", false}}) {
        db.database.Execute("DELETE FROM PlanToday");
        AddTimed("PlanToday", c.stored, "08:00:00");
        EXPECT_EQ(conflicts.FindPlanTodayConflicts("08:00:00", {"02", {{"02", "Hall"}}, 0, -1}), c.matches ? "Hall" : "")
            << c.stored;
    }
}

TEST_F(PlanConflictsTest, TypeTimeStateAndTheLeftOutRowDecide)
{
    AddDay("01", "08:00:00", 1);                     // stations, not groups
    AddDay("01", "08:00:00", 0, "false");            // disabled
    AddDay("01", "08:00:01");                        // another time
    EXPECT_EQ(conflicts.FindPlanDayConflicts("08:00:00", {"01", {{"01", "Lobby"}}, 0, -1}), "");

    const int own = AddTimed("PlanMonthy", "01", "08:00:00");
    EXPECT_EQ(conflicts.FindPlanMonthyConflicts("08:00:00", {"01", {{"01", "Lobby"}}, 0, -1}), "Lobby");
    EXPECT_EQ(conflicts.FindPlanMonthyConflicts("08:00:00", {"01", {{"01", "Lobby"}}, 0, own}), "");
}

// Each colliding ID is named by its own name, in the order of the ID list; a name may hold a comma.
TEST_F(PlanConflictsTest, NamesFollowTheIdOrderAndAnIdWithoutNameStandsForItself)
{
    AddTimed("PlanToday", "03,01,02", "08:00:00");
    const std::map<std::string, std::string> names{{"01", "Lobby, East"}, {"02", ""}, {"03", "Hall A"}};
    EXPECT_EQ(conflicts.FindPlanTodayConflicts("08:00:00", {"02,03,04,01", names, 0, -1}), "02,Hall A,Lobby, East");
    EXPECT_EQ(conflicts.FindPlanTodayConflicts("08:00:00", {"03", {}, 0, -1}), "03");
    EXPECT_EQ(conflicts.FindPlanTodayConflicts("08:00:00", {"", names, 0, -1}), "");
}

TEST_F(PlanConflictsTest, SpecificDateRowsCountOnlyWhenNotPast)
{
    AddTimed("PlanOne", "01", "2026/12/14 09:00:00"); // past
    AddTimed("PlanOne", "02", "2026/12/15 08:00:00");
    EXPECT_EQ(conflicts.FindPlanOneConflicts("09:00:00", {"01", {{"01", "A"}}, 0, -1}), "");
    // A time alone matches any future date; a date and time only itself.
    EXPECT_EQ(conflicts.FindPlanOneConflicts("08:00:00", {"02", {{"02", "B"}}, 0, -1}), "B");
    EXPECT_EQ(conflicts.FindPlanOneConflicts("2026/12/15 08:00:00", {"02", {{"02", "B"}}, 0, -1}), "B");
    EXPECT_EQ(conflicts.FindPlanOneConflicts("2026/12/16 08:00:00", {"02", {{"02", "B"}}, 0, -1}), "");
    // A pattern character in the time text is matched as itself.
    EXPECT_EQ(conflicts.FindPlanOneConflicts("%", {"02", {{"02", "B"}}, 0, -1}), "");
}

TEST_F(PlanConflictsTest, WeekdayLookUpComparesTheTickedDaysOnly)
{
    AddDay("01", "08:00:00", 0, "true", "false", "true"); // Tuesday only
    const std::array<bool, 7> monday{true, false, false, false, false, false, false};
    const std::array<bool, 7> tuesday{false, true, false, false, false, false, false};
    const std::array<bool, 7> none{};
    EXPECT_EQ(conflicts.FindPlanDayWeekdayConflicts("08:00:00", monday, {"01", {{"01", "A"}}, 0, -1}), "");
    EXPECT_EQ(conflicts.FindPlanDayWeekdayConflicts("08:00:00", tuesday, {"01", {{"01", "A"}}, 0, -1}), "A");
    EXPECT_EQ(conflicts.FindPlanDayWeekdayConflicts("08:00:00", none, {"01", {{"01", "A"}}, 0, -1}), "A");
}

TEST_F(PlanConflictsTest, AnInjectionShapedIdMatchesNothingAndChangesNothing)
{
    AddTimed("PlanToday", "01", "08:00:00");
    for (const char* id : {"%", "_1", "01' OR '1'='1", "01'); DELETE FROM PlanToday; --"})
        EXPECT_EQ(conflicts.FindPlanTodayConflicts("08:00:00", {id, {{id, "X"}}, 0, -1}), "") << id;
    EXPECT_EQ(db.database.Query("SELECT count(*) FROM PlanToday")[0].Integer(0), 1);
}

TEST_F(PlanConflictsTest, AFileThatDoesNotOpenReportsNoConflict)
{
    ConfigDatabase missing(db.folder.File("missing.a"));
    const PlanConflicts lookUps(missing);
    EXPECT_EQ(lookUps.FindPlanTodayConflicts("08:00:00", {"01", {{"01", "A"}}, 0, -1}), "");
}

TEST(PlanConflictTips, JoinTheAnswersInTableOrderInBothLanguages)
{
    // Lobby and Hall A chosen; Lobby booked weekly, both booked today.
    const std::array<std::string, 4> answers{"Lobby", "", "", "Lobby,Hall A"};
    EXPECT_EQ(PlanConflicts::Tips(answers, 0),
              "Tips: Lobby Scheduling Conflict In Weeky Schedule,Lobby,Hall A Scheduling Conflict In Today Schedule");
    EXPECT_EQ(PlanConflicts::Tips(answers, 1), "提示: Lobby 在周排程有衝突,Lobby,Hall A 在每日排程有衝突");
    EXPECT_EQ(PlanConflicts::Tips({"", "m", "o", ""}, 0),
              "Tips: m Scheduling Conflict In Monthy Schedule,o Scheduling Conflict In Fixed Date Schedule");
    EXPECT_EQ(PlanConflicts::Tips({}, 0), "");
}

} // namespace
} // namespace zelmora
