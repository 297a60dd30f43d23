/*
 * Tests LogPageModel over a real ConfigDatabase in a temporary folder. The fixture creates the
 * config file and runs the schema upgrades so the SystemLogs and BroadcastLog tables exist, and
 * its helpers insert rows and read stored LogIDs directly. The tests call Fill before reading
 * Rows, deleting or exporting. They check that rows follow LogID order and that titles and
 * questions come in both languages. They also check that grid-row deletes map to exact LogIDs and
 * undo everything on failure, and that the CSV export is strict UTF-8 with RFC 4180 quoting.
 * Export must also refuse links, folders, devices and the program's own files.
 */
#include "console/pages/CsvFile.h"
#include "console/pages/LogPageModel.h"

#include "config/ConfigDatabase.h"
#include "config/NewConfigFile.h"
#include "config/SchemaUpgrades.h"
#include "support/ChildProcess.h"
#include "support/TempFolder.h"
#include "support/TextFile.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>

namespace zelmora {
namespace {

using test::TempFolder;

class LogPageModelTest : public ::testing::Test {
protected:
    // Creates the config file, then brings its schema up to date using the current time.
    LogPageModelTest()
    {
        MakeNewConfigFile(folder.File("Config.a"), "admin-test");
        RunSchemaUpgrades(database, std::chrono::system_clock::now());
    }

    void AddSystemLog(const std::string& user, const std::string& date, const std::string& text)
    {
        // The time is fixed at 08:00:00 and the values are passed as parameters, so quotes in the
        // text need no escaping.
        database.Execute("INSERT INTO SystemLogs (UserName,LogDate,LogTime,ContentText) VALUES(?,?,?,?)",
                         {user, date, "08:00:00", text});
    }
    void AddBroadcastLog(const std::string& time, const std::string& mode, const std::string& target,
                         const std::string& failure)
    {
        database.Execute("INSERT INTO BroadcastLog (BroadcastDateTime,BroadcastType,BroadcastTarget,FailureTarget) "
                         "VALUES(?,?,?,?)",
                         {time, mode, target, failure});
    }
    // Cells[3] is the fourth grid column, the content text of a system log row.
    std::vector<std::string> ContentTexts(const LogPageModel& model)
    {
        std::vector<std::string> texts;
        for (const LogRow& row : model.Rows())
            texts.push_back(row.Cells[3]);
        return texts;
    }
    // Reads LogIDs straight from the table in ascending order, bypassing the model, to check what
    // a delete really removed.
    std::vector<int64_t> StoredIds(const char* table)
    {
        std::vector<int64_t> ids;
        for (const DatabaseRow& row : database.Query(std::string("SELECT LogID FROM ") + table + " ORDER BY LogID"))
            ids.push_back(row.Integer(0));
        return ids;
    }

