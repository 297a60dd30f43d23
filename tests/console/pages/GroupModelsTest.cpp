/*
 * Tests two group pages against a PageTestDatabase fixture holding the GroupInfo and DeviceGroup
 * tables. The GroupInfoModel tests check four things: names are placed in a sixteen-slot list by
 * two-digit GroupID, SetName refuses empty, blank or over-long names, a refusal or failed write is
 * reported once per typed text, and nothing unaccepted replaces the stored name. The
 * DeviceGroupModel tests seed stations and memberships in SetUp, then call Show, ChooseGroup and
 * Move in that order. They check that the Members and Others lists are rebuilt from the tables and
 * that a move rewrites the chosen group's rows as one unit.
 */
#include "console/pages/DeviceGroupModel.h"
#include "console/pages/GroupInfoModel.h"

#include "console/pages/PageTestDatabase.h"

#include <gtest/gtest.h>

using namespace zelmora;
using zelmora::test::PageTestDatabase;

namespace {

// Collects each entry's Caption in list order, so a whole list can be compared in one EXPECT_EQ;
// an empty list gives an empty vector.
std::vector<std::string> EntryCaptions(const std::vector<StationEntry>& entries)
{
    std::vector<std::string> captions;
    for (const auto& entry : entries)
        captions.push_back(entry.Caption);
    return captions;
}

// Same as EntryCaptions but collects CustomerNO, for checks where the station number matters
// rather than the shown caption.
std::vector<std::string> EntryNumbers(const std::vector<StationEntry>& entries)
{
    std::vector<std::string> numbers;
    for (const auto& entry : entries)
        numbers.push_back(entry.CustomerNO);
    return numbers;
}

using TextList = std::vector<std::string>;

// What a refused name says in English and in Chinese: the refusal, and how to leave the editor.
std::string RefusalText(const std::string& refusal, int language)
{
    // Only language 1 picks the Chinese hint; any other value gives the English one, so every
    // expected refusal is the refusal, a newline, then the Escape hint.
    return refusal + (language == 1 ? "\n按Esc鍵可保留原來儲存的名稱" : "\nPress Escape to keep the stored name.");
}

TEST(GroupInfoModel, NamesArePlacedByGroupID)
{
    // Index i holds GroupID i+1: index 2 is the deleted '03' and must read empty, index 3 is '04',
    // which was re-added after other rows, and '99' lies outside indexes 0..15.
    PageTestDatabase fixture;
    // Stored out of order and with a group missing.
    fixture.database.Execute("DELETE FROM GroupInfo WHERE GroupID IN ('03','04')");
    // Row '04' is inserted after the others, so the model must match rows by GroupID, not by the
    // order they are read.
    fixture.database.Execute("INSERT INTO GroupInfo VALUES ('04','Fourth',''), ('99','stray','')");
    fixture.database.Execute("UPDATE GroupInfo SET Name='' WHERE GroupID='07'");
    GroupInfoModel model(fixture.database);
    // An empty result means the load itself succeeded despite the missing and stray rows.
    EXPECT_TRUE(model.Load().empty());
    // GroupID is static and zero-pads index+1: 0 gives "01", 15 gives "16".
    EXPECT_EQ(GroupInfoModel::GroupID(0), "01");
    EXPECT_EQ(GroupInfoModel::GroupID(15), "16");
    EXPECT_EQ(model.Name(0), "Group 01");
    EXPECT_EQ(model.Name(2), "");
    EXPECT_EQ(model.Name(3), "Fourth");
    // A stored empty name reads back as empty; no default caption is substituted here.
    EXPECT_EQ(model.Name(6), "");
    EXPECT_EQ(model.Name(15), "Group 16");
}

TEST(GroupInfoModel, NameWithQuotesIsStoredForItsGroupOnly)
{
    PageTestDatabase fixture;
    GroupInfoModel model(fixture.database);
    model.Load();
    // Quotes and a percent sign must reach the table unchanged. The fresh model checks the table
    // itself, and indexes 3 and 5 check that only group 05's row was updated.
    EXPECT_TRUE(model.SetName(4, "Hall 'B' 100%", 0).empty());
    EXPECT_EQ(model.Name(4), "Hall 'B' 100%");
    GroupInfoModel reread(fixture.database);
    reread.Load();
    EXPECT_EQ(reread.Name(4), "Hall 'B' 100%");
    EXPECT_EQ(reread.Name(3), "Group 04");
    EXPECT_EQ(reread.Name(5), "Group 06");
}

// Lists and choosers show a group by its name: an empty one or one too long is refused.
TEST(GroupInfoModel, AnEmptyOrTooLongNameIsRefusedAndTheStoredNameStays)
{
    PageTestDatabase fixture;
    GroupInfoModel model(fixture.database);
    model.Load();
    struct Case {
        std::string name;
        int language;
        const char* refusal;
    };
    // Blank spaces count as empty, and 65 characters is one over the 64 limit; each case checks
    // the refusal text in its own language.
    for (const Case& c : {Case{"", 0, "The group name cannot be empty."}, Case{"  ", 1, "群組名稱不能空白"},
                          Case{std::string(65, 'x'), 0, "Group Name may hold at most 64 characters."}}) {
        const PageMessages messages = model.SetName(2, c.name, c.language);
        ASSERT_EQ(messages.size(), 1u);
        EXPECT_EQ(messages[0].text, RefusalText(c.refusal, c.language));
        // After each refusal, index 2 still reads the seeded "Group 03".
        EXPECT_EQ(model.Name(2), "Group 03");
    }
    // 64 copies of one three-byte UTF-8 character make 192 bytes but 64 characters, so the
    // accepted name shows that the limit counts characters, not bytes.
    std::string chinese;
    for (int count = 0; count < 64; ++count)
        chinese += "廳";
    EXPECT_TRUE(model.SetName(2, chinese, 1).empty());
    GroupInfoModel reread(fixture.database);
    reread.Load();
    EXPECT_EQ(reread.Name(2), chinese);
}

TEST(GroupInfoModel, FailedWriteKeepsTheStoredName)
{
    PageTestDatabase fixture;
    GroupInfoModel model(fixture.database);
    model.Load();
    // RefuseUpdate makes every update of GroupInfo fail; the database's error text "refused" is
    // shown after the "write data error: " prefix, plus the Escape hint.
    fixture.RefuseUpdate("GroupInfo");
    const PageMessages messages = model.SetName(0, "New", 0);
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages[0].text, RefusalText("write data error: refused", 0));
    EXPECT_EQ(model.Name(0), "Group 01");

