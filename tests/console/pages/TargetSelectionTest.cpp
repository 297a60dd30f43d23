/*
 * Checks the target-selection helpers: Click folds one click at a time into a pair of comma-joined
 * ID and caption lists, SelectAll builds the pair from a whole item list, and IsChosen tests one
 * ID against an ID list. StationQueryTest then runs the station queries against a page test
 * database, giving the online stations at a fixed time and the members of chosen groups.
 */
#include "console/pages/TargetSelection.h"

#include "console/pages/PageTestDatabase.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

using namespace zelmora;
using namespace zelmora::test;

namespace {

// Two items share a caption but not an ID, to show that removal follows the clicked item and not
// its caption.
const TargetItem kA{"1001", "Hall"};
const TargetItem kB{"1002", "Gate"};
const TargetItem kSameName{"1003", "Hall"};

// Each click starts from the lists the previous click produced; no item stands for a click beside
// the icons.
TargetLists Clicks(const std::vector<std::optional<TargetItem>>& clicks, bool single)
{
    TargetLists lists;
    for (const auto& item : clicks)
        lists = TargetSelection::Click(lists, item, single);
    return lists;
}

} // namespace

TEST(TargetSelectionTest, ClickSequences)
{
    struct Case {
        const char* name;
        std::vector<std::optional<TargetItem>> clicks;
        bool single;
        TargetLists expected;
    };
    // Expected lists are the IDs first, then the captions, both joined with commas.
    const Case cases[] = {
        {"multiple: A, B, A leaves B", {kA, kB, kA}, false, {"1002", "Gate"}},
        {"multiple: A, B", {kA, kB}, false, {"1001,1002", "Hall,Gate"}},
        {"single: A then B", {kA, kB}, true, {"1002", "Gate"}},
        {"single: B twice keeps B", {kB, kB}, true, {"1002", "Gate"}},
        {"beside the icons clears", {kA, kB, std::nullopt}, false, {"", ""}},
        {"same names: the second one's own entry goes", {kA, kB, kSameName, kSameName}, false,
         {"1001,1002", "Hall,Gate"}},
        {"same names: the first one's own entry goes", {kA, kB, kSameName, kA}, false, {"1002,1003", "Gate,Hall"}},
        {"group item without an ID adds its caption only", {TargetItem{"01", "North"}, TargetItem{"", "16"}}, false,
         {"01", "North,16"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.expected, Clicks(c.clicks, c.single));
    }
}

TEST(TargetSelectionTest, SelectAllAndMarks)
{
    // Captions keep every item, IDs only the non-empty ones.
    const TargetLists all = TargetSelection::SelectAll({kA, TargetItem{"", "16"}, kB});
    EXPECT_EQ((TargetLists{"1001,1002", "Hall,16,Gate"}), all);
    EXPECT_EQ((TargetLists{}), TargetSelection::SelectAll({}));
    // The ID must match a whole entry: "100" is only the start of "1001".
    EXPECT_TRUE(TargetSelection::IsChosen("1001,1002", "1002"));
    EXPECT_FALSE(TargetSelection::IsChosen("1001,1002", "100"));
    // An empty ID is never chosen, even in an empty list.
    EXPECT_FALSE(TargetSelection::IsChosen("", ""));
}

class StationQueryTest : public ::testing::Test {
protected:
    // A station is online only with its state set and an end time at or after the query time.
    void AddOnline(const std::string& customerNO, const std::string& name, const std::string& until)
    {
        db.AddStation(customerNO, name);
        db.database.Execute("UPDATE DeviceLists SET ETime=?, UseState='true' WHERE CustomerNO=?", {until, customerNO});
    }
    void Member(const std::string& group, const std::string& customerNO)
    {
        db.AddMember(group, customerNO);
        // Updates every group row, so all groups are enabled.
        db.database.Execute("UPDATE DeviceGroup SET UseState='true'");
    }
    std::vector<TargetItem> Read(const std::optional<StationQuery>& query)
    {
        return TargetSelection::ReadStations(db.database, query);
    }

    PageTestDatabase db;
    // Every query is given this time as the present.
    const std::string now = "2026/12/14 10:00:00";
};

TEST_F(StationQueryTest, OnlineStationsByTimeWithNamesOrNumbers)
{
    AddOnline("1001", "Hall", "2026/12/14 10:00:05");
    // A station with no name shows its number as its caption.
    AddOnline("1002", "", "2026/12/14 10:00:05");
    // This end time is one second before the present, so the station is left out.
    AddOnline("1003", "Gone", "2026/12/14 09:59:59");
    EXPECT_EQ((std::vector<TargetItem>{{"1001", "Hall"}, {"1002", "1002"}}), Read(TargetSelection::OnlineStations(now)));
}

TEST_F(StationQueryTest, GroupStationsBindEachGroupAndListAMemberOnce)
{
    AddOnline("1001", "Hall", "2026/12/14 11:00:00");
    AddOnline("1002", "Gate", "2026/12/14 11:00:00");
    AddOnline("1004", "Yard", "2026/12/14 11:00:00");
    Member("01", "1001");
    Member("02", "1001");
    Member("02", "1002");
    Member("03", "1004");

    // Station 1001 is in both chosen groups, and 1004 only in group 03.
    const auto query = TargetSelection::GroupStations("01,02", now);
    ASSERT_TRUE(query);
    // The group IDs are bound values: two groups give three values, and none of them is in the SQL
    // text.
    EXPECT_EQ(3u, query->values.size());
    // 1001 is listed once, and 1004 is not listed.
    EXPECT_EQ((std::vector<TargetItem>{{"1001", "Hall"}, {"1002", "Gate"}}), Read(query));
    EXPECT_TRUE(Read(TargetSelection::GroupStations("", now)).empty());
    // A group ID is a value, never SQL text.
    EXPECT_TRUE(Read(TargetSelection::GroupStations("01') OR ('1'='1", now)).empty());
}

TEST_F(StationQueryTest, UnreadableDatabaseGivesNoStation)
{
    AddOnline("1001", "Hall", "2026/12/14 11:00:00");
    // A query that fails to run gives an empty list, not an error.
    EXPECT_TRUE(Read(StationQuery{"select CustomerNO FROM NoSuchTable", {}}).empty());
}
