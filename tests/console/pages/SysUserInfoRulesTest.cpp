/*
 * Checks the account rules behind the user page: loading the SysUserInfo table, grid cells and
 * editor values for each account, and Save and Delete in the editor's new, modify and browse
 * modes. The fixture's core and accounts feed the rules; Save reads the mode and, in modify mode,
 * the key that BeginModify set. Tests check the answer's message and flags, the mode left behind
 * and the stored rows, including refused writes from triggers, an outside write lock and a missing
 * file.
 */
#include "console/pages/SysUserInfoRules.h"

#include "console/pages/AccountsFixture.h"
#include "support/OutsideWriteTransaction.h"

#include <gtest/gtest.h>

namespace zelmora {
namespace {

using Cells = std::array<std::string, SysUserInfoRules::kColumnCount>;

// The rules are built over the fixture's core, so rows added through the fixture are seen on the
// next Load.
class SysUserInfoRulesTest : public test::AccountsFixture {
protected:
    SysUserInfoRules rules{core};

    // Looks up an account in the rules' last loaded list, not in the table, so it shows only what
    // a Load, or a Save that reloaded, brought in.
    const UserAccount& Account(const std::string& userID)
    {
        for (const UserAccount& account : rules.Accounts()) {
            if (account.UserID == userID)
                return account;
        }
        // A static empty account gives the caller a reference to return after the test failure is
        // logged.
        static const UserAccount none;
        ADD_FAILURE() << "no account " << userID;
        return none;
    }
    // Puts the editor into modify mode on that account before saving, and sets the edit's UserID
    // from the key, since modify-mode tests pass edits without one.
    UserAccountAnswer Modify(const std::string& userID, UserAccountEdit edit)
    {
        EXPECT_TRUE(rules.Modes().BeginModify(userID));
        edit.UserID = userID;
        return rules.Save(edit);
    }
    // The fields are account, name, password, group entry, enabled and note; group entry 0 is the
    // administrator group and the empty password keeps the stored one.
    UserAccountEdit AdministratorEdit() { return {"", "Name", "", 0, true, ""}; }
};

TEST_F(SysUserInfoRulesTest, RowsShowInBothLanguagesAndTheEditorNeverShowsThePassword)
{
    AddAccount("user", QuickHash("pw"), kUsersGroup, false, "note");
    // The odd row has a group and a state the rules do not know.
    core.GetConfigDatabase().Execute("INSERT INTO SysUserInfo VALUES ('odd','n','p','x','yes','')");
    ASSERT_EQ(rules.Load(), "");
    ASSERT_EQ(rules.Accounts().size(), 3u);
    // The cells are account, name, group and enabled state in the page's language, then the note.
    EXPECT_EQ(SysUserInfoRules::GridCells(Account("admin"), 0),
              (Cells{"admin", "Administrator", "Administrators", "Yes", ""}));
    EXPECT_EQ(SysUserInfoRules::GridCells(Account("admin"), 1), (Cells{"admin", "Administrator", "管理者", "啟用", ""}));
    EXPECT_EQ(SysUserInfoRules::GridCells(Account("user"), 0), (Cells{"user", "Name of user", "Users", "No", "note"}));
    EXPECT_EQ(SysUserInfoRules::GridCells(Account("user"), 1), (Cells{"user", "Name of user", "使用者", "不啟用", "note"}));
    // An unknown group shows as an empty cell, and a state other than the known value shows as not
    // enabled.
    EXPECT_EQ(SysUserInfoRules::GridCells(Account("odd"), 1), (Cells{"odd", "n", "", "不啟用", ""}));

    const UserAccountEdit editor = SysUserInfoRules::EditorOf(Account("admin"));
    EXPECT_EQ(editor.Password, "");
    // Group entry 0 is the administrator's; the unknown group of the odd row falls to entry 1.
    EXPECT_EQ(editor.GroupEntry, 0);
    EXPECT_TRUE(editor.Enabled);
    EXPECT_EQ(SysUserInfoRules::EditorOf(Account("odd")).GroupEntry, 1);
}

TEST_F(SysUserInfoRulesTest, NewChecksAccountThenPasswordInChineseAndKeepsTheMode)
{
    core.SetLanguage(0);
    rules.Modes().BeginNew();
    // Both fields are empty, yet only the account is named: the account check comes first.
    UserAccountAnswer answer = rules.Save({"", "n", "", 0, true, ""});
    EXPECT_TRUE(answer.refusedByCheck);
    // With language 0 these two checks still answer in Chinese.
    EXPECT_EQ(answer.message, "帳號不能空白");
    answer = rules.Save({"new", "n", "", 0, true, ""});
    EXPECT_TRUE(answer.refusedByCheck);
    EXPECT_EQ(answer.message, "密碼不能空白");
    EXPECT_EQ(rules.Modes().Mode(), EditorMode::New);
    ASSERT_EQ(rules.Load(), "");
    // Only the fixture's admin account is stored; neither refused save wrote a row.
    EXPECT_EQ(rules.Accounts().size(), 1u);
}

TEST_F(SysUserInfoRulesTest, QuotesInEveryFieldRoundTripWithoutTouchingOtherRows)
{
    AddAccount("other", QuickHash("pw"), kUsersGroup, true, "keep");
    // The other account's stored password must stay exactly as it was after every write.
    const std::string otherBefore = StoredPassword("other");
    rules.Modes().BeginNew();
    // Every text field holds a quote, and the name holds text that would end a SQL statement if it
    // were pasted in.
    const UserAccountEdit edit{"o'neil", "Name'); DROP TABLE SysUserInfo; --", "p'w", 1, false, "it's 100%"};
    const UserAccountAnswer answer = rules.Save(edit);
    EXPECT_TRUE(answer.stored);
    // A stored new account returns to browse mode and reloads, so the list has three accounts.
    EXPECT_EQ(answer.message, "Successfully created.");
    EXPECT_EQ(rules.Modes().Mode(), EditorMode::Browse);
    ASSERT_EQ(rules.Accounts().size(), 3u);
    const UserAccount& saved = Account("o'neil");
    EXPECT_EQ(saved.UserName, edit.UserName);
    EXPECT_EQ(saved.UserGroup, kUsersGroup);
    EXPECT_FALSE(saved.UseState);
    EXPECT_EQ(saved.NoteText, "it's 100%");
    // The typed password is stored as a hash that CheckPassword accepts.
    EXPECT_EQ(CheckPassword("p'w", saved.UserPassword), PasswordCheck::Match);

    EXPECT_TRUE(Modify("o'neil", {"", "changed'", "", 1, true, "n'"}).stored);
    EXPECT_EQ(Account("o'neil").UserName, "changed'");
    EXPECT_EQ(Account("other").UserName, "Name of other");
    EXPECT_EQ(Account("other").NoteText, "keep");
    EXPECT_EQ(StoredPassword("other"), otherBefore);
    // The admin account's stored password uses the pbkdf2-sha256 form.
    EXPECT_EQ(StoredPassword("admin").substr(0, 15), "$pbkdf2-sha256$");

    core.SetLanguage(1);
    // The language set on the core decides the language of Delete's message.
    EXPECT_EQ(rules.Delete("o'neil").message, "刪除成功");
    EXPECT_EQ(rules.Accounts().size(), 2u);
}

TEST_F(SysUserInfoRulesTest, ModifyWithAnEmptyPasswordKeepsTheStoredOne)
{
    // A Base64 password is stored as is, to check that an empty password on modify leaves it
    // unchanged.
    AddAccount("user", Base64Encode("legacy"), kUsersGroup, true);
    core.SetLanguage(1);
    UserAccountAnswer answer = Modify("user", {"", "Renamed", "", 1, true, ""});
    EXPECT_EQ(answer.message, "修改成功");
    EXPECT_EQ(StoredPassword("user"), Base64Encode("legacy"));
    answer = Modify("user", {"", "Renamed", "Fresh", 1, true, ""});
    EXPECT_TRUE(answer.stored);
    // A typed password replaces the old one with a hash CheckPassword accepts.
    EXPECT_EQ(CheckPassword("Fresh", StoredPassword("user")), PasswordCheck::Match);
}

// A taken account ID is refused in new mode, which keeps the typed values:
// they are never left in the editor over another account's row, where a
// Modify would write them into that account.
TEST_F(SysUserInfoRulesTest, AnAccountIDInUseIsRefusedAndTheEditorStaysInNewMode)
{
    ASSERT_EQ(rules.Load(), "");
    const std::string adminPassword = StoredPassword("admin");
    for (int language : {0, 1}) {
        core.SetLanguage(language);
        rules.BeginNew();
        // The typed values aim at the admin account, with a new name and a password.
        const UserAccountAnswer answer = rules.Save({"admin", "Mallory", "pw", 1, true, ""});
        EXPECT_FALSE(answer.stored);
        EXPECT_TRUE(answer.refusedByCheck);
        EXPECT_EQ(answer.message, language == 0 ? "The account already exists." : "帳號已存在.");
        EXPECT_EQ(rules.Modes().Mode(), EditorMode::New);
    }
    // A write the database refuses also keeps new mode, and says what failed before the database's words.
    core.GetConfigDatabase().Execute("CREATE TRIGGER refuse BEFORE INSERT ON SysUserInfo BEGIN SELECT RAISE(ABORT, "
                                     "'refused'); END");
    core.SetLanguage(0);
    const UserAccountAnswer answer = rules.Save({"fresh", "n", "pw", 1, true, ""});
    EXPECT_FALSE(answer.stored);
    // The page's own line comes first and the database's message after it on a second line.
    EXPECT_EQ(answer.message, "The account was not saved.\nwrite data error: refused");
    EXPECT_EQ(rules.Modes().Mode(), EditorMode::New);
    ASSERT_EQ(rules.Load(), "");
    EXPECT_EQ(Account("admin").UserName, "Administrator");
    // Neither refused write changed the admin row.
    EXPECT_EQ(StoredPassword("admin"), adminPassword);
}

// The lowest role is the safe default: an account made in a hurry gets no administrator rights.
TEST_F(SysUserInfoRulesTest, ANewAccountStartsAsAnEnabledUser)
{
    // BeginNew also gives the editor's starting values.
    const UserAccountEdit edit = rules.BeginNew();
    EXPECT_EQ(rules.Modes().Mode(), EditorMode::New);
    EXPECT_EQ(edit.GroupEntry, kUsersGroup);
    EXPECT_TRUE(edit.Enabled);
    EXPECT_EQ(edit.UserID, "");
    EXPECT_EQ(edit.Password, "");
}

TEST_F(SysUserInfoRulesTest, TheLastEnabledAdministratorCannotBeDeletedDemotedOrDisabled)
{
    // The spare administrator is disabled, so admin is the only enabled administrator.
    AddAccount("spare", QuickHash("pw"), kAdministratorsGroup, false);
    AddAccount("user", QuickHash("pw"), kUsersGroup, true);
    ASSERT_EQ(rules.Load(), "");
    const std::string refusal = SysUserInfoRules::kLastAdministrator.English;

    EXPECT_EQ(rules.Delete("admin").message, refusal);
    UserAccountEdit demoted = AdministratorEdit();
    // Entry 1 moves admin out of the administrator group.
    demoted.GroupEntry = 1;
    UserAccountAnswer answer = Modify("admin", demoted);
    EXPECT_EQ(answer.message, refusal);
    EXPECT_TRUE(answer.refusedByCheck);
    // A refused check keeps modify mode, so the typed values stay for a correction.
    EXPECT_EQ(rules.Modes().Mode(), EditorMode::Modify);
    UserAccountEdit disabled = AdministratorEdit();
    disabled.Enabled = false;
    EXPECT_EQ(Modify("admin", disabled).message, refusal);
    core.SetLanguage(1);
    // The same refusal is given in Chinese once the core's language is 1.
    EXPECT_EQ(rules.Delete("admin").message, SysUserInfoRules::kLastAdministrator.Chinese);
    ASSERT_EQ(rules.Load(), "");
    EXPECT_EQ(Account("admin").UserGroup, kAdministratorsGroup);
    EXPECT_TRUE(Account("admin").UseState);

    // Other accounts, and the administrator's other fields, stay free to change.
    EXPECT_TRUE(rules.Delete("user").stored);
    EXPECT_TRUE(rules.Delete("spare").stored);
    // Renaming keeps admin an enabled administrator, so the rule allows it.
    EXPECT_TRUE(Modify("admin", {"", "Renamed", "", 0, true, ""}).stored);

    // With a second enabled administrator the first may go.
    AddAccount("second", QuickHash("pw"), kAdministratorsGroup, true);
    // The saved demotion makes the new second account the last enabled administrator.
    EXPECT_TRUE(Modify("admin", demoted).stored);
    // The core's language is still 1 here.
    EXPECT_EQ(rules.Delete("second").message, SysUserInfoRules::kLastAdministrator.Chinese);
    // Admin is now a user, so it can go.
    EXPECT_TRUE(rules.Delete("admin").stored);
}

// A change the database refuses while another program holds its write lock
// stays in modify mode on its account, so Save stores it once the lock is
// gone; Cancel then leaves the stored row as it was.
TEST_F(SysUserInfoRulesTest, AModifyTheLockedDatabaseRefusesStaysInModifyModeForARetry)
{
    AddAccount("user", QuickHash("pw"), kUsersGroup, true, "old note");
    ASSERT_EQ(rules.Load(), "");
    const std::string storedPassword = StoredPassword("user");
    // Name, password, state and note all differ from the stored row, so a retry shows whether
    // every field is written.
    const UserAccountEdit typed{"user", "Renamed", "Fresh-pw", kUsersGroup, false, "new note"};
    ASSERT_TRUE(rules.Modes().BeginModify("user"));
    // While this object lives, another connection holds the database's write lock.
    test::OutsideWriteTransaction outside(core.GetConfigDatabase().FilePath());
    UserAccountAnswer answer = rules.Save(typed);
    EXPECT_FALSE(answer.stored);
    EXPECT_FALSE(answer.refusedByCheck);
    // A lock failure is not a check refusal, and nothing is reloaded.
    EXPECT_FALSE(answer.reloaded);
    EXPECT_EQ(answer.message, "The account was not saved.\nwrite data error: database is locked");
    EXPECT_EQ(rules.Modes().Mode(), EditorMode::Modify);
    EXPECT_EQ(rules.Modes().EditKey(), "user");
    // No reload happened, so the listed account still has the old name.
    EXPECT_EQ(Account("user").UserName, "Name of user");

    // The lock is dropped, so the same typed values can be saved again.
    outside.Release();
    answer = rules.Save(typed);
    EXPECT_TRUE(answer.stored);
    EXPECT_EQ(answer.message, "Successfully modified.");
    EXPECT_EQ(rules.Modes().Mode(), EditorMode::Browse);
    EXPECT_EQ(Account("user").UserName, "Renamed");
    EXPECT_FALSE(Account("user").UseState);
    EXPECT_EQ(Account("user").NoteText, "new note");
    EXPECT_EQ(CheckPassword("Fresh-pw", StoredPassword("user")), PasswordCheck::Match);
    // A new hash replaces the stored password.
    EXPECT_NE(StoredPassword("user"), storedPassword);

    // Cancel after a refused change: browse mode, and the row as stored.
    ASSERT_TRUE(rules.Modes().BeginModify("user"));
    {
        // The lock lasts only for this block.
        test::OutsideWriteTransaction again(core.GetConfigDatabase().FilePath());
        EXPECT_FALSE(rules.Save({"user", "Never stored", "", kUsersGroup, true, ""}).stored);
    }
    // Going back to browse is what Cancel does to the modes.
    rules.Modes().BackToBrowse();
    ASSERT_EQ(rules.Load(), "");
    EXPECT_EQ(Account("user").UserName, "Renamed");
    EXPECT_EQ(rules.Modes().Mode(), EditorMode::Browse);
}

TEST_F(SysUserInfoRulesTest, AnAccountGoneMeanwhileIsAFailureNotASuccess)
{
    // The account is loaded first, so BeginModify finds it in the list.
    AddAccount("gone", QuickHash("pw"), kUsersGroup, true);
    ASSERT_EQ(rules.Load(), "");
    // The row is deleted outside the rules, leaving the loaded list out of date.
    core.GetConfigDatabase().Execute("DELETE FROM SysUserInfo WHERE UserID='gone'");
    UserAccountAnswer answer = Modify("gone", {"", "n", "", 1, true, ""});
    EXPECT_FALSE(answer.stored);
    EXPECT_EQ(answer.message, SysUserInfoRules::kNoAccount.English);
    EXPECT_EQ(rules.Modes().Mode(), EditorMode::Browse);
    // The table is read again, as after a stored change: the account is no longer listed.
    EXPECT_TRUE(answer.reloaded);
    // Only admin is left after the reload.
    EXPECT_EQ(rules.Accounts().size(), 1u);
    // The account is still asked for by name after it was dropped from the list.
    answer = rules.Delete("gone");
    EXPECT_FALSE(answer.stored);
    EXPECT_TRUE(answer.reloaded);
    EXPECT_EQ(answer.message, SysUserInfoRules::kNoAccount.English);
}

// The database's own words come only as the second line under the page's text.
TEST_F(SysUserInfoRulesTest, AFileThatDoesNotOpenIsSaidInThePagesWords)
{
    // With the config file gone, every database access fails to open.
    std::filesystem::remove(folder.File("Config.a"));
    EXPECT_TRUE(rules.Load().starts_with("The accounts could not be read.\nCannot open file error: ")) << rules.Load();
    // A failed Load leaves the list empty.
    EXPECT_TRUE(rules.Accounts().empty());
    EXPECT_TRUE(rules.Delete("admin").message.starts_with("The account was not deleted.\nCannot open file error: "));
    core.SetLanguage(1);
    EXPECT_TRUE(rules.Load().starts_with("無法讀取帳號資料.\nCannot open file error: "));
    EXPECT_TRUE(rules.Delete("admin").message.starts_with("帳號未刪除.\nCannot open file error: "));
    // Save needs new mode to try the insert that fails.
    rules.BeginNew();
    EXPECT_TRUE(rules.Save({"fresh", "n", "pw", 1, true, ""}).message.starts_with("帳號未儲存.\nCannot open file error: "));
}

} // namespace
} // namespace zelmora