    // A group whose row is missing cannot be named: nothing was stored.
    fixture.database.Execute("DROP TRIGGER refuse_update_GroupInfo");
    fixture.database.Execute("DELETE FROM GroupInfo WHERE GroupID='02'");
    // Reloading makes index 1 read the deleted row as empty; an update that then matches no row is
    // reported as a failure, here in language 1.
    model.Load();
    const PageMessages missing = model.SetName(1, "Second", 1);
    ASSERT_EQ(missing.size(), 1u);
    EXPECT_EQ(missing[0].text, RefusalText("write data error: 群組不存在", 1));
    EXPECT_EQ(model.Name(1), "");
}

// The page ends the edit of a refused name again at every click outside its
// editor: a refusal is said once per typed text, and a write is still tried
// each time, so the text is stored once the database takes it.
TEST(GroupInfoModel, ARefusalIsSaidOncePerTypedText)
{
    PageTestDatabase fixture;
    GroupInfoModel model(fixture.database);
    model.Load();
    const std::string tooLong(65, 'x');
    struct Step {
        int index;
        std::string name;
        const char* said; // "" when nothing is said
    };
    // Trace: the first "" on index 2 is said, and its two repeats are silent. tooLong is new text,
    // so it is said once, then silent. "" again differs from the last refused text, so it is said.
    // Index 5 with "" is said, since the remembered refusal belongs to index 2. "Hall" is
    // accepted. The next "" on 5 is said again.
    for (const Step& step : {Step{2, "", "The group name cannot be empty."}, Step{2, "", ""}, Step{2, "", ""},
                             Step{2, tooLong, "Group Name may hold at most 64 characters."}, Step{2, tooLong, ""},
                             Step{2, "", "The group name cannot be empty."}, Step{5, "", "The group name cannot be empty."},
                             Step{5, "Hall", ""}, Step{5, "", "The group name cannot be empty."}}) {
        const PageMessages messages = model.SetName(step.index, step.name, 0);
        // An empty `said` means silence is expected; index and name length are streamed into any
        // failure output so the failing step can be told apart.
        if (*step.said == '\0') {
            EXPECT_TRUE(messages.empty()) << step.index << " " << step.name.size();
        } else {
            ASSERT_EQ(messages.size(), 1u) << step.index << " " << step.name.size();
            EXPECT_EQ(messages[0].text, RefusalText(step.said, 0));
        }
    }
    // No refused text is ever stored: index 2 keeps its seed, and index 5 keeps "Hall" despite the
    // later refusal.
    EXPECT_EQ(model.Name(2), "Group 03");
    EXPECT_EQ(model.Name(5), "Hall");

    // Escape, or the page shown again, forgets the refusal: the same text is refused aloud.
    ASSERT_EQ(model.SetName(2, " ", 1).size(), 1u);
    EXPECT_TRUE(model.SetName(2, " ", 1).empty());
    model.ForgetRefusal();
    const PageMessages again = model.SetName(2, " ", 1);
    ASSERT_EQ(again.size(), 1u);
    // A renewed refusal is a Kind::Check message in the caller's language.
    EXPECT_EQ(again[0].kind, PageMessage::Kind::Check);
    EXPECT_EQ(again[0].text, RefusalText("群組名稱不能空白", 1));
    // Load also clears the remembered refusal, so the same blank text is refused aloud once more.
    model.Load();
    EXPECT_EQ(model.SetName(2, " ", 1).size(), 1u);

    // A failed write is said once too, and the same text is stored once the database takes it.
    fixture.RefuseUpdate("GroupInfo");
    // The failed write is said once; the silent repeat still tries the write, so after the trigger
    // is dropped the same text is stored without any message.
    ASSERT_EQ(model.SetName(0, "Lobby", 0).size(), 1u);
    EXPECT_TRUE(model.SetName(0, "Lobby", 0).empty());
    EXPECT_EQ(model.Name(0), "Group 01");
    fixture.database.Execute("DROP TRIGGER refuse_update_GroupInfo");
    EXPECT_TRUE(model.SetName(0, "Lobby", 0).empty());
    EXPECT_EQ(model.Name(0), "Lobby");
    // Read straight from the table, so the check does not depend on the model's cached name.
    EXPECT_EQ(fixture.database.Query("SELECT Name FROM GroupInfo WHERE GroupID='01'").at(0).Text(0), "Lobby");
}

