/*
 * Tests the login page inside a plain window that holds a checkable action named N59, which stands
 * for the main window's auto-login item. LogIn fills both fields and clicks the login button. The
 * fake host records the role changes, the active page and the message boxes that follow. Each test
 * starts from a config file made with a known admin password, with the system logs table created
 * before the page is shown.
 */
#include "ui/pages/LoginSheet.h"

#include "config/NewConfigFile.h"
#include "config/SchemaUpgrades.h"
#include "platform/PasswordHash.h"
#include "ui/TChangePasswordDlg_Form.h"
#include "ui/pages/FakePageHost.h"
#include "ui/pages/PageScreenshot.h"

#include <QAction>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include <gtest/gtest.h>

namespace zelmora {
namespace {

// The password given to the admin account of the new config file, and the one the tests log in
// with.
constexpr const char* kAdminPassword = "Admin-Pass1";

// The login page in a window that holds the auto-login item, as the main window does.
class LoginSheetTest : public ::testing::Test {
protected:
    LoginSheetTest()
    {
        MakeNewConfigFile(host.Folder().File("Config.a"), kAdminPassword);
        CreateSystemLogsTable(host.Core().GetConfigDatabase());
        // The item carries the name that ActionTriggered is given below, and it is checkable so
        // its checked state can be read.
        autoLoginItem->setObjectName("N59");
        autoLoginItem->setCheckable(true);
        window.resize(700, 420);
        (new QVBoxLayout(&window))->addWidget(&sheet);
        host.AddPage(sheet, "LoginSheet");
        sheet.SetLanguageTexts(host.Language());
        host.ShowPage("LoginSheet");
    }

    void LogIn(const QString& userID, const QString& password)
    {
        sheet.spSkinEdit1->setText(userID);
        sheet.spSkinPasswordEdit1->setText(password);
        sheet.spSkinButton4->click();
    }

    test::FakePageHost host;
    QWidget window;
    // Declared after window, so the window exists when the action and the sheet are made with it
    // as their parent; the sheet is destroyed first and leaves the window before the window
    // deletes its children.
    QAction* autoLoginItem = new QAction(&window);
    LoginSheet sheet{host, &window};
};

TEST_F(LoginSheetTest, TheFieldsAreCheckedBeforeAnythingIsTried)
{
    // Empties any user ID the page has already filled in, so the first attempt really has an empty
    // user ID.
    sheet.spSkinEdit1->clear();
    LogIn("", "x");
    LogIn("admin", "");
    host.SetLanguage(1);
    LogIn("", "");
    // One box for each attempt, with the user ID checked before the password; the third box comes
    // after the switch to language 1, so it is in that language.
    EXPECT_EQ(host.informationBoxes,
              (std::vector<QString>{"Please Enter User ID.", "Please Enter Password.", "帳號不能空白"}));
    EXPECT_TRUE(host.roleChanges.empty());
}

TEST_F(LoginSheetTest, AnAdministratorLoginOpensTheConsoleAndShowsTheEmptyPage)
{
    LogIn("admin", kAdminPassword);
    EXPECT_TRUE(host.informationBoxes.empty());
    EXPECT_EQ(host.roleChanges, std::vector<LoginRole>{LoginRole::Administrators});
    EXPECT_EQ(host.ActivePage(), "EmptySheet");
    EXPECT_FALSE(autoLoginItem->isChecked());

    sheet.ActionTriggered("N59");
    EXPECT_TRUE(autoLoginItem->isChecked());
    EXPECT_TRUE(host.Core().GetSettingsFile().ReadLogin().AutoLogin);

    // The tool bar's logout closes the console again; automatic login stays on but shows unchecked.
    sheet.ActionTriggered("spSkinSpeedButton10");
    EXPECT_EQ(host.roleChanges.back(), LoginRole::Nobody);
    EXPECT_EQ(host.ActivePage(), "LoginSheet");
    EXPECT_FALSE(autoLoginItem->isChecked());
    EXPECT_EQ(sheet.spSkinEdit1->text(), "admin");
    EXPECT_TRUE(sheet.spSkinPasswordEdit1->text().isEmpty());

    // At the next start the remembered hash logs the administrator in, and N59 shows checked.
    sheet.AutoLogin();
    EXPECT_EQ(host.roleChanges.back(), LoginRole::Administrators);
    EXPECT_TRUE(autoLoginItem->isChecked());
}

TEST_F(LoginSheetTest, AFailedAttemptIsOfferedAgainAndAUsersLoginLeavesAutoLoginUnchecked)
{
    // Adds user op with a hash of "pw" and the role the test later sees as Users.
    host.Core().GetConfigDatabase().Execute("INSERT INTO SysUserInfo VALUES ('op','Operator',?,1,'true','')",
                                            {MakePasswordHash("pw", 1000)});
    // The password differs only in case, and the login fails.
    LogIn("op", "PW");
    EXPECT_EQ(host.informationBoxes,
              std::vector<QString>{"Login Failed.Please check your User ID and Password."});
    // Leaving the page and coming back keeps the user ID that was typed.
    host.ShowPage("EmptySheet");
    host.ShowPage("LoginSheet");
    EXPECT_EQ(sheet.spSkinEdit1->text(), "op");

    // Auto-login is switched on in the core before a user logs in, yet the item must still show
    // unchecked afterwards.
    LOGIN_INFO login = host.Core().GetLogin();
    login.AutoLogin = true;
    host.Core().SetLogin(login);
    LogIn("op", "pw");
    EXPECT_EQ(host.roleChanges, std::vector<LoginRole>{LoginRole::Users});
    EXPECT_FALSE(autoLoginItem->isChecked());
}

TEST_F(LoginSheetTest, ScreenshotsInBothLanguages)
{
    for (const int language : {0, 1}) {
        host.SetLanguage(language);
        sheet.SetLanguageTexts(language);
        sheet.spSkinPasswordEdit1->setText("secret");
        EXPECT_EQ(sheet.spSkinButton4->text(), language == 1 ? "登入" : "LOGIN");
        test::SavePageScreenshot(window, "LoginSheet", language);
        // Checks that an installed font covers the button text and the sample characters, so the
        // language 1 screenshot can be read.
        if (language == 1)
            EXPECT_TRUE(test::InstalledFontCovers(sheet.spSkinButton4->text() + "帳號密碼"));
    }
}

} // namespace
} // namespace zelmora
