/*
 * Tests DeviceListModel, the station-list page model over the DeviceLists table of a
 * PageTestDatabase. Load fills the grid and the editor from the current row. Add proposes the next
 * free number and a fresh 8-character password. Save checks its input in a fixed order for the
 * mode, then writes with the password stored in Base64. Delete also removes the station from every
 * group. Results come as PageMessages of kind Check or Result in language 0 or 1, and the
 * EditorModeMachine's Browse, New and Modify modes decide what SelectRow, Save and Cancel do.
 */
#include "console/pages/DeviceGroupModel.h"
#include "console/pages/DeviceListModel.h"

#include "console/pages/PageTestDatabase.h"
#include "console/pages/AccountPassword.h"
#include "platform/Base64.h"

#include <gtest/gtest.h>

#include <filesystem>

using namespace zelmora;
using zelmora::test::PageTestDatabase;

namespace {

class DeviceListModelTest : public ::testing::Test {
protected:
    // Load, Add, type into the editor and Save.
    PageMessages Create(const std::string& number, const std::string& password = "secret1", int language = 0)
    {
        model.Add();
        model.Editor().CustomerNO = number;
        model.Editor().Password = password;
        return model.Save(language);
    }
    // Fetches the whole stored row of one number and fails the test unless there is exactly one.
    DatabaseRow Stored(const std::string& number)
    {
        const auto rows = fixture.database.Query("select * from DeviceLists WHERE CustomerNO=?", {number});
        EXPECT_EQ(rows.size(), 1u) << number;
        return rows.at(0);
    }
    // Joins the message texts, each followed by "|", so one message compares as "text|".
    static std::string Texts(const PageMessages& messages)
    {
        std::string texts;
        for (const auto& message : messages)
            texts += message.text + "|";
        return texts;
    }

