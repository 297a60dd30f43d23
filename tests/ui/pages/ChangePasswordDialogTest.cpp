/*
 * Tests the change-password dialog through its two edits and two buttons over a fresh config
 * logged in as admin. A confirm with mismatched or empty text must leave the dialog open and add
 * an error box. Cancel closes it, and a later showing starts with cleared edits. A matching
 * confirm stores a hash that CheckPassword accepts, and reports success in the host's language.
 */
#include "ui/TChangePasswordDlg_Form.h"

#include "config/NewConfigFile.h"
#include "config/SchemaUpgrades.h"
#include "console/pages/OperatorLogin.h"
#include "platform/PasswordHash.h"
#include "ui/pages/FakePageHost.h"
#include "ui/pages/PageScreenshot.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include <gtest/gtest.h>

namespace zelmora {
namespace {

class ChangePasswordDialogTest : public ::testing::Test {
protected:
    ChangePasswordDialogTest()
    {
        MakeNewConfigFile(host.Folder().File("Config.a"), "Admin-Pass1");
        CreateSystemLogsTable(host.Core().GetConfigDatabase());
        // The admin login comes before the dialog is used, so its confirm has a logged-in user
        // whose row it can update.
        OperatorLogin(host.Core()).Login("admin", "Admin-Pass1");
    }

    void Confirm(const QString& first, const QString& second)
    {
        dialog.spSkinPasswordEdit1->setText(first);
        dialog.spSkinPasswordEdit2->setText(second);
        dialog.spSkinButton1->click();
    }

    test::FakePageHost host;
    QWidget owner;
    // Declared after host and owner, so it is built after them and destroyed before them.
    TChangePasswordDlg_Form dialog{host, &owner};
};

TEST_F(ChangePasswordDialogTest, FailedChecksKeepItOpenAndEachShowingStartsEmpty)
{
    dialog.show();
    // Only the letter case differs, so matching is case-sensitive; a failed check also keeps what
    // was typed.
    Confirm("abc", "ABC");
    EXPECT_TRUE(dialog.isVisible());
    EXPECT_EQ(dialog.spSkinPasswordEdit2->text(), "ABC");
    Confirm("", "");
    EXPECT_TRUE(dialog.isVisible());
    EXPECT_EQ(host.errorBoxes, (std::vector<QString>{"Passwords do not match.", "The new password is empty."}));

    dialog.spSkinPasswordEdit1->setText("left over");
    // The second button cancels: it hides without an information box, and the next show clears the
    // leftover text.
    dialog.spSkinButton2->click();
    EXPECT_FALSE(dialog.isVisible());
    dialog.show();
    EXPECT_TRUE(dialog.spSkinPasswordEdit1->text().isEmpty());
    EXPECT_TRUE(host.informationBoxes.empty());
}

TEST_F(ChangePasswordDialogTest, ConfirmStoresTheNewPasswordAndCloses)
{
    host.SetLanguage(1);
    dialog.show();
    EXPECT_EQ(dialog.windowTitle(), "變更密碼");
    Confirm("New-Pass", "New-Pass");
    EXPECT_FALSE(dialog.isVisible());
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
    EXPECT_EQ(host.informationBoxes, std::vector<QString>{"密碼變更成功"});
    const auto rows = host.Core().GetConfigDatabase().Query("SELECT UserPassword FROM SysUserInfo");
    // The column holds a hash, so the test checks it with CheckPassword instead of comparing text.
    EXPECT_EQ(CheckPassword("New-Pass", rows.at(0).Text(0)), PasswordCheck::Match);
}

TEST_F(ChangePasswordDialogTest, ScreenshotsInBothLanguages)
{
    for (const int language : {0, 1}) {
        host.SetLanguage(language);
        dialog.show();
        dialog.spSkinPasswordEdit1->setText("secret");
        EXPECT_EQ(dialog.spSkinLabel2->text(), language == 1 ? "請再次輸入密碼:" : "Confirm new password:");
        test::SavePageScreenshot(dialog, "ChangePasswordDlg_Form", language);
        // Hidden each round so the next show runs again under the new language.
        dialog.hide();
    }
}

} // namespace
} // namespace zelmora
