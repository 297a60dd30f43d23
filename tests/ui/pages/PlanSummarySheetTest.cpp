/*
 * Checks the plan summary page over a freshly built config database. The fixture creates the file,
 * runs the schema upgrades, names group 01, inserts one weekly row and one specific-date row dated
 * far ahead, registers the page with a fake host and sets English texts. The test shows the page
 * and checks the grid's rows, header, cells and selection. It then adds a row, switches language
 * and presses the refresh button. Finally it drops a table so that the refresh fails and reports
 * through the host's information box.
 */
#include "ui/pages/PlanSummarySheet.h"

#include "config/NewConfigFile.h"
#include "config/SchemaUpgrades.h"
#include "ui/pages/FakePageHost.h"
#include "ui/pages/PageTestControls.h"

#include <QPushButton>
#include <QTableWidget>

#include <gtest/gtest.h>

#include <chrono>

namespace zelmora {
namespace {

using test::FindControl;

// The overview page over a real "Config.a" with schedules far in the future,
// so that the real clock lists them.
class PlanSummarySheetTest : public ::testing::Test {
protected:
    PlanSummarySheetTest()
    {
        // The file is created at the path the core's database already uses, before any row is
        // written to it.
        MakeNewConfigFile(Database().FilePath(), "admin-test");
        // Checked with EXPECT rather than ASSERT, so a failed upgrade is reported but the fixture
        // still finishes.
        EXPECT_TRUE(RunSchemaUpgrades(Database(), std::chrono::system_clock::now()));
        Database().Execute("UPDATE GroupInfo SET Name='Lobby' WHERE GroupID='01'");
        // EndDate 2999/12/31 keeps the row current under the real clock. TargetID '01,02' names
        // two groups, and only 01 gets a name, which is why row 0, column 3 later reads
        // "Lobby,Group 02".
        Database().Execute("INSERT INTO PlanDay (PlanName,UseState,EndDate,PlanTime,TargetType,TargetID,PlaySource,"
                           "PlanMusic,OnMonday,OnWednesday) VALUES ('Morning bell','true','2999/12/31','08:00:00',"
                           "0,'01,02',0,'/sounds/bell.wav','true','true')");
        AddSpecificDate("Fire drill");
        host.AddPage(page, "PlanSummarySheet");
        page.SetLanguageTexts(0);
    }
    void AddSpecificDate(const std::string& name)
    {
        // The name is bound as a parameter. PlaySource 1 with MicrophoneSource 'default' is what
        // column 4 later shows as "Microphone:default".
        Database().Execute("INSERT INTO PlanOne (PlanName,UseState,PlanDateTime,TargetType,TargetID,PlaySource,"
                           "MicrophoneSource) VALUES (?,'true','2999/05/01 10:15:00',0,'01',1,'default')",
                           {name});
    }
    ConfigDatabase& Database() { return host.Core().GetConfigDatabase(); }
    QTableWidget& Grid() { return *FindControl<QTableWidget>(page, "spSkinStringGrid13"); }

    test::FakePageHost host;
    // Declared after host, so the page is constructed after the host and destroyed before it.
    PlanSummarySheet page{host, nullptr};
};

TEST_F(PlanSummarySheetTest, ShowAndRefreshRebuildTheGridWithTheLastRowSelected)
{
    host.ShowPage("PlanSummarySheet");
    // Row 0 is the weekly row (Monday and Wednesday ticked) and row 1 is the fixed-date row.
    ASSERT_EQ(Grid().rowCount(), 2);
    EXPECT_EQ(Grid().horizontalHeaderItem(1)->text(), "Schedule Type");
    EXPECT_EQ(Grid().item(0, 1)->text(), "On Mondays,Wednesdays");
    EXPECT_EQ(Grid().item(1, 1)->text(), "Fixed Date,2999/05/01");
    EXPECT_EQ(Grid().item(1, 4)->text(), "Microphone:default");
    EXPECT_EQ(Grid().currentRow(), 1);

    // The row is added before the refresh click, so reaching three rows proves that the button
    // reloads from the database.
    AddSpecificDate("Second drill");
    host.SetLanguage(1);
    page.SetLanguageTexts(1);
    FindControl<QPushButton>(page, "spSkinButton74")->click();
    ASSERT_EQ(Grid().rowCount(), 3);
    EXPECT_EQ(Grid().horizontalHeaderItem(1)->text(), "排程類型");
    EXPECT_EQ(Grid().item(0, 3)->text(), "Lobby,Group 02");
    // The same 2999/05/01 date appears in the language-1 format once the refresh ran under
    // language 1.
    EXPECT_EQ(Grid().item(2, 1)->text(), "特定日,2999年05月01日");
    EXPECT_EQ(Grid().currentRow(), 2);
    EXPECT_TRUE(host.informationBoxes.empty());
    // The cells take the language of the refresh that wrote them, so each picture refreshes first.
    page.resize(1024, 620);
    for (int language : {0, 1}) {
        host.SetLanguage(language);
        page.SetLanguageTexts(language);
        FindControl<QPushButton>(page, "spSkinButton74")->click();
        test::SavePageScreenshot(page, "PlanSummarySheet", language);
    }
    host.SetLanguage(0);
    page.SetLanguageTexts(0);

    // With PlanOne gone, the refresh's query fails. The grid then keeps only the weekly row, and
    // exactly one information box carries the error text.
    Database().Execute("DROP TABLE PlanOne");
    FindControl<QPushButton>(page, "spSkinButton74")->click();
    EXPECT_EQ(Grid().rowCount(), 1);
    ASSERT_EQ(host.informationBoxes.size(), 1u);
    // The full box text is printed when the prefix does not match.
    EXPECT_TRUE(host.informationBoxes[0].startsWith("get data error: ")) << host.informationBoxes[0].toStdString();
}

} // namespace
} // namespace zelmora