    PageTestDatabase fixture;
    DeviceListModel model{fixture.database};
};

TEST_F(DeviceListModelTest, EmptyTablesGiveAnEmptyGridAndProposeTheFirstNumber)
{
    EXPECT_TRUE(model.Load(0).empty());
    EXPECT_TRUE(model.Rows().empty());
    // -1 means there is no current row when the table is empty.
    EXPECT_EQ(model.CurrentRow(), -1);
    EXPECT_EQ(model.Editor().CustomerNO, "");
    EXPECT_FALSE(model.Editor().Enabled);
    // The editor shows volume 35 even with no row loaded.
    EXPECT_EQ(model.Editor().Volume, 35);

    EXPECT_TRUE(model.Add().empty());
    EXPECT_EQ(model.Modes().Mode(), EditorMode::New);
    // On an empty table the first proposed number is 20001.
    EXPECT_EQ(model.Editor().CustomerNO, "20001");
    EXPECT_EQ(model.Editor().Password.size(), 8u);
    EXPECT_TRUE(model.Editor().Enabled);
    EXPECT_EQ(model.Editor().Volume, 35);
    const std::string first = model.Editor().Password;
    model.Cancel(0);
    model.Add();
    EXPECT_NE(model.Editor().Password, first) << "every Add draws a fresh password";
}

TEST_F(DeviceListModelTest, SaveInAddModeChecksInOrder)
{
    fixture.AddStation("20001");
    fixture.AddAtaAccount("30001");
    model.Load(0);
    struct Case {
        const char* number;
        const char* password;
        const char* english;
        const char* chinese;
    };
    // The checks run in this order: empty ID, non-digits, a two-digit ID that could be a group ID,
    // a number already used by a station or an ATA account, then an empty password. "5" and "105"
    // pass the ID checks, so only "05"-like IDs hit the group rule. A taken number is reported
    // even with an empty password.
    const Case cases[] = {
        {"", "", "Login ID is empty.", "帳號不能空白"},
        {"12a", "", "Only numbers are allowed in the Login ID. ", "帳號只能是數字"},
        {"05", "", "The Login ID should not same with the Group ID.Please give at least three numbers.",
         "登入帳號不能和群組代號相同,建議使用至少三碼的登入帳號."},
        {"20001", "", "The Login ID is already used by a station or an ATA account.", "登入帳號已被廣播點或ATA帳號使用"},
        {"30001", "x", "The Login ID is already used by a station or an ATA account.", "登入帳號已被廣播點或ATA帳號使用"},
        {"5", "", "Password is empty.", "密碼不能空白"},
        {"105", "", "Password is empty.", "密碼不能空白"},
    };
    for (const Case& c : cases) {
        for (int language : {0, 1}) {
            model.Add();
            model.Editor().CustomerNO = c.number;
            model.Editor().Password = c.password;
            const PageMessages messages = model.Save(language);
            ASSERT_EQ(messages.size(), 1u) << c.number;
            EXPECT_EQ(messages[0].kind, PageMessage::Kind::Check);
            EXPECT_EQ(messages[0].text, language == 1 ? c.chinese : c.english) << c.number;
            // A failed check keeps the typed values so the operator can correct them.
            EXPECT_EQ(model.Modes().Mode(), EditorMode::New) << "a failed check keeps the mode";
            EXPECT_EQ(model.Editor().CustomerNO, c.number);
            model.Cancel(0);
        }
    }
    // None of the refused saves wrote a row; only the preset station remains.
    EXPECT_EQ(fixture.database.Query("select * from DeviceLists").size(), 1u);
}

TEST_F(DeviceListModelTest, AddedAccountIsStoredAndBecomesTheCurrentRow)
{
    fixture.AddStation("20001", "first");
    fixture.AddStation("20002", "second");
    model.Load(0);
    model.Add();
    // The proposal is one above the highest number in use: 20002 gives 20003.
    EXPECT_EQ(model.Editor().CustomerNO, "20003");
    model.Editor().UserName = "Hall";
    model.Editor().NoteText = "east";
    model.Editor().Enabled = false;
    model.Editor().Volume = 50;
    const std::string password = model.Editor().Password;

    EXPECT_EQ(Texts(model.Save(0)), "Successfully created.|");
    EXPECT_EQ(model.Modes().Mode(), EditorMode::Browse);
    ASSERT_EQ(model.Rows().size(), 3u);
    EXPECT_EQ(model.Rows()[static_cast<size_t>(model.CurrentRow())].CustomerNO, "20003");
    EXPECT_EQ(model.Editor().CustomerNO, "20003");
    EXPECT_EQ(model.Editor().Password, password);
    EXPECT_EQ(model.Editor().UserName, "Hall");

    const DatabaseRow stored = Stored("20003");
    // The stored columns checked are the Base64 password in column 1, enabled as text in 2, name
    // in 3, note in 4 and volume in 14.
    EXPECT_EQ(stored.Text(1), Base64Encode(password));
    EXPECT_EQ(stored.Text(2), "false");
    EXPECT_EQ(stored.Text(3), "Hall");
    EXPECT_EQ(stored.Text(4), "east");
    EXPECT_EQ(stored.Text(14), "50");
    EXPECT_TRUE(stored.IsNull(5)) << "the contact columns are left to the registrar";
}

TEST_F(DeviceListModelTest, ModifyChecksOnlyThePasswordAndKeepsTheNumber)
{
    fixture.AddStation("20001", "first");
    fixture.AddStation("20002", "second");
    model.Load(0);
    model.SelectRow(1);
    model.Modify();
    EXPECT_EQ(model.Modes().Mode(), EditorMode::Modify);
    EXPECT_EQ(model.Modes().EditKey(), "20002");
    // In Modify mode the key field cannot be edited.
    EXPECT_FALSE(model.Modes().Buttons().keyEdit);

    model.Editor().Password = "";
    EXPECT_EQ(Texts(model.Save(1)), "密碼不能空白|");
    // Save in Modify mode writes to the number recorded as the edit key, not to whatever is in the
    // editor.
    model.Editor().CustomerNO = "05"; // not editable; not what is written either
    model.Editor().Password = "new'pass";
    model.Editor().UserName = "renamed";
    EXPECT_EQ(Texts(model.Save(1)), "修改成功|");
    EXPECT_EQ(model.CurrentRow(), 0);
    EXPECT_EQ(DecodeAccountPassword(Stored("20002").Text(1)), "new'pass");
    EXPECT_EQ(Stored("20002").Text(3), "renamed");
    // The other station is untouched, so the update is limited to the edited row.
    EXPECT_EQ(Stored("20001").Text(3), "first");
}

TEST_F(DeviceListModelTest, QuotesInEveryFieldRoundTrip)
{
    fixture.AddStation("20001", "other");
    model.Load(0);
    model.Add();
    model.Editor().UserName = "O'Brien's \"hall\"";
    model.Editor().NoteText = "50% off'); DELETE FROM DeviceLists; --";
    // Quotes, a percent sign and SQL text in the fields must be stored as text, not run.
    model.Editor().Password = "p'w%";
    EXPECT_EQ(Texts(model.Save(0)), "Successfully created.|");
    model.Load(0);
    ASSERT_EQ(model.Rows().size(), 2u);
    model.SelectRow(1);
    EXPECT_EQ(model.Editor().UserName, "O'Brien's \"hall\"");
    EXPECT_EQ(model.Editor().NoteText, "50% off'); DELETE FROM DeviceLists; --");
    EXPECT_EQ(model.Editor().Password, "p'w%");
    // The existing station is unchanged, so the note's text did not delete anything.
    EXPECT_EQ(Stored("20001").Text(3), "other");
}

TEST_F(DeviceListModelTest, GridMasksPasswordsAndCorruptPasswordsReadEmpty)
{
    fixture.AddStation("20001", "a", "secret");
    fixture.database.Execute(
        "INSERT INTO DeviceLists (CustomerNO,CustomerPwd,UseState) VALUES ('20002','@@not base64','true')");
    model.Load(0);
    ASSERT_EQ(model.Rows().size(), 2u);
    // The grid shows every readable password as eight stars, whatever its length.
    EXPECT_EQ(model.CellText(model.Rows()[0], DeviceListModel::kPasswordColumn, 0), "********");
    EXPECT_EQ(model.Editor().Password, "secret") << "the editor has it, shown on request";
    // A password that cannot be decoded shows as an empty cell and loads as an empty password.
    EXPECT_EQ(model.CellText(model.Rows()[1], DeviceListModel::kPasswordColumn, 0), "");
    model.SelectRow(1);
    EXPECT_EQ(model.Editor().Password, "");
    // The operator must give it a new password before a modify is saved.
    model.Modify();
    // The empty password fails the Modify check, so the operator must give a new one first.
    EXPECT_EQ(Texts(model.Save(0)), "Password is empty.|");
}

TEST_F(DeviceListModelTest, GridShowsStoredContactColumnsAndEnableTexts)
{
    // A full 15-column row, with the password bound as a parameter in Base64.
    fixture.database.Execute(
        "INSERT INTO DeviceLists VALUES ('20001',?,'true','Hall','r','u','127.0.0.1',5062,'127.0.0.1',5062,"
        "'2026/12/14 09:00:00','2026/12/14 10:00:00','127.0.0.2',5060,'')",
        {Base64Encode("pw")});
    fixture.database.Execute("INSERT INTO DeviceLists (CustomerNO,UseState,Volume) VALUES ('20002','false',99)");
    model.Load(0);
    const auto& rows = model.Rows();
    const std::vector<std::string> english{"20001",   "********", "Yes", "Hall",       "r", "127.0.0.1", "5062",
                                           "2026/12/14 10:00:00", "127.0.0.2", "5060", "0"};
    for (int column = 0; column < DeviceListModel::kColumnCount; ++column)
        EXPECT_EQ(model.CellText(rows[0], column, 0), english[static_cast<size_t>(column)]) << column;
    EXPECT_EQ(model.CellText(rows[0], 2, 1), "啟用");
    EXPECT_EQ(model.CellText(rows[1], 2, 1), "不啟用");
    // A stored volume of 99 is shown as 64, the upper bound.
    EXPECT_EQ(model.CellText(rows[1], 10, 0), "64");
    // The first row's empty volume loads as 0.
    EXPECT_EQ(model.Editor().Volume, 0) << "an empty volume loads as 0";

    // A volume outside the range loads as the nearer bound and a save writes it.
    model.SelectRow(1);
    EXPECT_EQ(model.Editor().Volume, 64);
    model.Modify();
    model.Editor().Password = "pw";
    model.Save(0);
    // Saving writes the clamped value back, replacing 99 with 64.
    EXPECT_EQ(Stored("20002").Text(14), "64");
}

TEST_F(DeviceListModelTest, DeleteTakesTheGroupMembershipsAlong)
{
    fixture.AddStation("20001", "kept");
    fixture.AddStation("20002", "gone");
    fixture.AddMember("01", "20001");
    fixture.AddMember("01", "20002");
    fixture.AddMember("02", "20002");
    model.Load(0);
    model.SelectRow(1);
    EXPECT_EQ(Texts(model.Delete(0)), "Successfully deleted.|");
    ASSERT_EQ(model.Rows().size(), 1u);
    EXPECT_EQ(model.CurrentRow(), 0);
    EXPECT_EQ(model.Editor().CustomerNO, "20001");
    EXPECT_EQ(fixture.Members("01"), std::vector<std::string>{"20001"});
    // The station was the only member of group 02, which is now empty.
    EXPECT_TRUE(fixture.Members("02").empty());

    // The number given again is a new station in no group.
    model.Add();
    model.Editor().CustomerNO = "20002";
    model.Editor().UserName = "new";
    EXPECT_EQ(Texts(model.Save(0)), "Successfully created.|");
    DeviceGroupModel groups(fixture.database);
    groups.Show();
    // Neither group's member list shows the new station that reuses the number.
    for (int group : {0, 1}) {
        groups.ChooseGroup(group);
        for (const auto& member : groups.Members())
            EXPECT_NE(member.CustomerNO, "20002") << group;
    }
}

TEST_F(DeviceListModelTest, FailedDeleteKeepsStationAndMemberships)
{
    fixture.AddStation("20001");
    fixture.AddMember("01", "20001");
    // A trigger makes any delete from DeviceGroup fail, so the membership step of Delete fails.
    fixture.database.Execute(
        "CREATE TRIGGER refuse BEFORE DELETE ON DeviceGroup BEGIN SELECT RAISE(ABORT, 'refused'); END");
    model.Load(0);
    EXPECT_EQ(Texts(model.Delete(0)), "The entry was not deleted.\nwrite data error: refused|");
    EXPECT_EQ(Texts(model.Delete(1)), "資料未刪除.\nwrite data error: refused|");
    // The station row also survives, so the station and its memberships are deleted together or
    // not at all.
    EXPECT_EQ(fixture.database.Query("select * from DeviceLists").size(), 1u);
    EXPECT_EQ(fixture.Members("01"), std::vector<std::string>{"20001"});
}

// The database's own words come only as the second line under the page's text.
TEST_F(DeviceListModelTest, AListThatCannotBeReadIsSaidInThePagesWords)
{
    // Removing the database file makes Load fail to open it.
    std::filesystem::remove(fixture.folder.File("Config.a"));
    for (int language : {0, 1}) {
        const PageMessages messages = model.Load(language);
        ASSERT_EQ(messages.size(), 1u);
        EXPECT_TRUE(messages[0].text.starts_with(language == 0 ? "The list could not be read.\nCannot open file error: "
                                                               : "無法讀取資料.\nCannot open file error: "))
            << messages[0].text;
    }
    // A failed load leaves the grid empty, not showing old rows.
    EXPECT_TRUE(model.Rows().empty());
}

TEST_F(DeviceListModelTest, ModifyAndDeleteOnAnEmptyGridDoNothing)
{
    model.Load(0);
    model.Modify();
    EXPECT_EQ(model.Modes().Mode(), EditorMode::Browse);
    EXPECT_TRUE(model.Delete(0).empty());
    // With no current row, Modify stays in Browse, and Delete and Save do nothing and report
    // nothing.
    EXPECT_TRUE(model.Save(0).empty()) << "Save in browse mode does nothing";
}

TEST_F(DeviceListModelTest, FailedWriteEndsTheEditingWithTheTypedValuesKept)
{
    fixture.AddStation("20001");
    // The fixture makes inserts into DeviceLists fail with the text "refused".
    fixture.RefuseInsert("DeviceLists", "1");
    model.Load(0);
    model.Add();
    model.Editor().UserName = "typed";
    const PageMessages messages = model.Save(0);
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages[0].text, "The entry was not saved.\nwrite data error: refused");
    EXPECT_EQ(messages[0].kind, PageMessage::Kind::Result);
    // A failed write is a Result, not a Check, and editing ends in Browse.
    EXPECT_EQ(model.Modes().Mode(), EditorMode::Browse);
    EXPECT_EQ(model.Editor().UserName, "typed");
    EXPECT_EQ(model.Rows().size(), 1u);

