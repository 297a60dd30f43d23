/*
 * Tests the system log and broadcast log pages against a fake page host. Rows go straight into the
 * config database, pages are shown through the host, and buttons are clicked by object name. The
 * host records every question, information box and error box a page raises, and it answers
 * questions from a queued list, so each test reads what the operator would have seen. A subclass
 * of the broadcast page stands in for the export dialog, answering with a set file name and noting
 * how the dialog was set up.
 */
#include "ui/pages/BroadcastLogSheet.h"
#include "ui/pages/SystemLogsSheet.h"

#include "config/NewConfigFile.h"
#include "config/SchemaUpgrades.h"
#include "support/TempFolder.h"
#include "support/TextFile.h"
#include "ui/pages/FakePageHost.h"
#include "ui/pages/PageScreenshot.h"

#include <QDir>
#include <QFileDialog>
#include <QGroupBox>
#include <QHeaderView>
#include <QPushButton>
#include <QTableWidget>

#include <gtest/gtest.h>

namespace zelmora {
namespace {

using test::FakePageHost;

// The broadcast log page with its save-file dialog answered by the test,
// which notes the folder and the file types the dialog was to open with.
class AnsweredBroadcastLogSheet : public BroadcastLogSheet {
public:
    using BroadcastLogSheet::BroadcastLogSheet;
    // The file name the dialog answers with; left empty it acts as a cancelled dialog, as the
    // export test's first click relies on.
    QString exportFile;
    // Counts the dialogs run, so a test can tell that the page never reached the dialog.
    int dialogs = 0;
    QString startFolder;
    QStringList nameFilters;
    QString defaultSuffix;
    bool savesFile = false;

protected:
    // Replaces the page's own dialog run, so no window is shown; the dialog's setup is read before
    // the answer is returned.
    QString RunExportDialog(QFileDialog& dialog) override
    {
        ++dialogs;
        startFolder = dialog.directory().absolutePath();
        nameFilters = dialog.nameFilters();
        defaultSuffix = dialog.defaultSuffix();
        // True only when the dialog was set up to save rather than to open.
        savesFile = dialog.acceptMode() == QFileDialog::AcceptSave;
        return exportFile;
    }
};

// Points HOME at another folder for as long as it lives.
class HomeFolderSwitch {
public:
    // The old HOME value is kept here and put back by the destructor, so one test's HOME does not
    // reach later tests.
    explicit HomeFolderSwitch(const std::string& folder) : m_before(qgetenv("HOME")) { qputenv("HOME", folder.c_str()); }
    ~HomeFolderSwitch() { qputenv("HOME", m_before); }

private:
    QByteArray m_before;
};

// Each test starts from a new config file in the host's folder, run through the schema upgrades
// before any log row is inserted.
class LogSheetsTest : public ::testing::Test {
protected:
    LogSheetsTest()
    {
        MakeNewConfigFile(host.Folder().File("Config.a"), "admin-test");
        RunSchemaUpgrades(host.Core().GetConfigDatabase(), std::chrono::system_clock::now());
    }
    // Every row gets the same date and time, so the rows differ only in user and text and their
    // order on the page can come only from the order of insertion.
    void AddSystemLog(const std::string& user, const std::string& text)
    {
        host.Core().GetConfigDatabase().Execute(
            "INSERT INTO SystemLogs (UserName,LogDate,LogTime,ContentText) VALUES(?,?,?,?)",
            {user, "2026/12/14", "09:15:00", text});
    }
    // Same fixed date and time for every broadcast row; mode, target and failure are stored as
    // given.
    void AddBroadcastLog(const std::string& mode, const std::string& target, const std::string& failure)
    {
        host.Core().GetConfigDatabase().Execute(
            "INSERT INTO BroadcastLog (BroadcastDateTime,BroadcastType,BroadcastTarget,FailureTarget) VALUES(?,?,?,?)",
            {"2026/12/14 09:15:00", mode, target, failure});
    }
    // Collects one column's texts from top to bottom; every row must hold an item in that column.
    static QStringList Column(const QTableWidget& grid, int column)
    {
        QStringList texts;
        for (int row = 0; row < grid.rowCount(); ++row)
            texts << grid.item(row, column)->text();
        return texts;
    }
    // The button must exist under that object name in the page.
    static void Click(QWidget& page, const char* button) { page.findChild<QPushButton*>(button)->click(); }

