#include "console/pages/ShutdownCheck.h"

#include "config/NewConfigFile.h"
#include "console/ConsoleCore.h"
#include "support/FakeAudioBackend.h"
#include "support/TempFolder.h"

#include <gtest/gtest.h>

#include <filesystem>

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

// One start, one shutdown row: the confirmed close writes it, the stop that
// follows (here the core's end) writes no second one. Each start writes it in
// the language in force with the operator's name.
TEST(ShutdownCheckTest, EachStartWritesOneShutdownRowInTheLanguageInForce)
{
    test::TempFolder folder;
    test::FakeAudioBackend audio;
    MakeNewConfigFile(folder.File("Config.a"), "admin-test");
    for (const int language : {0, 1}) {
        ConsoleCore core(folder.Path() + "/", nullptr);
        StartupEnvironment environment;
        environment.Audio = &audio;
        ASSERT_EQ(core.FormCreate(environment), StageOneResult::Passed);
        core.SetLanguage(language);
        LOGIN_INFO login;
        login.UserID = "admin";
        login.UserGroup = kAdministratorsGroup;
        core.SetLogin(login);
        core.WriteShutdownLog();
        core.WriteShutdownLog();
        core.StopSystem();
    }
    // The start-up rows are written before anybody has logged in.
    std::vector<std::string> rows;
    for (const DatabaseRow& row : ConfigDatabase(folder.File("Config.a")).Query("SELECT UserName,ContentText FROM SystemLogs"))
        rows.push_back(row.Text(0) + "|" + row.Text(1));
    EXPECT_EQ(rows, (std::vector<std::string>{"|Startup program.", "admin|Shutdown program.", "|Startup program.",
                                              "admin|程式關閉."}));
}

// A stop without the confirmed close (a termination signal) writes the row
// itself; a start that never wrote its start-up row (no "Config.a") writes none.
TEST(ShutdownCheckTest, AStopWithoutTheCloseWritesTheRowOnlyAfterAStartUpRow)
{
    test::TempFolder folder;
    test::FakeAudioBackend audio;
    StartupEnvironment environment;
    environment.Audio = &audio;
    {
        ConsoleCore core(folder.Path() + "/", nullptr);
        EXPECT_EQ(core.FormCreate(environment), StageOneResult::NoConfigFile);
        core.StopSystem();
    }
    EXPECT_FALSE(std::filesystem::exists(folder.File("Config.a")));
    MakeNewConfigFile(folder.File("Config.a"), "admin-test");
    {
        ConsoleCore core(folder.Path() + "/", nullptr);
        ASSERT_EQ(core.FormCreate(environment), StageOneResult::Passed);
        core.StopSystem();
        core.StopSystem();
    }
    std::vector<std::string> texts;
    for (const DatabaseRow& row : ConfigDatabase(folder.File("Config.a")).Query("SELECT ContentText FROM SystemLogs"))
        texts.push_back(row.Text(0));
    EXPECT_EQ(texts, (std::vector<std::string>{"Startup program.", "Shutdown program."}));
}

} // namespace
} // namespace zelmora
