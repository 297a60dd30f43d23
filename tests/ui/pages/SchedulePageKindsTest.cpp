/*
 * Checks the schedule editor pages for weekly, monthly, today and run-now plans, plus the
 * specific-date page, over a freshly built config. The fixture writes a real wave file and creates
 * the database. It then adds station 20001 in group 01 and one row of each kind sharing the same
 * common values, and registers all five pages with a fake host in English. Tests open pages
 * through the host, press buttons found by object name and type into line edits. They then check
 * widgets, the host's information boxes and the database rows; several also save screenshots in
 * both languages.
 */
#include "ui/pages/PlanDaySheet.h"
#include "ui/pages/PlanMonthySheet.h"
#include "ui/pages/PlanNowSheet.h"
#include "ui/pages/PlanOneSheet.h"
#include "ui/pages/PlanTodaySheet.h"

#include "config/NewConfigFile.h"
#include "config/SchemaUpgrades.h"
#include "console/ConsoleCore.h"
#include "support/WaveBytes.h"
#include "ui/pages/FakePageHost.h"
#include "ui/pages/PageScreenshot.h"
#include "ui/pages/PageTestControls.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTableWidget>

#include <gtest/gtest.h>

#include <chrono>

namespace zelmora {
namespace {

using test::FakePageHost;
using test::FindControl;
using test::SaveScreenshotsInBothLanguages;
using test::TypeKeys;

// The weekly, monthly, today and run-now pages over a real "Config.a" with
// one schedule of each kind for group 01 "Lobby", and the specific-date page
// over an empty table.
class SchedulePageKindsTest : public ::testing::Test {
protected:
    SchedulePageKindsTest()
    {
        MakeNewConfigFile(Database().FilePath(), "admin-test");
        EXPECT_TRUE(RunSchemaUpgrades(Database(), std::chrono::system_clock::now()));
        Database().Execute("UPDATE GroupInfo SET Name='Lobby' WHERE GroupID='01'");
        Database().Execute("INSERT INTO DeviceLists (CustomerNO,CustomerPwd,UseState,UserName) "
                           "VALUES ('20001','cHc=','true','Gate')");
        Database().Execute("INSERT INTO DeviceGroup (GroupID,CustomerNO) VALUES ('01','20001')");
        // One column list and one value tuple serve all four inserts, so the rows differ only in
        // their kind-specific columns. In order, the values give: name 'Bell', type 0, target
        // '01', the wave path, volume 35, default volume 'true', delay 0, repeat 1, play source 0
        // and microphone time 30.
        const std::string shared = "PlanName,TargetType,TargetID,PlanMusic,Volume,DefaultVolume,DelayPlayTime,"
                                   "RepeatTime,PlaySource,PlayMicrophoneTime";
        // bell is a member initialised before the constructor body runs, so its path is ready
        // here.
        const std::string values = "'Bell',0,'01','" + bell + "',35,'true',0,1,0,30";
        // Monday, Wednesday and Friday are ticked. The period 2026/12/01 to 2027/01/31 is what the
        // weekly grid later shows in column 1.
        Database().Execute("INSERT INTO PlanDay (" + shared + ",UseState,StartDate,EndDate,PlanTime,OnMonday,"
                           "OnTuesday,OnWednesday,OnThursday,OnFriday,OnSaturday,OnSunday) VALUES (" + values +
                           ",'true','2026/12/01','2027/01/31','08:00:00','true','false','true','false','true',"
                           "'false','false')");
        // RunDay '05' is what the monthly page's day combo box later shows.
        Database().Execute("INSERT INTO PlanMonthy (" + shared + ",UseState,StartDate,EndDate,RunDay,PlanDateTime) "
                           "VALUES (" + values + ",'true','2026/12/01','2027/12/31','05','08:00:00')");
        Database().Execute("INSERT INTO PlanToday (" + shared + ",UseState,PlanDateTime,PlanDate) VALUES (" + values +
                           ",'true','08:00:00','2026/12/14')");
        Database().Execute("INSERT INTO PlanNow (" + shared + ",RunDateTime) VALUES (" + values +
                           ",'2026/12/14 08:00:00')");
        host.AddPage(day, "PlanDaySheet");
        host.AddPage(monthy, "PlanMonthySheet");
        host.AddPage(today, "PlanTodaySheet");
        host.AddPage(now, "PlanNowSheet");
        host.AddPage(one, "PlanOneSheet");
        // Pages() holds only the four pages with rows, so the specific-date page's texts are set
        // on their own.
        for (ConsolePage* page : Pages())
            page->SetLanguageTexts(0);
        one.SetLanguageTexts(0);
    }