    FakePageHost host;
};

// Five rows are added and the last is selected when the page is shown; the delete then removes
// only the selected range, and only after a Yes.
TEST_F(LogSheetsTest, TheSystemLogShowsNewestLastAndDeletesTheSelectedRangeAfterYes)
{
    for (const char* text : {"Startup program.", "Login Successful.", "Modify Today Schedule.", "Logout Successful.",
                             "Shutdown program."})
        AddSystemLog("admin", text);
    SystemLogsSheet page(host, nullptr);
    host.AddPage(page, "SystemLogsSheet");
    host.ShowPage("SystemLogsSheet");
    QTableWidget* grid = page.Grid();
    ASSERT_EQ(grid->rowCount(), 5);
    EXPECT_EQ(grid->objectName(), "spSkinStringGrid11");
    EXPECT_EQ(grid->horizontalHeaderItem(3)->text(), "Content");
    EXPECT_EQ(grid->columnWidth(3), 520);
    EXPECT_EQ(grid->selectionModel()->selectedRows().size(), 1);
    EXPECT_EQ(grid->selectionModel()->selectedRows().front().row(), 4);

    grid->clearSelection();
    // The range from (1,0) to (3,3) covers rows 1, 2 and 3 across all four columns, leaving the
    // first and last rows out.
    grid->setRangeSelected(QTableWidgetSelectionRange(1, 0, 3, 3), true);
    // The next question is answered No, so no row may go and no success box may appear.
    host.answers = {false};
    Click(page, "spSkinButton76");
    EXPECT_EQ(grid->rowCount(), 5);
    EXPECT_EQ(host.questions.back(), "Please confirm you are deleting System Logs.");
    EXPECT_TRUE(host.informationBoxes.empty());

    host.answers = {true};
    Click(page, "spSkinButton76");
    EXPECT_EQ(Column(*grid, 3), (QStringList{"Startup program.", "Shutdown program."}));
    EXPECT_EQ(host.informationBoxes, (std::vector<QString>{"Successfully deleted."}));

    // A row with an empty user; after spSkinButton64 the grid holds the two remaining rows plus
    // this one, and the empty user shows as empty text.
    AddSystemLog("", "Login Failed.User ID: x");
    Click(page, "spSkinButton64");
    EXPECT_EQ(grid->rowCount(), 3);
    EXPECT_EQ(grid->item(2, 0)->text(), "");
}

// In language 1 with no rows, the delete button asks nothing, and the export reports an error in
// that language without opening its dialog.
TEST_F(LogSheetsTest, AnEmptyBroadcastLogNeitherDeletesNorExports)
{
    AnsweredBroadcastLogSheet page(host, nullptr);
    host.AddPage(page, "BroadcastLogSheet");
    host.SetLanguage(1);
    host.ShowPage("BroadcastLogSheet");
    EXPECT_EQ(page.Grid()->rowCount(), 0);
    EXPECT_EQ(page.Grid()->horizontalHeaderItem(0)->text(), QString::fromUtf8("廣播時間"));
    Click(page, "spSkinButton75");
    EXPECT_TRUE(host.questions.empty());
    Click(page, "spSkinButton66");
    EXPECT_EQ(page.dialogs, 0);
    EXPECT_EQ(host.errorBoxes, (std::vector<QString>{QString::fromUtf8("沒有資料可以匯出.")}));
}

TEST_F(LogSheetsTest, TheExportWritesWhatThePageShowsAndReportsAFailedFile)
{
    AddBroadcastLog("Group Broadcast", "01,02", "Hall \"A\"");
    AnsweredBroadcastLogSheet page(host, nullptr);
    host.AddPage(page, "BroadcastLogSheet");
    host.ShowPage("BroadcastLogSheet");
    AddBroadcastLog("Group Broadcast", "03", ""); // not shown until the next refresh

    Click(page, "spSkinButton66"); // cancelled: not a word
    EXPECT_TRUE(host.errorBoxes.empty() && host.informationBoxes.empty());

    page.exportFile = QString::fromStdString(host.Folder().File("records.csv"));
    Click(page, "spSkinButton66");
    EXPECT_EQ(host.informationBoxes, (std::vector<QString>{"Export completed."}));
    // Only the row shown on the page is written: every field is quoted, inner quotes are doubled,
    // and each line ends in CR LF.
    EXPECT_EQ(test::ReadFile(host.Folder().File("records.csv")),
              "\"Execution time\",\"Broadcast Mode\",\"Broadcast Object\",\"Failure Station\"\r\n"
              "\"2026/12/14 09:15:00\",\"Group Broadcast\",\"01,02\",\"Hall \"\"A\"\"\"\r\n");

    // A folder that does not exist makes the file creation fail; the error box carries the
    // system's reason, and the information boxes stay at the one earlier success.
    page.exportFile = QString::fromStdString(host.Folder().File("missing/records.csv"));
    Click(page, "spSkinButton66");
    EXPECT_EQ(host.errorBoxes, (std::vector<QString>{"Failed to create file. No such file or directory"}));
    EXPECT_EQ(host.informationBoxes.size(), 1u);
}

// The save dialog opens in the operator's home folder, not in the folder the
// program runs from.
TEST_F(LogSheetsTest, TheExportDialogStartsInTheHomeFolder)
{
    AddBroadcastLog("Group Broadcast", "01", "");
    AnsweredBroadcastLogSheet page(host, nullptr);
    host.AddPage(page, "BroadcastLogSheet");
    host.ShowPage("BroadcastLogSheet");
    // HOME is switched after the page is shown and before the click, so the test expects the page
    // to read the home folder when the export starts.
    test::TempFolder home;
    const HomeFolderSwitch homeSwitch(home.Path());
    const QString homePath = QDir(QString::fromStdString(home.Path())).absolutePath();
    // If the home folder were the working folder, the start-folder check could not tell them
    // apart, so the test stops here.
    ASSERT_NE(homePath.toStdString(), QDir::currentPath().toStdString());
    page.exportFile = QString::fromStdString(host.Folder().File("records.csv"));
    Click(page, "spSkinButton66");
    EXPECT_EQ(page.dialogs, 1);
    EXPECT_EQ(page.startFolder.toStdString(), homePath.toStdString());
    EXPECT_TRUE(page.savesFile);
    EXPECT_EQ(page.nameFilters, QStringList{"CSV files (*.csv)"});
    EXPECT_EQ(page.defaultSuffix, "csv");
    EXPECT_EQ(host.informationBoxes, (std::vector<QString>{"Export completed."}));
}

// A file chosen in the save dialog that belongs to the program is refused in an error box.
TEST_F(LogSheetsTest, TheExportRefusesTheProgramsOwnFiles)
{
    AddBroadcastLog("Group Broadcast", "01", "");
    AnsweredBroadcastLogSheet page(host, nullptr);
    host.AddPage(page, "BroadcastLogSheet");
    host.ShowPage("BroadcastLogSheet");
    // Config.a is the host's own config database; the test expects the export to refuse it and the
    // database to still answer with its one log row.
    page.exportFile = QString::fromStdString(host.Folder().File("Config.a"));
    Click(page, "spSkinButton66");
    EXPECT_EQ(host.errorBoxes, (std::vector<QString>{"The file belongs to the program and may not be written over."}));
    EXPECT_TRUE(host.informationBoxes.empty());
    EXPECT_EQ(host.Core().GetConfigDatabase().Query("SELECT COUNT(*) FROM BroadcastLog").at(0).Integer(0), 1);
}

// Both pages are filled and saved as screenshots in each language, and language 1 is left applied.
// The test then expects ApplyControlTexts with language 0 to return an empty result for both
// pages, after which spSkinButton75 reads in English.
TEST_F(LogSheetsTest, ScreenshotsInBothLanguages)
{
    AddSystemLog("admin", "Startup program.");
    AddSystemLog("admin", "Login Successful.");
    AddSystemLog("operator", "登入失敗.帳號: operator");
    AddBroadcastLog("Group Broadcast", "01 Hall, 02 Yard", "Station 1001");
    AddBroadcastLog("群組廣播", "01 大廳", "");
    SystemLogsSheet system(host, nullptr);
    BroadcastLogSheet broadcast(host, nullptr);
    host.AddPage(system, "SystemLogsSheet");
    host.AddPage(broadcast, "BroadcastLogSheet");
    for (int language : {0, 1}) {
        host.SetLanguage(language);
        // Both pages are cast to their LogSheet base, so they go through the same resize, text and
        // fill calls.
        for (LogSheet* page : {static_cast<LogSheet*>(&system), static_cast<LogSheet*>(&broadcast)}) {
            page->resize(900, 420);
            page->SetLanguageTexts(language);
            page->FillPage();
        }
        test::SavePageScreenshot(system, "SystemLogsSheet", language);
        test::SavePageScreenshot(broadcast, "BroadcastLogSheet", language);
    }
    EXPECT_EQ(system.findChild<QGroupBox*>("spSkinGroupBox44")->title(), QString::fromUtf8("系統紀錄"));
    EXPECT_EQ(broadcast.findChild<QPushButton*>("spSkinButton66")->text(), QString::fromUtf8("匯出紀錄"));
    EXPECT_TRUE(ApplyControlTexts(system, SystemLogsSheet::Texts(), 0).isEmpty());
    EXPECT_TRUE(ApplyControlTexts(broadcast, BroadcastLogSheet::Texts(), 0).isEmpty());
    EXPECT_EQ(broadcast.findChild<QPushButton*>("spSkinButton75")->text(), "Delete Record");
}

} // namespace
} // namespace zelmora
