#include "console/pages/ShutdownCheck.h"

#include "config/NewConfigFile.h"
#include "console/ConsoleCore.h"
#include "support/FakeAudioBackend.h"
#include "support/TempFolder.h"

#include <gtest/gtest.h>

namespace zelmora {
namespace {

TEST(ShutdownCheckTest, OnlyALoggedInAdministratorIsAsked)
{
    using Verdict = ShutdownCheck::Verdict;
    EXPECT_EQ(ShutdownCheck::Check(kNobodyLoggedIn), Verdict::NeedLogin);
    EXPECT_EQ(ShutdownCheck::Check(1), Verdict::NotAdministrator);
    EXPECT_EQ(ShutdownCheck::Check(7), Verdict::NotAdministrator);
    EXPECT_EQ(ShutdownCheck::Check(kAdministratorsGroup), Verdict::AskConfirmation);

    EXPECT_EQ(ShutdownCheck::RefusalText(Verdict::NeedLogin, 0), "Please Login before you shutdown the program.");
    EXPECT_EQ(ShutdownCheck::RefusalText(Verdict::NeedLogin, 1), "請先登入才能結束系統.");
    EXPECT_EQ(ShutdownCheck::RefusalText(Verdict::NotAdministrator, 0), "Only Administrators can shutdown the program.");
    EXPECT_EQ(ShutdownCheck::RefusalText(Verdict::NotAdministrator, 1), "只有管理員才能結束系統.");
    EXPECT_EQ(ShutdownCheck::RefusalText(Verdict::AskConfirmation, 0), "");
    EXPECT_EQ(ShutdownCheck::kConfirmation.In(0), "Unload Zelmora,Are you sure?");
    EXPECT_EQ(ShutdownCheck::kConfirmation.In(1), "軟體即將關閉，您確定嗎?");
}

TEST(ShutdownCheckTest, TheShutdownRowCarriesTheAdministratorAndTheLanguageInForce)
{
    test::TempFolder folder;
    test::FakeAudioBackend audio;
    MakeNewConfigFile(folder.File("Config.a"), "admin-test");
    ConsoleCore core(folder.Path() + "/", nullptr);
    StartupEnvironment environment;
    environment.Audio = &audio;
    ASSERT_EQ(core.FormCreate(environment), StageOneResult::Passed);
    LOGIN_INFO login;
    login.UserID = "admin";
    login.UserGroup = kAdministratorsGroup;
    core.SetLogin(login);

    ShutdownCheck::WriteShutdownLog(core);
    core.SetLanguage(1);
    ShutdownCheck::WriteShutdownLog(core);
    // After the start-up row, which nobody logged in wrote.
    const DatabaseRows rows = core.GetConfigDatabase().Query("SELECT UserName,ContentText FROM SystemLogs");
    ASSERT_EQ(rows.size(), 3u);
    EXPECT_EQ(rows[0].Text(1), "Startup program.");
    EXPECT_EQ(rows[1].Text(0), "admin");
    EXPECT_EQ(rows[1].Text(1), "Shutdown program.");
    EXPECT_EQ(rows[2].Text(1), "程式關閉.");
}

} // namespace
} // namespace zelmora