// Seeds five stations, with 20002 having an empty name. Group 01 gets 20001, 20002 and 29999,
// which has no station row; group 02 gets 20001. Group 07's name is blanked. Show runs last so the
// model starts from this data.
class DeviceGroupModelTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        fixture.AddStation("20001", "Hall");
        fixture.AddStation("20002", "");
        fixture.AddStation("20003", "Gate");
        fixture.AddStation("20004", "Yard");
        fixture.AddStation("20005", "Roof");
        fixture.AddMember("01", "20001");
        fixture.AddMember("01", "20002");
        fixture.AddMember("01", "29999"); // its station was deleted
        fixture.AddMember("02", "20001");
        fixture.database.Execute("UPDATE GroupInfo SET Name='' WHERE GroupID='07'");
        model.Show();
    }

    PageTestDatabase fixture;
    // Declared after fixture, so the database it reads is constructed first.
    DeviceGroupModel model{fixture.database};
};

TEST_F(DeviceGroupModelTest, GroupsAndListsShowNamesOrNumbers)
{
    // A group's caption is its name, or its two-digit ID when the name is empty, as for group 07.
    ASSERT_EQ(model.Groups().size(), 16u);
    EXPECT_EQ(model.Groups()[0].Caption, "Group 01");
    EXPECT_EQ(model.Groups()[6].Caption, "07");
    // Right after Show no group is chosen: the index is -1 and the member list is empty.
    EXPECT_EQ(model.ChosenGroup(), -1);
    EXPECT_TRUE(model.Members().empty());

    EXPECT_TRUE(model.ChooseGroup(0).empty());
    // Members keep membership order; a station with an empty name or no station row is captioned
    // by its number.
    EXPECT_EQ(EntryCaptions(model.Members()), (TextList{"Hall", "20002", "29999"}));
    // Others lists every station outside the group, in station order.
    EXPECT_EQ(EntryCaptions(model.Others()), (TextList{"Gate", "Yard", "Roof"}));

    // A station in two groups is a member of both.
    model.ChooseGroup(1);
    EXPECT_EQ(EntryCaptions(model.Members()), (TextList{"Hall"}));
    // 20001 belongs to group 02, so only the other four stations remain in Others.
    EXPECT_EQ(EntryNumbers(model.Others()), (TextList{"20002", "20003", "20004", "20005"}));

    // Showing the page again forgets the choice.
    model.Show();
    EXPECT_EQ(model.ChosenGroup(), -1);
    EXPECT_TRUE(model.Others().empty());
}