    TempFolder folder;
    ConfigDatabase database{folder.File("Config.a")};
};

TEST_F(LogPageModelTest, AnEmptyLogShowsNoRowAndOffersNeitherDeleteNorExport)
{
    LogPageModel model(database, LogPageModel::kBroadcastLog);
    // An empty Fill result means success. With no rows, grid row 1 does not exist, so CanDelete(1)
    // and DeleteRows(1, 1, 0) both report nothing to delete.
    EXPECT_EQ(model.Fill(), "");
    EXPECT_TRUE(model.Rows().empty());
    EXPECT_FALSE(model.HasRecords());
    EXPECT_FALSE(model.CanDelete(1));
    EXPECT_FALSE(model.DeleteRows(1, 1, 0).Deleted);
    // kNoRecordToExport is a two-language text picked by In(language).
    EXPECT_EQ(LogPageModel::kNoRecordToExport.In(0), "No Record to export.");
    EXPECT_EQ(LogPageModel::kNoRecordToExport.In(1), "沒有資料可以匯出.");
}

TEST_F(LogPageModelTest, RowsComeInLogIdOrderWhateverTheirDates)
{
    // The dates say nothing about the order: a clock set back still lists the newer entry last.
    AddSystemLog("admin", "2026/12/14", "Startup program.");
    // An empty user name and an apostrophe must pass through Fill unchanged.
    AddSystemLog("", "2025/01/01", "Login Failed.User ID: o'brien");
    AddSystemLog("admin", "2027/06/30", "Shutdown program.");
    LogPageModel model(database, LogPageModel::kSystemLogs);
    ASSERT_EQ(model.Fill(), "");
    EXPECT_EQ(ContentTexts(model),
              (std::vector<std::string>{"Startup program.", "Login Failed.User ID: o'brien", "Shutdown program."}));
    // Cells 0 to 2 are the login ID, date and time.
    EXPECT_EQ(model.Rows()[1].Cells[0], "");
    EXPECT_EQ(model.Rows()[1].Cells[1], "2025/01/01");
    EXPECT_EQ(model.Rows()[1].Cells[2], "08:00:00");
    // Each row carries its stored LogID, so a later delete can target the right entry.
    EXPECT_EQ(model.Rows().front().LogID, StoredIds("SystemLogs").front());
}

TEST_F(LogPageModelTest, TitlesWidthsAndQuestionsInBothLanguages)
{
    LogPageModel system(database, LogPageModel::kSystemLogs);
    LogPageModel broadcast(database, LogPageModel::kBroadcastLog);
    EXPECT_EQ(system.Titles(0), (std::vector<std::string>{"Login ID", "Date", "Time", "Content"}));
    EXPECT_EQ(system.Titles(1), (std::vector<std::string>{"帳號", "日期", "時間", "紀錄資料"}));
    EXPECT_EQ(broadcast.Titles(0),
              (std::vector<std::string>{"Execution time", "Broadcast Mode", "Broadcast Object", "Failure Station"}));
    EXPECT_EQ(broadcast.Titles(1), (std::vector<std::string>{"廣播時間", "廣播模式", "廣播對象", "失敗廣播點"}));
    const auto widths = [](const LogPageModel& model) {
        std::vector<int> widths;
        for (const GridColumn& column : model.Layout().Columns)
            widths.push_back(column.width);
        return widths;
    };
    // Pixel widths per column, in title order.
    EXPECT_EQ(widths(system), (std::vector<int>{80, 100, 100, 520}));
    EXPECT_EQ(widths(broadcast), (std::vector<int>{120, 120, 200, 200}));
    EXPECT_EQ(system.DeleteQuestion(0), "Please confirm you are deleting System Logs.");
    EXPECT_EQ(system.DeleteQuestion(1), "再次確認,\"系統紀錄,確定是否刪除\"");
    EXPECT_EQ(broadcast.DeleteQuestion(0), "Please confirm you are deleting Broadcast Records.");
    EXPECT_EQ(broadcast.DeleteQuestion(1), "再次確認,\"廣播紀錄,確定是否刪除\"");
}

TEST_F(LogPageModelTest, DeletingGridRowsThreeToFiveRemovesExactlyTheirLogIds)
{
    // Ids 1 to 7 are stored; deleting entries 2 and 5 leaves ids 1, 3, 4, 6 and 7.
    for (int i = 1; i <= 7; ++i)
        AddSystemLog("admin", "2026/12/14", "entry " + std::to_string(i));
    // Gaps in the ids: the grid row, not the id, picks the entry.
    database.Execute("DELETE FROM SystemLogs WHERE ContentText IN (?,?)", {"entry 2", "entry 5"});
    LogPageModel model(database, LogPageModel::kSystemLogs);
    ASSERT_EQ(model.Fill(), "");
    ASSERT_EQ(ContentTexts(model),
              (std::vector<std::string>{"entry 1", "entry 3", "entry 4", "entry 6", "entry 7"}));

    // Grid row 0 is the title row, so data rows start at grid row 1.
    EXPECT_FALSE(model.CanDelete(0)); // a selection that starts at the title row
    // Grid rows 2 to 4 are entries 3, 4 and 6, so ids 3, 4 and 6 go and ids 1 and 7 stay; language
    // 1 gives the Chinese success text.
    const LogPageModel::DeleteResult result = model.DeleteRows(2, 4, 1);
    EXPECT_TRUE(result.Deleted);
    EXPECT_EQ(result.Text, "刪除成功");
    EXPECT_EQ(LogPageModel::kDeleted.In(0), "Successfully deleted.");
    // Fill must run again to show the table after the delete.
    ASSERT_EQ(model.Fill(), "");
    EXPECT_EQ(ContentTexts(model), (std::vector<std::string>{"entry 1", "entry 7"}));
    EXPECT_EQ(StoredIds("SystemLogs"), (std::vector<int64_t>{1, 7}));
}

TEST_F(LogPageModelTest, AFailedDeleteKeepsEveryRowAndSaysWhy)
{
    AddBroadcastLog("2026/12/14 08:00:00", "Group", "01", "");
    AddBroadcastLog("2026/12/14 09:00:00", "Group", "02", "");
    LogPageModel model(database, LogPageModel::kBroadcastLog);
    ASSERT_EQ(model.Fill(), "");
    // The second row's delete fails half-way: the first one must come back too.
    database.Execute("CREATE TRIGGER refuse BEFORE DELETE ON BroadcastLog WHEN old.BroadcastTarget='02' "
                     "BEGIN SELECT RAISE(ABORT, 'refused'); END");
    // Grid rows 1 and 2 cover both entries. The trigger aborts the delete of target 02, and both
    // rows must remain, so the two deletes succeed or fail together.
    const LogPageModel::DeleteResult result = model.DeleteRows(1, 2, 0);
    EXPECT_FALSE(result.Deleted);
    EXPECT_EQ(result.Text, "write data error: refused");
    EXPECT_EQ(StoredIds("BroadcastLog").size(), 2u);

    // Once the database file is gone, Fill reports an open error with this prefix and leaves no
    // stale rows.
    std::filesystem::remove(folder.File("Config.a"));
    EXPECT_TRUE(model.Fill().starts_with("Cannot open file error: "));
    EXPECT_TRUE(model.Rows().empty());
}

TEST_F(LogPageModelTest, TheExportIsCsvThatPythonReadsBack)
{
    // Fields with a comma, embedded quotes and Chinese text test quoting and encoding.
    AddBroadcastLog("2026/12/14 08:00:00", "Group Broadcast", "01,02", "");
    AddBroadcastLog("2026/12/14 09:30:00", "廣播", "Hall \"A\", east", "門口\"B\"");
    LogPageModel model(database, LogPageModel::kBroadcastLog);
    ASSERT_EQ(model.Fill(), "");
    const std::string path = folder.File("log.csv");
    ASSERT_TRUE(model.ExportCsv(path, 0).Exported);

    const std::string bytes = test::ReadFile(path);
    // Every field is quoted, inner quotes are doubled, and lines end with CRLF.
    EXPECT_TRUE(bytes.starts_with("\"Execution time\",\"Broadcast Mode\",\"Broadcast Object\",\"Failure Station\"\r\n"));
    EXPECT_TRUE(bytes.ends_with("\"門口\"\"B\"\"\"\r\n"));

    // Strict UTF-8 (a byte-order mark would show as \ufeff in the first field) and RFC 4180 quoting.
    const std::string script = "import csv, json, sys\n"
                               "with open(sys.argv[1], newline='', encoding='utf-8') as f:\n"
                               "    print(json.dumps(list(csv.reader(f, strict=True)), ensure_ascii=False))\n";
    // Needs python3 on PATH; each wait is capped at 20 seconds so a hung interpreter cannot stall
    // the test.
    test::ChildProcess python({"python3", "-c", script, path});
    std::string line;
    ASSERT_TRUE(python.ReadLine(line, std::chrono::seconds(20)));
    // The parsed rows must equal the inputs exactly, with the empty failure field kept as "".
    EXPECT_EQ(line, "[[\"Execution time\", \"Broadcast Mode\", \"Broadcast Object\", \"Failure Station\"], "
                    "[\"2026/12/14 08:00:00\", \"Group Broadcast\", \"01,02\", \"\"], "
                    "[\"2026/12/14 09:30:00\", \"廣播\", \"Hall \\\"A\\\", east\", \"門口\\\"B\\\"\"]]");
    EXPECT_EQ(python.Wait(std::chrono::seconds(20)), 0);

    // Exporting again to the same path in language 1 gives Chinese titles.
    ASSERT_TRUE(model.ExportCsv(path, 1).Exported);
    EXPECT_TRUE(test::ReadFile(path).starts_with("\"廣播時間\",\"廣播模式\",\"廣播對象\",\"失敗廣播點\"\r\n"));
}

TEST_F(LogPageModelTest, AnExportThatCannotBeWrittenIsAFailure)
{
    AddBroadcastLog("2026/12/14 08:00:00", "Group", "01", "");
    LogPageModel model(database, LogPageModel::kBroadcastLog);
    ASSERT_EQ(model.Fill(), "");
    // The parent folder does not exist; the text is the language's prefix followed by the system's
    // error description.
    LogPageModel::ExportResult result = model.ExportCsv(folder.File("no-such-folder/log.csv"), 0);
    EXPECT_FALSE(result.Exported);
    EXPECT_EQ(result.Text, "Failed to create file. No such file or directory");
    EXPECT_EQ(model.ExportCsv(folder.File("no-such-folder/log.csv"), 1).Text,
              "檔案建立失敗. No such file or directory");
    // A folder, a device or a link in the way (also one to a file of the
    // operator's) is not replaced, the refusal says why, and no part file stays.
    std::filesystem::create_directory(folder.File("taken.csv"));
    std::filesystem::create_symlink(folder.File("elsewhere.csv"), folder.File("link.csv"));
    std::ofstream(folder.File("mine.csv")) << "mine";
    std::filesystem::create_symlink(folder.File("mine.csv"), folder.File("link-to-mine.csv"));
    // Covers a folder, a character device, a dangling link and a link to an operator file. For
    // each, no file named path plus ".part" may be left behind.
    for (const std::string& path : {folder.File("taken.csv"), std::string("/dev/null"), folder.File("link.csv"),
                                    folder.File("link-to-mine.csv")}) {
        const LogPageModel::ExportResult refused = model.ExportCsv(path, 0);
        EXPECT_FALSE(refused.Exported) << path;
        EXPECT_EQ(refused.Text, "Failed to create file. The name is a link, a folder or a device, not a plain file.");
        EXPECT_EQ(model.ExportCsv(path, 1).Text, "檔案建立失敗. 此名稱是連結、資料夾或裝置,不是一般檔案.");
        EXPECT_FALSE(std::filesystem::exists(path + ".part")) << path;
    }
    // Nothing in the way was changed, and the dangling link's target was not created through the
    // link.
    EXPECT_EQ(test::ReadFile(folder.File("mine.csv")), "mine");
    EXPECT_TRUE(std::filesystem::is_directory(folder.File("taken.csv")));
    EXPECT_TRUE(std::filesystem::is_character_file("/dev/null"));
    EXPECT_FALSE(std::filesystem::exists(folder.File("elsewhere.csv")));
    EXPECT_EQ(LogPageModel::kExportCompleted.In(1), "系統資料匯出完成");
}

// The save dialog lets the operator name any file: the program's own files
// beside the database (and below its folders) are refused and keep their
// bytes, under whatever name reaches them.
TEST_F(LogPageModelTest, TheExportNeverWritesOverTheProgramsOwnFiles)
{
    AddBroadcastLog("2026/12/14 09:15:00", "Group Broadcast", "01 Hall", "");
    LogPageModel model(database, LogPageModel::kBroadcastLog);
    ASSERT_EQ(model.Fill(), "");
    // history.ini stands beside the database, and the hard link gives a second name that reaches
    // the same bytes.
    std::ofstream(folder.File("history.ini")) << "[SYSTEM]\nLanguage=1\n";
    std::filesystem::create_directory(folder.File("Logs"));
    std::filesystem::create_directory(folder.File("sub"));
    std::filesystem::create_hard_link(folder.File("history.ini"), folder.File("sub/linked.csv"));
    // The refused names are the database itself, the database reached through "..", its -wal
    // sidecar, history.ini, a hard link to history.ini, config.backup, zelmora, and a file below
    // the Logs folder. Each must be refused in both languages.
    const std::string refused[] = {folder.File("Config.a"),     folder.File("sub/../Config.a"),
                                   folder.File("Config.a-wal"), folder.File("history.ini"),
                                   folder.File("sub/linked.csv"), folder.File("config.backup"),
                                   folder.File("zelmora"),      folder.File("Logs/broadcast.csv")};
    for (const std::string& path : refused) {
        SCOPED_TRACE(path);
        const LogPageModel::ExportResult result = model.ExportCsv(path, 0);
        EXPECT_FALSE(result.Exported);
        EXPECT_EQ(result.Text, "The file belongs to the program and may not be written over.");
        EXPECT_EQ(model.ExportCsv(path, 1).Text, "此檔案屬於系統程式,不可覆寫.");
    }
    EXPECT_EQ(test::ReadFile(folder.File("history.ini")), "[SYSTEM]\nLanguage=1\n");
    // Refused names that did not exist are not created either.
    EXPECT_FALSE(std::filesystem::exists(folder.File("Config.a-wal")));
    EXPECT_FALSE(std::filesystem::exists(folder.File("Logs/broadcast.csv")));
    // The database still holds its row, so Config.a was not written over.
    EXPECT_EQ(database.Query("SELECT COUNT(*) FROM BroadcastLog").at(0).Integer(0), 1);
    // A file of the operator's beside them is still written.
    EXPECT_TRUE(model.ExportCsv(folder.File("sub/broadcast.csv"), 0).Exported);
}

} // namespace
} // namespace zelmora
