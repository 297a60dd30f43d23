/*
 * Tests ConfigurationTransfer, which exports the configuration database Config.a and the settings
 * file history.ini as config.backup and history.backup in a chosen folder. Import checks those
 * files and copies them into the program's folder, and the next start swaps them in. Export must
 * give a consistent copy that includes rows held only in WAL, write owner-only files, overwrite an
 * earlier export and refuse the program's own folders. Every Result carries Succeeded and a Text
 * in the language index passed in, and each failing step names its file.
 */
#include "console/pages/ConfigurationTransfer.h"

#include "config/NewConfigFile.h"
#include "console/ConsoleCore.h"
#include "console/PendingImport.h"
#include "support/FakeAudioBackend.h"
#include "support/TempFolder.h"
#include "support/TextFile.h"

#include <gtest/gtest.h>
#include <sqlite3.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>

namespace zelmora {
namespace {

namespace fs = std::filesystem;
using test::TempFolder;

// A connection of another part of the program that keeps the file in WAL
// mode and never checkpoints, so recent rows live only in the "-wal" file.
class WalWriter {
public:
    // Opens an existing file read-write, then switches it to WAL and turns off automatic
    // checkpoints, so each commit stays in the "-wal" file while this connection is open.
    explicit WalWriter(const std::string& path)
    {
        sqlite3_open_v2(path.c_str(), &m_db, SQLITE_OPEN_READWRITE, nullptr);
        Run("PRAGMA journal_mode=WAL");
        Run("PRAGMA wal_autocheckpoint=0");
    }
    // SQLite normally checkpoints the WAL into the main file when the last connection closes, so
    // rows stay WAL-only only while a writer is alive.
    ~WalWriter() { sqlite3_close(m_db); }
    void AddStation(const std::string& customerNO)
    {
        Run("INSERT INTO DeviceLists (CustomerNO,UseState) VALUES ('" + customerNO + "','true')");
    }

private:
    // ASSERT_EQ in a void function only returns from Run; the test goes on, but it is marked
    // failed.
    void Run(const std::string& sql) { ASSERT_EQ(sqlite3_exec(m_db, sql.c_str(), nullptr, nullptr, nullptr), SQLITE_OK); }
    sqlite3* m_db = nullptr;
};

// Keeps only the permission bits. The zero-initialised struct makes a missing file give 0, so a
// mode check also fails when the file is absent.
mode_t ModeOf(const std::string& path)
{
    struct stat status {};
    stat(path.c_str(), &status);
    return status.st_mode & 0777;
}

// Sorted station numbers read through ConfigDatabase, which sees committed rows still held in a
// "-wal" file.
std::vector<std::string> Stations(const std::string& databasePath)
{
    std::vector<std::string> stations;
    for (const DatabaseRow& row : ConfigDatabase(databasePath).Query("SELECT CustomerNO FROM DeviceLists ORDER BY CustomerNO"))
        stations.push_back(row.Text(0));
    return stations;
}

class ConfigurationTransferTest : public ::testing::Test {
protected:
    // Every test starts from a fresh database and a settings file whose language and microphone
    // source the import test checks after a restart.
    ConfigurationTransferTest()
    {
        MakeNewConfigFile(program.File("Config.a"), "admin-test");
        std::ofstream(program.File("history.ini")) << "[SYSTEM]\nLanguage=1\n[DEVICE]\nDefaultMircophoneSource=Microphone\n";
    }
    // ConsoleCore takes its folder with a trailing slash, as the core member below is given.
    std::string Folder(const TempFolder& folder) const { return folder.Path() + "/"; }