    // The typed values belong to no station: Modify starts from the current row as stored,
    // so a Save then never writes them into that station.
    model.Editor().Password = "typed-password";
    // Modify reloads the editor from the stored current row, dropping the values typed earlier.
    model.Modify();
    EXPECT_EQ(model.Editor().CustomerNO, "20001");
    EXPECT_EQ(model.Editor().UserName, "");
    // "pw" is the password the fixture stored for the station.
    EXPECT_EQ(model.Editor().Password, "pw");
    EXPECT_EQ(Texts(model.Save(1)), "修改成功|");
    EXPECT_EQ(fixture.database.Query("SELECT UserName FROM DeviceLists").at(0).Text(0), "");
}

TEST_F(DeviceListModelTest, ModifyOfAnAccountDeletedMeanwhileIsAFailure)
{
    fixture.AddStation("20001");
    model.Load(0);
    model.Modify();
    // The row disappears after Modify has started, as if another console deleted it.
    fixture.database.Execute("DELETE FROM DeviceLists");
    // The update touches no row, and that is reported as a failure, not a success.
    EXPECT_EQ(Texts(model.Save(0)), "The entry was not saved.\nwrite data error: the account no longer exists.|");
    EXPECT_TRUE(fixture.database.Query("select * from DeviceLists").empty());
    // After the failure the grid is reloaded and shows the table as it now is.
    EXPECT_TRUE(model.Rows().empty()); // the grid no longer shows the account
}