    ConfigDatabase& Database() { return host.Core().GetConfigDatabase(); }
    std::vector<ConsolePage*> Pages() { return {&day, &monthy, &today, &now}; }

    // A real wave file, which every row plays.
    const std::string bell = test::WriteTempFile("kinds-bell.wav", test::PcmWave(std::vector<int16_t>(800)));

    FakePageHost host;
    PlanDaySheet day{host, nullptr};
    PlanMonthySheet monthy{host, nullptr};
    PlanTodaySheet today{host, nullptr};
    PlanNowSheet now{host, nullptr};
    PlanOneSheet one{host, nullptr};
};

TEST_F(SchedulePageKindsTest, EachPageShowsItsRowAndItsOwnFields)
{
    host.ShowPage("PlanDaySheet");
    // The grid joins the start and end dates with "~".
    EXPECT_EQ(FindControl<QTableWidget>(day, "spSkinStringGrid5")->item(0, 1)->text(), "2026/12/01~2027/01/31");
    EXPECT_EQ(FindControl<QLineEdit>(day, "spSkinDateEdit3")->text(), "2027/01/31");
    EXPECT_TRUE(FindControl<QCheckBox>(day, "spSkinCheckBox13")->isChecked());   // Friday
    EXPECT_FALSE(FindControl<QCheckBox>(day, "spSkinCheckBox12")->isChecked());  // Thursday
    SaveScreenshotsInBothLanguages(host, day, "PlanDaySheet", 1100, 680);

    host.ShowPage("PlanMonthySheet");
    EXPECT_EQ(FindControl<QComboBox>(monthy, "spSkinComboBox20")->currentText(), "05");
    EXPECT_EQ(FindControl<QLineEdit>(monthy, "spSkinTimeEdit4")->text(), "08:00:00");
    SaveScreenshotsInBothLanguages(host, monthy, "PlanMonthySheet", 1100, 680);

    host.ShowPage("PlanTodaySheet");
    EXPECT_EQ(FindControl<QLineEdit>(today, "spSkinTimeEdit3")->text(), "08:00:00");
    SaveScreenshotsInBothLanguages(host, today, "PlanTodaySheet", 1100, 640);

    host.ShowPage("PlanNowSheet");
    EXPECT_EQ(FindControl<QTableWidget>(now, "spSkinStringGrid7")->item(0, 2)->text(), "Lobby");
    // Visibility is checked relative to the page, so the result does not depend on a top-level
    // window being shown.
    EXPECT_FALSE(FindControl<QCheckBox>(now, "PlanNowEnable")->isVisibleTo(&now));
    SaveScreenshotsInBothLanguages(host, now, "PlanNowSheet", 1100, 640);
}

TEST_F(SchedulePageKindsTest, WeeklySaveWithoutWeekdayIsRefused)
{
    host.ShowPage("PlanDaySheet");
    // spSkinButton29 starts adding. Targets and music are filled in next, so the only thing
    // missing at save is a weekday.
    FindControl<QPushButton>(day, "spSkinButton29")->click();
    day.TakeChosenTargets(TargetType::Group, "01", "Lobby");
    FindControl<QLineEdit>(day, "spSkinEdit18")->setText(QString::fromStdString(bell));
    // The seven weekday boxes, all cleared. spSkinCheckBox7 is the one later ticked and stored as
    // OnSunday.
    for (const char* box : {"spSkinCheckBox3", "spSkinCheckBox10", "spSkinCheckBox11", "spSkinCheckBox12",
                            "spSkinCheckBox13", "spSkinCheckBox6", "spSkinCheckBox7"})
        FindControl<QCheckBox>(day, box)->setChecked(false);
    FindControl<QPushButton>(day, "spSkinButton30")->click();
    ASSERT_EQ(host.informationBoxes.size(), 1u);
    EXPECT_EQ(host.informationBoxes[0], "Please tick at least one weekday.");
    FindControl<QCheckBox>(day, "spSkinCheckBox7")->setChecked(true);
    FindControl<QPushButton>(day, "spSkinButton30")->click();
    // The second box is the success message of the accepted save.
    ASSERT_EQ(host.informationBoxes.size(), 2u);
    // Row [1] by LogID is the new row, after the fixture's row.
    EXPECT_EQ(Database().Query("SELECT OnSunday,OnMonday FROM PlanDay ORDER BY LogID")[1].Text(0), "true");
}

// Emptying the table resets the editor: the today and run-now pages turn both
// play-source radios off, the others keep the radio of the row last shown.
TEST_F(SchedulePageKindsTest, TheResetClearsThePlaySourceOnlyOnTheTodayAndRunNowPages)
{
    // Every row gets the microphone source, so each page first shows its microphone radio checked.
    for (const char* table : {"PlanDay", "PlanMonthy", "PlanToday", "PlanNow"})
        Database().Execute(std::string("UPDATE ") + table + " SET PlaySource=1,MicrophoneSource='default'");
    struct Case {
        ConsolePage& page;
        const char* remove;
        const char* fileRadio;
        const char* microphoneRadio;
        bool microphoneKept;
    };
    const std::vector<Case> cases{
        {day, "spSkinButton33", "spSkinRadioButton17", "spSkinRadioButton18", true},
        {monthy, "spSkinButton48", "spSkinRadioButton35", "spSkinRadioButton36", true},
        {today, "spSkinButton21", "spSkinRadioButton23", "spSkinRadioButton24", false},
        {now, "spSkinButton42", "spSkinRadioButton29", "spSkinRadioButton30", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.page.objectName().toStdString());
        host.ShowPage(c.page.objectName());
        EXPECT_TRUE(FindControl<QRadioButton>(c.page, c.microphoneRadio)->isChecked());
        // Each table holds one row, so the remove button empties it.
        FindControl<QPushButton>(c.page, c.remove)->click();
        EXPECT_FALSE(FindControl<QRadioButton>(c.page, c.fileRadio)->isChecked());
        EXPECT_EQ(FindControl<QRadioButton>(c.page, c.microphoneRadio)->isChecked(), c.microphoneKept);
    }
}

// Leaving a page while adding or modifying and coming back shows the editor as
// the operator left it, and a Modify then stores what was typed.
TEST_F(SchedulePageKindsTest, AVisitToAnotherPageKeepsWhatWasTyped)
{
    struct Case {
        ConsolePage& page;
        const char* table;
        const char* add;
        const char* modify;
        const char* save;
        const char* cancel;
        const char* name;
        const char* remark;
    };
    const std::vector<Case> cases{
        {day, "PlanDay", "spSkinButton29", "spSkinButton34", "spSkinButton30", "spSkinButton32", "spSkinEdit16",
         "spSkinEdit20"},
        {monthy, "PlanMonthy", "spSkinButton44", "spSkinButton49", "spSkinButton45", "spSkinButton47",
         "spSkinEdit41", "spSkinEdit44"},
        {today, "PlanToday", "spSkinButton5", "spSkinButton22", "spSkinButton18", "spSkinButton20", "spSkinEdit31",
         "spSkinEdit34"},
        {now, "PlanNow", "spSkinButton35", "spSkinButton43", "spSkinButton37", "spSkinButton41", "spSkinEdit36",
         "spSkinEdit39"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.table);
        const QString sheet = c.page.objectName();
        // Any other page serves as the detour; the weekly page uses the run-now page instead of
        // itself.
        const QString elsewhere = sheet == "PlanDaySheet" ? "PlanNowSheet" : "PlanDaySheet";
        const auto visitElsewhere = [&] {
            host.ShowPage(elsewhere);
            host.ShowPage(sheet);
        };
        host.ShowPage(sheet);
        FindControl<QPushButton>(c.page, c.add)->click();
        FindControl<QLineEdit>(c.page, c.name)->setText("Morning bell");
        visitElsewhere();
        EXPECT_EQ(FindControl<QLineEdit>(c.page, c.name)->text(), "Morning bell");
        // The add is cancelled before the modify, so the modify edits the fixture's only row.
        FindControl<QPushButton>(c.page, c.cancel)->click();

        FindControl<QPushButton>(c.page, c.modify)->click();
        FindControl<QLineEdit>(c.page, c.name)->setText("Evening bell");
        FindControl<QLineEdit>(c.page, c.remark)->setText("typed, not yet saved");
        visitElsewhere();
        EXPECT_EQ(FindControl<QLineEdit>(c.page, c.remark)->text(), "typed, not yet saved");
        // Cleared so that only the save's own message is counted.
        host.informationBoxes.clear();
        FindControl<QPushButton>(c.page, c.save)->click();
        ASSERT_EQ(host.informationBoxes.size(), 1u);
        EXPECT_TRUE(host.informationBoxes[0].startsWith("Successfully modified.")) << host.informationBoxes[0].toStdString();
        const auto rows = Database().Query(std::string("SELECT PlanName,NoteText FROM ") + c.table);
        // Still one row: the modify replaced the row rather than adding one.
        ASSERT_EQ(rows.size(), 1u);
        EXPECT_EQ(rows[0].Text(0), "Evening bell");
        EXPECT_EQ(rows[0].Text(1), "typed, not yet saved");
    }
}

// Every date and time field takes each key where it was typed, so what is
// typed whole over the proposal is what the field holds, possible or not. Save
// refuses what is no date or time, in the operator's language, and leaves the
// page adding with the text in the field; typed over again it is stored.
TEST_F(SchedulePageKindsTest, AnImpossibleOrHalfTypedDateOrTimeIsRefusedAtSaveAndKeptToMend)
{
    const char* const badTime[] = {"Please enter the Enable Time's time as hh:nn:ss.", "預定時間的時間請以 hh:nn:ss 輸入"};
    const char* const badDate[] = {"Please enter the Enable Time's date as yyyy/mm/dd.", "預定時間的日期請以 yyyy/mm/dd 輸入"};
    const char* const badPeriod[] = {"Please enter the Period's dates as yyyy/mm/dd.", "有效期間的日期請以 yyyy/mm/dd 輸入"};
    struct Case {
        ScheduleEditorSheet& page;
        const char* add;
        const char* save;
        const char* music;
        const char* field;
        // Each typed key replaces the character at the cursor, and an emptied field shows only its
        // separators. So "2020" typed over "" gives "2020//", "12" gives "12::", and "20270431"
        // over "2026/12/10" gives "2027/04/31".
        QString proposed; // "" for an emptied field
        QString typed;    // from the field's first place
        QString shown;
        // Indexed by the host language: 0 for English, 1 for Chinese.
        const char* const* refusal; // English, Chinese
        QString mended;             // typed over what was shown
        const char* stored;         // the column that then holds it
        const char* screenshot;     // nullptr for none
    };
    // Refused then mended, in pairs: 25:00:00 then 23:59:59, 2027/13/01 then 2028/02/29,
    // 2027/04/31 then 2027/04/30, 24:00:00 then 00:00:00, and 2031/02/29 then 2032/02/29.
    const Case cases[] = {
        {one, "spSkinButton23", "spSkinButton24", "spSkinEdit13", "spSkinTimeEdit1", "07:04:57", "25:00:00",
         "25:00:00", badTime, "23:59:59", "PlanDateTime FROM PlanOne", "PlanOneSheet-refused-time"},
        {one, "spSkinButton23", "spSkinButton24", "spSkinEdit13", "spSkinDateEdit1", "2026/12/15", "2027/13/01",
         "2027/13/01", badDate, "2028/02/29", "PlanDateTime FROM PlanOne", nullptr},
        {one, "spSkinButton23", "spSkinButton24", "spSkinEdit13", "spSkinDateEdit1", "2026/12/10", "20270431",
         "2027/04/31", badDate, "2027/04/30", "PlanDateTime FROM PlanOne", nullptr},
        {day, "spSkinButton29", "spSkinButton30", "spSkinEdit18", "spSkinTimeEdit2", "07:59:00", "24:00:00",
         "24:00:00", badTime, "00:00:00", "PlanTime FROM PlanDay", "PlanDaySheet-refused-time"},
        {day, "spSkinButton29", "spSkinButton30", "spSkinEdit18", "spSkinDateEdit2", "", "2020", "2020//",
         badPeriod, "2020/01/01", "StartDate FROM PlanDay", nullptr},
        {monthy, "spSkinButton44", "spSkinButton45", "spSkinEdit45", "spSkinDateEdit5", "2031/01/15", "20310229",
         "2031/02/29", badPeriod, "2032/02/29", "EndDate FROM PlanMonthy", "PlanMonthySheet-refused-date"},
        {monthy, "spSkinButton44", "spSkinButton45", "spSkinEdit45", "spSkinTimeEdit4", "", "12", "12::", badTime,
         "12:00:00", "PlanDateTime FROM PlanMonthy", nullptr},
        {today, "spSkinButton5", "spSkinButton18", "spSkinEdit35", "spSkinTimeEdit3", "07:04:57", "250000",
         "25:00:00", badTime, "23:59:59", "PlanDateTime FROM PlanToday", "PlanTodaySheet-refused-time"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.field) + " " + c.typed.toStdString());
        host.ShowPage(c.page.objectName());
        FindControl<QPushButton>(c.page, c.add)->click();
        // Targets and music are filled in so that the date or time field is the only thing
        // refused.
        c.page.TakeChosenTargets(TargetType::Group, "01", "Lobby");
        FindControl<QLineEdit>(c.page, c.music)->setText(QString::fromStdString(bell));
        auto* field = FindControl<QLineEdit>(c.page, c.field);
        field->setText(c.proposed);
        // Typing starts at the field's first place, so the whole proposal is overtyped.
        field->setCursorPosition(0);
        TypeKeys(*field, c.typed);
        EXPECT_EQ(field->text().toStdString(), c.shown.toStdString());

        for (int language : {0, 1}) {
            host.SetLanguage(language);
            c.page.SetLanguageTexts(language);
            host.informationBoxes.clear();
            FindControl<QPushButton>(c.page, c.save)->click();
            ASSERT_EQ(host.informationBoxes.size(), 1u);
            EXPECT_EQ(host.informationBoxes[0].toStdString(), c.refusal[language]);
            // A refused save leaves the page still adding, with the text left in the field.
            EXPECT_EQ(c.page.Model().Modes().Mode(), EditorMode::New);
            EXPECT_EQ(field->text().toStdString(), c.shown.toStdString());
        }
        host.SetLanguage(0);
        c.page.SetLanguageTexts(0);
        if (c.screenshot != nullptr)
            SaveScreenshotsInBothLanguages(host, c.page, c.screenshot, 1100, 680);

        // The mended text is typed over what the field shows, again from its first place.
        field->setCursorPosition(0);
        TypeKeys(*field, c.mended);
        host.informationBoxes.clear();
        FindControl<QPushButton>(c.page, c.save)->click();
        ASSERT_EQ(host.informationBoxes.size(), 1u);
        const QString created = host.informationBoxes[0];
        EXPECT_TRUE(created.startsWith("Successfully created.")) << created.toStdString();
        // The newest row by LogID is read. It is matched with find rather than equality because a
        // column can hold more than the field, as PlanOne's PlanDateTime holds both a date and a
        // time.
        const std::string stored =
            Database().Query(std::string("SELECT ") + c.stored + " ORDER BY LogID DESC LIMIT 1")[0].Text(0);
        EXPECT_NE(stored.find(c.mended.toStdString()), std::string::npos) << stored;
    }
}

// Re-run works in every mode and leaves the editor as the operator left it.
TEST_F(SchedulePageKindsTest, RerunWhileAddingKeepsWhatWasTyped)
{
    host.ShowPage("PlanNowSheet");
    // Adding is started and typed into before re-run, to show that re-run works while adding.
    FindControl<QPushButton>(now, "spSkinButton35")->click();
    FindControl<QLineEdit>(now, "spSkinEdit36")->setText("Fire drill");
    FindControl<QLineEdit>(now, "spSkinEdit40")->setText("/sounds/drill.wav");
    // spSkinButton50 is the re-run button, pressed in the middle of adding.
    FindControl<QPushButton>(now, "spSkinButton50")->click();
    ASSERT_EQ(host.informationBoxes.size(), 1u);
    EXPECT_EQ(host.informationBoxes[0], "Successfully modified.");
    // Re-run empties the stamp of the existing row even though the editor is adding.
    EXPECT_EQ(Database().Query("SELECT RunDateTime FROM PlanNow")[0].Text(0), "");
    EXPECT_EQ(FindControl<QLineEdit>(now, "spSkinEdit36")->text(), "Fire drill");
    EXPECT_EQ(FindControl<QLineEdit>(now, "spSkinEdit40")->text(), "/sounds/drill.wav");
    EXPECT_EQ(now.Model().Modes().Mode(), EditorMode::New);
}

TEST_F(SchedulePageKindsTest, RerunEmptiesTheStampInTheChineseText)
{
    // The language is set before the page is shown, so the button text and the message come out in
    // language 1.
    host.SetLanguage(1);
    now.SetLanguageTexts(1);
    host.ShowPage("PlanNowSheet");
    auto* rerun = FindControl<QPushButton>(now, "spSkinButton50");
    EXPECT_EQ(rerun->text(), "重新執行");
    rerun->click();
    ASSERT_EQ(host.informationBoxes.size(), 1u);
    EXPECT_EQ(host.informationBoxes[0], "執行成功");
    EXPECT_EQ(Database().Query("SELECT RunDateTime FROM PlanNow")[0].Text(0), "");
    // An installed font must cover these characters for them to be drawn.
    EXPECT_TRUE(test::InstalledFontCovers("立即執行排程列表星期日"));
}

} // namespace
} // namespace zelmora
