/*
 * Tests ChangePasswordRules::Confirm on the account logged in through OperatorLogin. They cover
 * the order of its checks and its texts in language 0 and 1. After a real change, the stored hash
 * changes, and the in-memory and remembered certificates follow it only when auto-login remembers
 * that same account. Two failures, an account deleted meanwhile and an unopenable database file,
 * come back as Attempted with changed false. Each test logs in first, because Confirm acts on the
 * current login.
 */
#include "console/pages/ChangePasswordRules.h"

#include "console/pages/AccountsFixture.h"
#include "console/pages/OperatorLogin.h"
#include "support/TextFile.h"

#include <gtest/gtest.h>

namespace zelmora {
namespace {

using Outcome = ChangePasswordAnswer::Outcome;

// login and rules are built on the fixture's core after the base class, so a login made through
// one is the login the other sees.
class ChangePasswordRulesTest : public test::AccountsFixture {
protected:
    OperatorLogin login{core};
    ChangePasswordRules rules{core};
};

TEST_F(ChangePasswordRulesTest, TheMismatchIsCheckedBeforeTheEmptyPassword)
{
    struct Case {
        const char* first;
        const char* second;
        Outcome outcome;
        const char* english;
    };
    // Only the pair of two empty strings gives Empty; any two different strings give Mismatch,
    // even when one is empty, so the mismatch check must come first. "Secret" against "secret"
    // shows the comparison is case-sensitive.
    const Case cases[] = {
        {"", "", Outcome::Empty, "The new password is empty."},
        {"Secret", "secret", Outcome::Mismatch, "Passwords do not match."},
        {"Secret", "", Outcome::Mismatch, "Passwords do not match."},
        {"", "Secret", Outcome::Mismatch, "Passwords do not match."},
    };
    ASSERT_EQ(login.Login("admin", kAdminPassword).role, LoginRole::Administrators);
    // The stored hash is kept so the end of the test can prove that no refused attempt wrote
    // anything.
    const std::string stored = StoredPassword("admin");
    for (const Case& c : cases) {
        const ChangePasswordAnswer answer = rules.Confirm(c.first, c.second);
        EXPECT_EQ(answer.outcome, c.outcome);
        EXPECT_EQ(answer.message, c.english);
        EXPECT_FALSE(answer.changed);
    }
    // Language 1 changes only the texts; the same inputs keep the same outcomes.
    core.SetLanguage(1);
    EXPECT_EQ(rules.Confirm("", "").message, "密碼不能是空白.");
    EXPECT_EQ(rules.Confirm("a", "b").message, "密碼不相符，無法修改.");
    EXPECT_EQ(StoredPassword("admin"), stored);
}

TEST_F(ChangePasswordRulesTest, WithAutoLoginOnTheRememberedHashFollowsTheChange)
{
    ASSERT_EQ(login.Login("admin", kAdminPassword).role, LoginRole::Administrators);
    // Turning auto-login on here makes the settings file remember the admin account that is logged
    // in.
    ASSERT_TRUE(login.ToggleAutoLogin());
    core.SetLanguage(1);
    // The quote in the password checks that it is hashed and stored as typed.
    const ChangePasswordAnswer answer = rules.Confirm("New'Pass", "New'Pass");
    EXPECT_EQ(answer.outcome, Outcome::Attempted);
    EXPECT_EQ(answer.message, "密碼變更成功");
    // Attempted alone does not mean success; only changed true does, as the deleted-account test
    // shows.
    EXPECT_TRUE(answer.changed);
    const std::string stored = StoredPassword("admin");
    EXPECT_EQ(CheckPassword("New'Pass", stored), PasswordCheck::Match);
    // Both the live login and the settings file must carry the new hash, or the next automatic
    // login would fail with the old one.
    EXPECT_EQ(core.GetLogin().Certificate, stored);
    EXPECT_EQ(Settings().ReadLogin().Certificate, stored);

    // The next start logs in with it.
    login.Logout();
    EXPECT_EQ(login.AutoLogin().role, LoginRole::Administrators);
}

TEST_F(ChangePasswordRulesTest, WithAutoLoginOffOrAnotherAccountRememberedTheFileIsNotTouched)
{
    AddAccount("user", QuickHash("pw"), kUsersGroup, true);
    ASSERT_EQ(login.Login("admin", kAdminPassword).role, LoginRole::Administrators);
    // With auto-login off, the settings file must stay byte for byte the same after a successful
    // change.
    const std::string fileBefore = test::ReadFile(Settings().FilePath());
    EXPECT_TRUE(rules.Confirm("Second", "Second").changed);
    EXPECT_EQ(test::ReadFile(Settings().FilePath()), fileBefore);

    // Auto-login now remembers admin; the change below is made while another account is logged in.
    ASSERT_TRUE(login.ToggleAutoLogin());
    login.Logout();
    ASSERT_EQ(login.Login("user", "pw").role, LoginRole::Users);
    const std::string remembered = core.GetLogin().Certificate;
    EXPECT_TRUE(rules.Confirm("user-new", "user-new").changed);
    EXPECT_EQ(CheckPassword("user-new", StoredPassword("user")), PasswordCheck::Match);
    EXPECT_EQ(core.GetLogin().Certificate, remembered);
    // Changing the user's password leaves the remembered certificate alone, and the file still
    // names admin.
    EXPECT_EQ(Settings().ReadLogin().Certificate, remembered);
    EXPECT_EQ(Settings().ReadLogin().CertificateUserID, "admin");
}

TEST_F(ChangePasswordRulesTest, AnAccountDeletedMeanwhileIsAFailureNotASuccess)
{
    // The apostrophe in the user ID checks that the lookup matches the ID as given.
    AddAccount("gone's", QuickHash("pw"), kAdministratorsGroup, true);
    ASSERT_EQ(login.Login("gone's", "pw").role, LoginRole::Administrators);
    const LOGIN_INFO before = core.GetLogin();
    // The row is removed behind the page's back, as another console could remove it.
    core.GetConfigDatabase().Execute("DELETE FROM SysUserInfo WHERE UserID=?", {"gone's"});
    const std::string adminHash = StoredPassword("admin");

    const ChangePasswordAnswer answer = rules.Confirm("x", "x");
    EXPECT_EQ(answer.outcome, Outcome::Attempted);
    EXPECT_FALSE(answer.changed);
    EXPECT_EQ(answer.message, ChangePasswordRules::kNoAccount.English);
    EXPECT_EQ(core.GetLogin().Certificate, before.Certificate);
    // The admin hash is unchanged, so the update did not fall through to some other account.
    EXPECT_EQ(StoredPassword("admin"), adminHash);
}

// The database's own words come only as the second line under the dialog's text.
TEST_F(ChangePasswordRulesTest, AFileThatDoesNotOpenIsSaidInTheDialogsWords)
{
    ASSERT_EQ(login.Login("admin", kAdminPassword).role, LoginRole::Administrators);
    // Without the database file, opening fails, and the error text becomes the second line of the
    // message.
    std::filesystem::remove(folder.File("Config.a"));
    ChangePasswordAnswer answer = rules.Confirm("x", "x");
    EXPECT_EQ(answer.outcome, Outcome::Attempted);
    EXPECT_FALSE(answer.changed);
    // The first line is the dialog's own text; the database's text after it stays the same in
    // either language.
    EXPECT_TRUE(answer.message.starts_with("Your password was not changed.\nCannot open file error: "))
        << answer.message;
    core.SetLanguage(1);
    answer = rules.Confirm("x", "x");
    EXPECT_TRUE(answer.message.starts_with("密碼未變更.\nCannot open file error: ")) << answer.message;
}

} // namespace
} // namespace zelmora