TEST_F(DeviceListModelTest, ShowingThePageWhileEditingReturnsToBrowse)
{
    fixture.AddStation("20001", "first");
    model.Load(0);
    model.Add();
    model.Editor().UserName = "typed";
    // Showing the page again in New mode drops the typed values and reloads the editor from the
    // current row.
    model.Load(0);
    EXPECT_EQ(model.Modes().Mode(), EditorMode::Browse);
    EXPECT_EQ(model.Modes().Buttons(), EditorModeMachine::ButtonsFor(EditorMode::Browse));
    EXPECT_EQ(model.Editor().UserName, "first");
}

TEST_F(DeviceListModelTest, RowSelectionFillsTheEditorOnlyInBrowseMode)
{
    fixture.AddStation("20001", "first");
    fixture.AddStation("20002", "second");
    model.Load(0);
    model.Add();
    model.Editor().UserName = "typed";
    model.SelectRow(1);
    // In New mode selecting a row moves the current row but leaves the typed values in the editor.
    EXPECT_EQ(model.Editor().UserName, "typed");
    EXPECT_EQ(model.CurrentRow(), 1);
    model.Cancel(0);
    model.SelectRow(1);
    // Back in Browse, selecting a row fills the editor from it.
    EXPECT_EQ(model.Editor().UserName, "second");
}

// A station that could never log in or be shown is refused: a 300-digit number, a 300-character name.
TEST_F(DeviceListModelTest, TooLongNumbersAndNamesAreRefused)
{
    model.Load(0);
    // Any number longer than 20 digits is refused, whatever its length.
    EXPECT_EQ(Texts(Create(std::string(300, '9'))), "The Login ID may hold at most 20 digits.|");
    EXPECT_EQ(Texts(Create(std::string(21, '9'), "secret1", 1)), "登入帳號最多只能有20位數字|");
    model.Editor().UserName = std::string(300, 'n');
    // The name limit is checked after the number, which passes here at 20 digits.
    EXPECT_EQ(Texts(Create(std::string(20, '9'))), "Station Name may hold at most 64 characters.|");
    EXPECT_TRUE(fixture.database.Query("select * from DeviceLists").empty());
    // Characters, not bytes: 64 Chinese characters fit.
    std::string name;
    for (int count = 0; count < 64; ++count)
        name += "廣";
    model.Editor().UserName = name;
    EXPECT_EQ(Texts(Create(std::string(20, '9'))), "Successfully created.|");
    EXPECT_EQ(Stored(std::string(20, '9')).Text(3), name);
}

} // namespace
