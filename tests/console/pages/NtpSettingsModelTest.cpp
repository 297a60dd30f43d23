/*
 * Tests the NTP settings page model against a real ConsoleCore rooted in a temporary folder. Show
 * loads the core's settings into the fields, Modify opens editing, and Save or Cancel ends it. The
 * checks cover what Save hands to the core and writes to history.ini, what a failed write leaves
 * behind, and when the last synchronisation time counts as new.
 */
#include "console/pages/NtpSettingsModel.h"

#include "console/ConsoleCore.h"
#include "support/TempFolder.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace zelmora {
namespace {

class NtpSettingsModelTest : public ::testing::Test {
protected:
    test::TempFolder folder;
    // The folder path gets a trailing slash because history.ini is looked up as a file inside that
    // folder.
    ConsoleCore core{folder.Path() + "/", nullptr};
    // model is declared after core, so core is already built when the model takes it.
    NtpSettingsModel model{core};
};

TEST_F(NtpSettingsModelTest, SaveRoundTripsTheFourFieldsAndLeavesTheLastSynchronisation)
{
    core.SetSntpLastSyncTime("2026/12/14 08:00:00");
    model.Show();
    EXPECT_EQ(model.Fields().Server1, kDefaultSntpServer);
    EXPECT_EQ(model.Fields().Sync, 24);
    EXPECT_TRUE(model.Fields().Active);

    model.Modify();
    // The fifth value fills the last synchronisation text, and the checks below show that Save
    // does not store it.
    model.Fields() = {"", "time.example.net", 240, false, "not taken"};
    EXPECT_TRUE(model.Save(0).empty());
    EXPECT_FALSE(model.Modes().Editing());

    const SNTP_SETTINGS stored = SettingsFile(folder.File("history.ini")).ReadSntp();
    for (const SNTP_SETTINGS& saved : {core.GetSntpSettings(), stored}) {
        EXPECT_EQ(saved.Server1, "");
        EXPECT_EQ(saved.Server2, "time.example.net");
        EXPECT_EQ(saved.Sync, 240);
        EXPECT_FALSE(saved.Active);
    }
    // The core keeps the time set before Show, while the file that Save wrote holds an empty time.
    EXPECT_EQ(core.GetSntpSettings().LastSyncTime, "2026/12/14 08:00:00");
    EXPECT_EQ(stored.LastSyncTime, "");
}

TEST_F(NtpSettingsModelTest, CancelShowsTheRecordAgainAndAFailedWriteKeepsIt)
{
    model.Show();
    model.Modify();
    model.Fields().Server1 = "typed.example.net";
    model.Cancel();
    EXPECT_EQ(model.Fields().Server1, kDefaultSntpServer);
    // Cancel writes nothing, so the file still does not exist.
    EXPECT_FALSE(std::filesystem::exists(folder.File("history.ini")));

    // A directory with the file's name makes the settings write fail.
    std::filesystem::create_directory(folder.File("history.ini"));
    model.Modify();
    model.Fields().Server1 = "typed.example.net";
    const PageMessages messages = model.Save(1);
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages[0].text, "設定無法寫入 history.ini。");
    // After the refused write the page stays in editing and the core keeps its old server, so the
    // typed text can still be saved.
    EXPECT_TRUE(model.Modes().Editing());
    EXPECT_EQ(core.GetSntpSettings().Server1, kDefaultSntpServer);
}

TEST_F(NtpSettingsModelTest, TheLastSynchronisationIsNewOnlyWhenItDiffersFromTheText)
{
    EXPECT_EQ(model.NewLastSyncTime(""), std::nullopt);
    core.SetSntpLastSyncTime("2026/12/14 09:00:00");
    // Once the core holds a time, it is returned because it differs from the shown text, which is
    // empty.
    EXPECT_EQ(model.NewLastSyncTime(""), "2026/12/14 09:00:00");
    EXPECT_EQ(model.NewLastSyncTime("2026/12/14 09:00:00"), std::nullopt);
}

} // namespace
} // namespace zelmora