    TempFolder program;
    TempFolder exported;
    // The core is built before the constructor body creates Config.a, so constructing it must not
    // need the file.
    ConsoleCore core{program.Path() + "/", nullptr};
    ConfigurationTransfer transfer{core};
};

TEST_F(ConfigurationTransferTest, TheExportIsConsistentOwnerOnlyAndOverwritesAnEarlierOne)
{
    WalWriter running(program.File("Config.a"));
    running.AddStation("1001");
    // The WAL file exists, so row 1001 is not yet in the main file and only a consistent copy can
    // carry it.
    ASSERT_TRUE(fs::exists(program.File("Config.a-wal")));

    ConfigurationTransfer::Result result = transfer.Export(exported.Path(), 0);
    EXPECT_TRUE(result.Succeeded);
    EXPECT_EQ(result.Text, "Export completed.");
    // The row still only in the WAL file is in the copy.
    EXPECT_EQ(Stations(exported.File("config.backup")), (std::vector<std::string>{"1001"}));
    EXPECT_EQ(test::ReadFile(exported.File("history.backup")), test::ReadFile(program.File("history.ini")));
    EXPECT_EQ(ModeOf(exported.File("config.backup")), 0600u);
    EXPECT_EQ(ModeOf(exported.File("history.backup")), 0600u);

    running.AddStation("1002");
    // The earlier backup is made world-readable so the second export must set 0600 again on
    // overwrite.
    chmod(exported.File("history.backup").c_str(), 0644);
    // A trailing slash on the target folder is accepted.
    result = transfer.Export(exported.Path() + "/", 1);
    EXPECT_EQ(result.Text, "系統資料匯出完成");
    EXPECT_EQ(Stations(exported.File("config.backup")), (std::vector<std::string>{"1001", "1002"}));
    EXPECT_EQ(ModeOf(exported.File("history.backup")), 0600u);
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(exported.Path()))
        names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    // Only the two backups remain; no temporary files are left behind.
    EXPECT_EQ(names, (std::vector<std::string>{"config.backup", "history.backup"}));
}

TEST_F(ConfigurationTransferTest, AFailedExportStepIsReportedAsAFailure)
{
    // The target folder does not exist, so the first step, writing config.backup, fails.
    ConfigurationTransfer::Result result = transfer.Export(exported.File("gone"), 0);
    EXPECT_FALSE(result.Succeeded);
    EXPECT_TRUE(result.Text.starts_with("Could not write the config.backup file.Failed to export Data.")) << result.Text;

    fs::remove(program.File("history.ini"));
    result = transfer.Export(exported.Path(), 1);
    EXPECT_FALSE(result.Succeeded);
    EXPECT_TRUE(result.Text.starts_with("無法寫入系統資料檔 history.backup,匯出失敗")) << result.Text;
    // A failure on the settings file leaves no partial history.backup.
    EXPECT_FALSE(fs::exists(exported.File("history.backup")));
}

TEST_F(ConfigurationTransferTest, TheImportChecksEachFileAndReportsEachStep)
{
    TempFolder source;
    ConfigurationTransfer::Result result = transfer.Import(source.Path(), 0);
    EXPECT_FALSE(result.Succeeded);
    EXPECT_EQ(result.Text, "Could not find the config.backup file.Failed to import Data.");
    EXPECT_EQ(transfer.Import(source.Path(), 1).Text, "找不到系統資料檔 config.backup,匯入失敗");

    // A text file under the database's name must be refused before anything reaches the program's
    // folder.
    std::ofstream(source.File("config.backup")) << "[SYSTEM]\nLanguage=1\n"; // a settings file by mistake
    EXPECT_EQ(transfer.Import(source.Path(), 0).Text,
              "The config.backup file is not a configuration database.Failed to import Data.");
    EXPECT_FALSE(fs::exists(program.File("config.backup")));

    ASSERT_TRUE(transfer.Export(source.Path(), 0).Succeeded);
    fs::remove(source.File("history.backup"));
    result = transfer.Import(source.Path(), 0);
    EXPECT_FALSE(result.Succeeded);
    EXPECT_EQ(result.Text, "Could not find the history.backup file.Failed to import Data.");
    EXPECT_EQ(transfer.Import(source.Path(), 1).Text, "找不到系統資料檔 history.backup,匯入失敗");
    // The database alone waits for the next start.
    EXPECT_TRUE(fs::exists(program.File("config.backup")));
    EXPECT_EQ(ModeOf(program.File("config.backup")), 0600u);
    EXPECT_FALSE(fs::exists(program.File("history.backup")));

    // A core whose folder does not exist makes the copy into it fail.
    ConsoleCore elsewhere(program.File("no-such-folder") + "/", nullptr);
    ASSERT_TRUE(transfer.Export(source.Path(), 0).Succeeded);
    result = ConfigurationTransfer(elsewhere).Import(source.Path(), 0);
    EXPECT_FALSE(result.Succeeded);
    EXPECT_TRUE(result.Text.starts_with("Could not copy the config.backup file.Failed to import Data.")) << result.Text;
}

TEST_F(ConfigurationTransferTest, AnImportReplacesTheConfigurationAtTheNextStartAndALeftoverWalDoesNotWin)
{
    WalWriter running(program.File("Config.a"));
    running.AddStation("1001");
    ASSERT_TRUE(transfer.Export(exported.Path(), 0).Succeeded);

    // The second program's folder as a killed run leaves it: a committed row only in its "-wal".
    TempFolder second;
    MakeNewConfigFile(second.File("live.a"), "other-admin");
    {
        WalWriter killed(second.File("live.a"));
        killed.AddStation("9999");
        // The copies are taken while the writer is still open, so each copy's "-wal" holds row
        // 9999 uncheckpointed, as a killed run would leave it.
        for (const char* name : {"Config.a", "check.a"}) {
            fs::copy_file(second.File("live.a"), second.File(name));
            fs::copy_file(second.File("live.a-wal"), second.File(std::string(name) + "-wal"));
        }
    }
    // The check.a copy proves that such a leftover "-wal" would put 9999 back if it were replayed.
    ASSERT_EQ(Stations(second.File("check.a")), (std::vector<std::string>{"9999"}));

    ConsoleCore secondCore(Folder(second), nullptr);
    const ConfigurationTransfer::Result result = ConfigurationTransfer(secondCore).Import(exported.Path(), 0);
    EXPECT_TRUE(result.Succeeded);
    EXPECT_EQ(result.Text, "Please restart the program to apply import data.");
    // In.(1) gives the language-1 text of the same message.
    EXPECT_EQ(ConfigurationTransfer::kImportCompleted.In(1), "系統資料匯入完成，請重新啟動軟體讓設定生效");

    test::FakeAudioBackend audio;
    StartupEnvironment environment;
    environment.Audio = &audio;
    ConsoleCore nextStart(Folder(second), nullptr);
    // FormCreate with a fake audio backend is the next start; it performs the pending swap.
    ASSERT_EQ(nextStart.FormCreate(environment), StageOneResult::Passed);
    // Only the imported station is present, so the leftover "-wal" of the old Config.a was not
    // replayed over the new file.
    EXPECT_EQ(Stations(second.File("Config.a")), (std::vector<std::string>{"1001"}));
    // The language was read before the swap; the settings read after it are the imported ones.
    EXPECT_EQ(nextStart.GetSettingsFile().ReadLanguage(), 1);
    EXPECT_EQ(nextStart.GetDefaultMicrophoneSource(), "Microphone");
    EXPECT_FALSE(fs::exists(second.File("config.backup")));
    // The start consumes both backups, so a second start would not import again.
    EXPECT_FALSE(fs::exists(second.File("history.backup")));
}

// Backups left in the program's folder are what the next start swaps in:
// every change made after the export would be rolled back. The folder is
// refused under any name that reaches it, and so are the program's own
// sub-folders; nothing is written there.
TEST_F(ConfigurationTransferTest, AnExportIntoTheProgramsOwnFoldersIsRefused)
{
    fs::create_directory(program.File("Logs"));
    fs::create_directory(program.File("sub"));
    TempFolder links;
    // A link gives one more name that resolves to the program's folder.
    fs::create_directory_symlink(program.Path(), links.File("program"));
    // Each name reaches the program's folder or a sub-folder of it: the plain path, the path with
    // a slash, a path through "..", the link, and Logs.
    for (const std::string& folder : {program.Path(), Folder(program), program.File("sub/.."), links.File("program"),
                                      program.File("Logs")}) {
        SCOPED_TRACE(folder);
        ConfigurationTransfer::Result result = transfer.Export(folder, 0);
        EXPECT_FALSE(result.Succeeded);
        EXPECT_EQ(result.Text, "The program's own folder cannot hold an export. Failed to export Data.");
        EXPECT_EQ(transfer.Export(folder, 1).Text, "不可匯出至系統程式目錄,匯出失敗");
    }
    EXPECT_FALSE(fs::exists(program.File("config.backup")));
    EXPECT_FALSE(fs::exists(program.File("Logs/config.backup")));

    // A station added after a refused export is still there after the next start's import step.
    {
        WalWriter running(program.File("Config.a"));
        running.AddStation("2001");
    }
    // With no backups pending, the import step leaves the newer station in place.
    PendingImport(Folder(program)).Apply();
    EXPECT_EQ(Stations(program.File("Config.a")), (std::vector<std::string>{"2001"}));
    // An ordinary folder still takes the export; a link left under a part
    // file's name there is replaced, never written through.
    std::ofstream(exported.File("victim")) << "kept";
    // The test expects Export to replace a link found at a part name, not write through it, so the
    // file the link points to stays "kept".
    fs::create_symlink(exported.File("victim"), exported.File("history.backup.part"));
    fs::create_symlink(exported.File("victim"), exported.File("config.backup.part"));
    EXPECT_TRUE(transfer.Export(exported.Path(), 0).Succeeded);
    EXPECT_EQ(test::ReadFile(exported.File("victim")), "kept");
    EXPECT_EQ(test::ReadFile(exported.File("history.backup")), test::ReadFile(program.File("history.ini")));
}

} // namespace
} // namespace zelmora