TEST_F(DeviceGroupModelTest, MovingStationsInRewritesTheWholeGroup)
{
    model.ChooseGroup(0);
    // The indexes name Others entries 20005, 20003 and 20004 in any order. They are appended after
    // the existing members in station order, and the table's rows for 01 must match the list
    // exactly while group 02 is untouched.
    EXPECT_TRUE(model.Move(DeviceGroupModel::List::Others, {2, 0, 1}).empty());
    const TextList expected{"20001", "20002", "29999", "20003", "20004", "20005"};
    EXPECT_EQ(EntryNumbers(model.Members()), expected);
    EXPECT_TRUE(model.Others().empty());
    EXPECT_EQ(fixture.Members("01"), expected);
    EXPECT_EQ(fixture.Members("02"), (TextList{"20001"}));
}

TEST_F(DeviceGroupModelTest, MovingMembersOutRemovesTheirRows)
{
    model.ChooseGroup(0);
    // Entries 0 and 2 are 20001 and 29999; they are appended to Others in that order, after the
    // current entries.
    EXPECT_TRUE(model.Move(DeviceGroupModel::List::Members, {0, 2}).empty());
    EXPECT_EQ(EntryNumbers(model.Members()), (TextList{"20002"}));
    // The deleted station's number stays listed until the group is chosen again.
    EXPECT_EQ(EntryNumbers(model.Others()), (TextList{"20003", "20004", "20005", "20001", "29999"}));
    EXPECT_EQ(fixture.Members("01"), (TextList{"20002"}));
    // Choosing again rebuilds Others from the tables: 29999 has no station row and drops out, and
    // 20001 takes its station-order place.
    model.ChooseGroup(0);
    EXPECT_EQ(EntryNumbers(model.Others()), (TextList{"20001", "20003", "20004", "20005"}));
}

TEST_F(DeviceGroupModelTest, FailedMemberInsertLeavesTheGroupUnchanged)
{
    model.ChooseGroup(0);
    // Only the insert of 20004 fails. Moving entries 0 and 1 (20003 and 20004) fails as a whole,
    // so 20003 is not added either, and this message carries no Escape hint.
    fixture.RefuseInsert("DeviceGroup", "NEW.CustomerNO='20004'");
    const PageMessages messages = model.Move(DeviceGroupModel::List::Others, {0, 1});
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages[0].text, "write data error: refused");
    EXPECT_EQ(fixture.Members("01"), (TextList{"20001", "20002", "29999"}));
    // The lists show what the table holds, not what the operator arranged.
    EXPECT_EQ(EntryNumbers(model.Members()), (TextList{"20001", "20002", "29999"}));
    EXPECT_EQ(EntryNumbers(model.Others()), (TextList{"20003", "20004", "20005"}));
}

TEST_F(DeviceGroupModelTest, MovesWithoutAGroupOrASelectionWriteNothing)
{
    // With no group chosen, a move writes nothing and says nothing.
    EXPECT_TRUE(model.Move(DeviceGroupModel::List::Others, {0}).empty());
    model.ChooseGroup(0);
    // Every insert now fails, so the empty results prove that no write was tried for an empty
    // selection or for index 7, which is past the three Others entries.
    fixture.RefuseInsert("DeviceGroup", "1");
    EXPECT_TRUE(model.Move(DeviceGroupModel::List::Others, {}).empty());
    EXPECT_TRUE(model.Move(DeviceGroupModel::List::Others, {7}).empty());
    EXPECT_EQ(fixture.Members("01"), (TextList{"20001", "20002", "29999"}));
    // No membership row may appear under ID "00".
    EXPECT_TRUE(fixture.Members("00").empty());
}

} // namespace
