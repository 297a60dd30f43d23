/*
 * Tests OperatorLogin against the accounts fixture's database and settings file. Login first
 * refuses empty fields, then checks the account's stored hash, group and state, and records the
 * operator, system log rows and the remembered user ID. ToggleAutoLogin writes or clears the
 * certificate, meaning the stored hash and its account. AutoLogin reads that certificate after a
 * simulated restart. Older Base64 passwords and certificates are accepted once and then replaced
 * by a hash.
 */
#include "console/pages/OperatorLogin.h"

#include "console/pages/AccountsFixture.h"
#include "runtime/ReportCapture.h"
#include "runtime/ReportErrorInfo.h"
#include "support/TextFile.h"

#include <gtest/gtest.h>

namespace zelmora {
namespace {

using test::AccountsFixture;

class OperatorLoginTest : public AccountsFixture {
protected:
    OperatorLogin login{core};
};

TEST_F(OperatorLoginTest, EmptyFieldsAreRefusedFirstAndWriteNothing)
{
    struct Case {
        const char* userID;
        const char* password;
        int language;
        const char* message;
    };
    // The user ID is checked before the password, and the language value picks the English (0) or
    // Chinese (1) text.
    const Case cases[] = {
        {"", "x", 0, "Please Enter User ID."},
        {"", "", 1, "帳號不能空白"},
        {"admin", "", 0, "Please Enter Password."},
        {"admin", "", 1, "密碼不能空白"},
    };
    for (const Case& c : cases) {
        core.SetLanguage(c.language);
        const LoginAnswer answer = login.Login(c.userID, c.password);
        EXPECT_EQ(answer.role, LoginRole::Nobody);
        EXPECT_EQ(answer.message, c.message);
    }
    // A refused empty field touches neither the settings file nor the system log.
    EXPECT_FALSE(Settings().Exists());
    EXPECT_TRUE(SystemLog().empty());
}

TEST_F(OperatorLoginTest, AnAdministratorLoginRemembersTheStoredHashNeverThePassword)
{
    const LoginAnswer answer = login.Login("admin", kAdminPassword);
    EXPECT_EQ(answer.role, LoginRole::Administrators);
    EXPECT_EQ(answer.message, "");
    const LOGIN_INFO info = core.GetLogin();
    EXPECT_EQ(info.UserID, "admin");
    EXPECT_EQ(info.UserGroup, kAdministratorsGroup);
    EXPECT_EQ(info.Certificate, StoredPassword("admin"));
    EXPECT_EQ(info.CertificateUserID, "admin");
    EXPECT_EQ(SystemLog(), (std::vector<std::string>{"admin: Login Successful."}));
    EXPECT_EQ(Settings().ReadLoginUserID(""), "admin");
    EXPECT_EQ(test::ReadFile(Settings().FilePath()).find(kAdminPassword), std::string::npos);
}

TEST_F(OperatorLoginTest, WrongPasswordsUnknownAndDisabledAccountsGetOneFailureText)
{
    AddAccount("off", QuickHash("pw"), kAdministratorsGroup, false);
    core.SetLanguage(1);
    // All four kinds of failure get the same message and the same form of log row, so the answer
    // does not say which part was wrong.
    const std::pair<const char*, const char*> attempts[] = {
        {"admin", "admin-pass1"}, // differs in letter case only
        {"admin", "Admin-Pass1 "},
        {"nobody", kAdminPassword},
        {"off", "pw"},
    };
    std::vector<std::string> expectedLog;
    for (const auto& [userID, password] : attempts) {
        const LoginAnswer answer = login.Login(userID, password);
        EXPECT_EQ(answer.role, LoginRole::Nobody) << userID;
        EXPECT_EQ(answer.message, "登入失敗，請檢查帳號或是密碼.") << userID;
        // The row starts with an empty operator name before the colon, because nobody is logged
        // in, and ends with the attempted ID.
        expectedLog.push_back(": 登入失敗.帳號: " + std::string(userID));
        // The attempt's user ID is what the login page offers next.
        EXPECT_EQ(login.LoginPageUserID("shown"), userID);
    }
    EXPECT_EQ(SystemLog(), expectedLog);
    // Failed attempts never set a logged-in group.
    EXPECT_EQ(core.GetLogin().UserGroup, kNobodyLoggedIn);
}

TEST_F(OperatorLoginTest, TheLoginPageOffersAdminUntilTheSettingsFileExists)
{
    // Before any settings file exists the given ID is passed through; once the file exists,
    // "admin" is offered instead.
    EXPECT_EQ(login.LoginPageUserID("shown"), "shown");
    Settings().WriteAutoLogin(false);
    EXPECT_EQ(login.LoginPageUserID("shown"), "admin");
}

TEST_F(OperatorLoginTest, AUsersLoginKeepsTheRememberedLoginAndLeavesAutoLoginUnchecked)
{
    AddAccount("o'brien", QuickHash("pw"), kUsersGroup, true);
    LOGIN_INFO before = core.GetLogin();
    before.AutoLogin = true;
    before.Certificate = "$pbkdf2-sha256$remembered";
    before.CertificateUserID = "admin";
    // This plants an auto login remembered for admin, to show that a Users login does not
    // overwrite it.
    core.SetLogin(before);

    const LoginAnswer answer = login.Login("o'brien", "pw");
    EXPECT_EQ(answer.role, LoginRole::Users);
    const LOGIN_INFO after = core.GetLogin();
    EXPECT_EQ(after.UserID, "o'brien");
    EXPECT_EQ(after.UserGroup, kUsersGroup);
    EXPECT_EQ(after.Certificate, before.Certificate);
    EXPECT_EQ(after.CertificateUserID, "admin");
    // The auto login box is offered ticked only for administrators.
    EXPECT_FALSE(login.AutoLoginChecked(answer.role));
    EXPECT_TRUE(login.AutoLoginChecked(LoginRole::Administrators));
    EXPECT_EQ(SystemLog().back(), "o'brien: Login Successful.");
}

TEST_F(OperatorLoginTest, AStoredGroupOtherThanZeroOrOneLogsNobodyInAndLogsNothing)
{
    AddAccount("two", QuickHash("pw"), 2, true);
    // The group column holds the text 'abc' here, which is also not one of the two known groups.
    core.GetConfigDatabase().Execute("INSERT INTO SysUserInfo VALUES ('text','n',?,'abc','true','')",
                                     {QuickHash("pw")});
    for (const char* userID : {"two", "text"}) {
        const LoginAnswer answer = login.Login(userID, "pw");
        EXPECT_EQ(answer.role, LoginRole::Nobody);
        // These accounts get the failure text but, unlike wrong passwords, no log row.
        EXPECT_EQ(answer.message, OperatorLogin::kLoginFailed.English);
    }
    EXPECT_TRUE(SystemLog().empty());
    EXPECT_EQ(core.GetLogin().UserGroup, kNobodyLoggedIn);
}

TEST_F(OperatorLoginTest, ALegacyBase64PasswordIsAcceptedOnceAndThenStoredHashed)
{
    AddAccount("old", Base64Encode("Old-Pass"), kAdministratorsGroup, true);
    AddAccount("other", Base64Encode("Old-Pass"), kUsersGroup, true);
    // The Base64 form is compared exactly, so a case difference is refused and nothing is
    // rewritten.
    EXPECT_EQ(login.Login("old", "old-pass").role, LoginRole::Nobody);
    EXPECT_EQ(StoredPassword("old"), Base64Encode("Old-Pass"));

    // A successful Base64 match rewrites only this account's password as a hash, and the
    // certificate takes the new hash. The other account with the same text keeps its Base64 form.
    EXPECT_EQ(login.Login("old", "Old-Pass").role, LoginRole::Administrators);
    const std::string stored = StoredPassword("old");
    EXPECT_EQ(CheckPassword("Old-Pass", stored), PasswordCheck::Match) << stored;
    EXPECT_EQ(core.GetLogin().Certificate, stored);
    EXPECT_EQ(StoredPassword("other"), Base64Encode("Old-Pass"));

    login.Logout();
    EXPECT_EQ(login.Login("old", "Old-Pass").role, LoginRole::Administrators);
    // After the rewrite, the Base64 text itself no longer works as a password.
    EXPECT_EQ(login.Login("old", Base64Encode("Old-Pass")).role, LoginRole::Nobody);
}

TEST_F(OperatorLoginTest, ALegacyPasswordThatCannotBeRewrittenStillLogsIn)
{
    ReportCapture capture;
    ReportErrorInfo errorInfo;
    errorInfo.SetSendToDebugOutput(true);
    // Reports go to debug output, where capture collects them.
    core.GetErrorReporter().SetInfo(&errorInfo);
    AddAccount("old", Base64Encode("Old-Pass"), kUsersGroup, true);
    // A trigger stands in for a file that refuses the write.
    core.GetConfigDatabase().Execute(
        "CREATE TRIGGER refuse BEFORE UPDATE ON SysUserInfo BEGIN SELECT RAISE(ABORT, 'refused'); END");
    // The hash cannot be stored because the trigger aborts the update, yet the login still
    // succeeds and the Base64 text stays in place.
    EXPECT_EQ(login.Login("old", "Old-Pass").role, LoginRole::Users);
    EXPECT_EQ(StoredPassword("old"), Base64Encode("Old-Pass"));
    // The reporter is detached before the end of the body so it does not keep a pointer to the
    // local errorInfo.
    core.GetErrorReporter().SetInfo(nullptr);
    const std::vector<std::string> reported = capture.Debug();
    ASSERT_EQ(reported.size(), 1u);
    EXPECT_NE(reported[0].find("could not be stored hashed: write data error: refused"), std::string::npos)
        << reported[0];
    // The report names the reason but never contains the password.
    EXPECT_EQ(reported[0].find("Old-Pass"), std::string::npos);
}

TEST_F(OperatorLoginTest, LogoutLogsUnderTheLeavingOperatorAndKeepsTheRememberedLogin)
{
    ASSERT_EQ(login.Login("admin", kAdminPassword).role, LoginRole::Administrators);
    // ToggleAutoLogin returns the new state, which is on here.
    EXPECT_TRUE(login.ToggleAutoLogin());
    const std::string fileBefore = test::ReadFile(Settings().FilePath());
    const LOGIN_INFO before = core.GetLogin();

    login.Logout();
    const LOGIN_INFO after = core.GetLogin();
    EXPECT_EQ(after.UserID, "");
    EXPECT_EQ(after.UserGroup, kNobodyLoggedIn);
    EXPECT_EQ(after.Certificate, before.Certificate);
    EXPECT_TRUE(after.AutoLogin);
    EXPECT_EQ(SystemLog().back(), "admin: Logout Successful.");
    EXPECT_EQ(test::ReadFile(Settings().FilePath()), fileBefore);
}

TEST_F(OperatorLoginTest, TheToggleWritesTheHashAndItsAccountOrClearsThem)
{
    ASSERT_EQ(login.Login("admin", kAdminPassword).role, LoginRole::Administrators);
    EXPECT_TRUE(login.ToggleAutoLogin());
    // Switching on writes the flag, the account's stored hash and that account's ID.
    LOGIN_INFO stored = Settings().ReadLogin();
    EXPECT_TRUE(stored.AutoLogin);
    EXPECT_EQ(stored.Certificate, StoredPassword("admin"));
    EXPECT_EQ(stored.CertificateUserID, "admin");

    // Switching off clears both certificate fields in the file and the flag in the core.
    EXPECT_FALSE(login.ToggleAutoLogin());
    stored = Settings().ReadLogin();
    EXPECT_FALSE(stored.AutoLogin);
    EXPECT_EQ(stored.Certificate, "");
    EXPECT_EQ(stored.CertificateUserID, "");
    EXPECT_FALSE(core.GetLogin().AutoLogin);
}

// Adds a simulated restart, which reloads the login state from the settings file into the core.
class AutoLoginTest : public OperatorLoginTest {
protected:
    // What stage one reads from the file at the next start.
    void Restart()
    {
        LOGIN_INFO fresh = Settings().ReadLogin();
        // The remembered user ID is read separately and becomes the restarted core's user ID.
        fresh.UserID = Settings().ReadLoginUserID("");
        core.SetLogin(fresh);
    }
    // Logs in, switches auto login on so that the certificate is written, and logs out, leaving
    // only the file to act on.
    void SwitchOnAs(const std::string& userID, const std::string& password)
    {
        ASSERT_NE(login.Login(userID, password).role, LoginRole::Nobody);
        ASSERT_TRUE(login.ToggleAutoLogin());
        login.Logout();
    }
};

TEST_F(AutoLoginTest, AGoodCertificateLogsItsAccountInEvenAfterAnotherUserIDWasTried)
{
    SwitchOnAs("admin", kAdminPassword);
    // The failed attempt changes the remembered user ID, yet AutoLogin still logs in the
    // certificate's account.
    login.Login("someone", "else");
    Restart();
    const LoginAnswer answer = login.AutoLogin();
    EXPECT_EQ(answer.role, LoginRole::Administrators);
    EXPECT_EQ(answer.message, "");
    EXPECT_EQ(core.GetLogin().UserID, "admin");
    EXPECT_EQ(SystemLog().back(), "admin: Login Successful.");
}

TEST_F(AutoLoginTest, AStaleCertificateLogsNobodyIn)
{
    AddAccount("second", QuickHash("pw"), kAdministratorsGroup, true);
    SwitchOnAs("second", "pw");
    struct Change {
        const char* what;
        const char* sql;
    };
    const Change changes[] = {
        {"password changed elsewhere", "UPDATE SysUserInfo SET UserPassword='$pbkdf2-sha256$1$AA==$AA==' WHERE UserID='second'"},
        {"account disabled", "UPDATE SysUserInfo SET UseState='false' WHERE UserID='second'"},
        {"account deleted", "DELETE FROM SysUserInfo WHERE UserID='second'"},
    };
    // Each change makes the remembered hash stale. A refusal is logged under the certificate's
    // account, and the row is then put back with the switched-on hash and enabled again.
    for (const Change& change : changes) {
        const std::string stored = StoredPassword("second");
        core.GetConfigDatabase().Execute(change.sql);
        Restart();
        const LoginAnswer answer = login.AutoLogin();
        EXPECT_EQ(answer.role, LoginRole::Nobody) << change.what;
        EXPECT_EQ(answer.message, OperatorLogin::kLoginFailed.English) << change.what;
        EXPECT_EQ(SystemLog().back(), "second: Login Failed.User ID: second") << change.what;
        if (stored != "<none>")
            core.GetConfigDatabase().Execute(
                "UPDATE SysUserInfo SET UserPassword=?, UseState='true' WHERE UserID='second'", {stored});
    }
}

TEST_F(AutoLoginTest, OffOrWithoutACertificateNothingHappens)
{
    SwitchOnAs("admin", kAdminPassword);
    const size_t logRows = SystemLog().size();
    Settings().WriteCertificate("");
    Restart();
    // With auto login on but an empty certificate, nobody is logged in.
    EXPECT_EQ(login.AutoLogin().role, LoginRole::Nobody);
    login.ToggleAutoLogin(); // on with the certificate in memory, then off
    login.ToggleAutoLogin();
    Restart();
    const LoginAnswer answer = login.AutoLogin();
    // With auto login off, AutoLogin gives an empty message and adds no log row.
    EXPECT_EQ(answer.role, LoginRole::Nobody);
    EXPECT_EQ(answer.message, "");
    EXPECT_EQ(SystemLog().size(), logRows);
}

TEST_F(AutoLoginTest, AnOldFilesBase64CertificateLogsInOnceAndIsReplacedByTheHash)
{
    Settings().WriteLoginUserID("admin");
    Settings().WriteAutoLogin(true);
    Settings().WriteCertificate(Base64Encode(kAdminPassword));
    Restart();
    // The Base64 certificate matches the password, so the file's certificate is replaced by the
    // stored hash and its account ID.
    EXPECT_EQ(login.AutoLogin().role, LoginRole::Administrators);
    const LOGIN_INFO stored = Settings().ReadLogin();
    EXPECT_EQ(stored.Certificate, StoredPassword("admin"));
    EXPECT_EQ(stored.CertificateUserID, "admin");

    login.Logout();
    Restart();
    // After the replacement, the hashed certificate alone logs in.
    EXPECT_EQ(login.AutoLogin().role, LoginRole::Administrators);
}

TEST_F(AutoLoginTest, AnOldFilesWrongCertificateIsRefusedAndErased)
{
    Settings().WriteLoginUserID("admin");
    Settings().WriteAutoLogin(true);
    Settings().WriteCertificate(Base64Encode("not the password"));
    Restart();
    // A Base64 certificate that does not match is refused and removed from the file.
    EXPECT_EQ(login.AutoLogin().role, LoginRole::Nobody);
    EXPECT_EQ(Settings().ReadLogin().Certificate, "");
    EXPECT_EQ(test::ReadFile(Settings().FilePath()).find(Base64Encode("not the password")), std::string::npos);
}

} // namespace
} // namespace zelmora
