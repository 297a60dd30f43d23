/*
 * Checks which menu actions and tool buttons of the real main window are enabled before login, for
 * each role, and after logout. The fixture builds the form in a temporary folder with a new
 * "Config.a" and a fake audio backend, then adds a second user. LogIn drives the login sheet's own
 * widgets, and EnabledOf reports the enabled names in the order of `names`.
 */
#include "ui/TMainForm.h"

#include "config/NewConfigFile.h"
#include "platform/PasswordHash.h"
#include "support/FakeAudioBackend.h"
#include "support/TempFolder.h"
#include "ui/RecordingMainForm.h"
#include "ui/pages/LoginSheet.h"

#include <QAction>
#include <QLineEdit>
#include <QPushButton>
#include <QToolButton>

#include <gtest/gtest.h>

namespace zelmora {
namespace {

// What login and logout open and close in the real window's menus and tool bar.
class LoginRoleTest : public ::testing::Test {
protected:
    LoginRoleTest()
    {
        // The admin password set here is the one the test later passes to LogIn("admin", ...).
        MakeNewConfigFile(folder.File("Config.a"), "admin-test");
        StartupEnvironment environment;
        environment.Audio = &audio;
        form.FormCreate(environment);
        // Adds the user "op", whose stored hash is made from "pw", so a second role can log in.
        form.Core().GetConfigDatabase().Execute("INSERT INTO SysUserInfo VALUES ('op','Operator',?,1,'true','')",
                                                {MakePasswordHash("pw", 1000)});
    }

    void LogIn(const char* userID, const char* password)
    {
        auto* sheet = form.findChild<LoginSheet*>("LoginSheet");
        sheet->spSkinEdit1->setText(userID);
        sheet->spSkinPasswordEdit1->setText(password);
        // The test checks the new state right after this click, so it relies on the click taking
        // effect before returning.
        sheet->spSkinButton4->click();
    }
    bool Enabled(const char* name)
    {
        // Names starting with "N" are actions and the others are tool buttons, so the action
        // lookup is tried first.
        if (auto* action = form.findChild<QAction*>(name))
            return action->isEnabled();
        return form.findChild<QToolButton*>(name)->isEnabled();
    }
    // The names among `names` that are enabled.
    std::vector<std::string> EnabledOf(const std::vector<const char*>& names)
    {
        std::vector<std::string> enabled;
        for (const char* name : names) {
            if (Enabled(name))
                enabled.push_back(name);
        }
        return enabled;
    }

    test::TempFolder folder;
    test::FakeAudioBackend audio;
    test::RecordingMainForm form{folder.Path() + "/"};
    // EnabledOf keeps this order, so every expected list in the test must name items in the same
    // order.
    const std::vector<const char*> names = {"N5",  "N10", "N43", "N21", "N4", "N59", "N9", "N15", "N20", "N36",
                                            "N23", "N8",  "spSkinSpeedButton1", "spSkinSpeedButton6",
                                            "spSkinSpeedButton9", "spSkinSpeedButton10"};
};

TEST_F(LoginRoleTest, EachRoleOpensItsOwnItemsAndLogoutClosesThemAgain)
{
    using Names = std::vector<std::string>;
    // Even logged out, these three items stay enabled.
    const Names loggedOut = {"N21", "N23", "N8"};
    EXPECT_EQ(EnabledOf(names), loggedOut);

    LogIn("admin", "admin-test");
    EXPECT_EQ(EnabledOf(names), (Names{"N5", "N10", "N43", "N4", "N59", "N9", "N15", "N20", "N36", "N23", "N8",
                                       "spSkinSpeedButton1", "spSkinSpeedButton6", "spSkinSpeedButton9",
                                       "spSkinSpeedButton10"}));
    EXPECT_EQ(form.ActivePage(), "EmptySheet");
    form.findChild<QAction*>("N59")->trigger();
    EXPECT_TRUE(form.findChild<QAction*>("N59")->isChecked());

    // The tenth speed button logs out: it clears N59's check mark and brings back the login page.
    form.findChild<QToolButton*>("spSkinSpeedButton10")->click();
    EXPECT_EQ(EnabledOf(names), loggedOut);
    EXPECT_EQ(form.ActivePage(), "LoginSheet");
    EXPECT_FALSE(form.findChild<QAction*>("N59")->isChecked());

    LogIn("op", "pw");
    EXPECT_EQ(EnabledOf(names), (Names{"N4", "N9", "N15", "N20", "N36", "N23", "N8", "spSkinSpeedButton6",
                                       "spSkinSpeedButton10"}));
    EXPECT_FALSE(form.findChild<QAction*>("N59")->isChecked());
    // As op, triggering N4 also returns the items to the logged-out set.
    form.findChild<QAction*>("N4")->trigger();
    EXPECT_EQ(EnabledOf(names), loggedOut);
    EXPECT_TRUE(form.errorBoxes.empty());
}

} // namespace
} // namespace zelmora
