#include "ui/pages/PlanOneSheet.h"
#include "ui/pages/StationSelectorheet.h"
#include "ui/pages/StationDropList.h"

#include "config/NewConfigFile.h"
#include "config/SchemaUpgrades.h"
#include "console/ConsoleCore.h"
#include "platform/Base64.h"
#include "support/WaveBytes.h"
#include "ui/pages/FakePageHost.h"
#include "ui/pages/GridTextFit.h"
#include "ui/pages/PageScreenshot.h"
#include "ui/pages/PageTestControls.h"

#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSlider>
#include <QTableWidget>

#include <gtest/gtest.h>

#include <chrono>

namespace zelmora {
namespace {

using test::FakePageHost;
using test::FindControl;
using test::SaveScreenshotsInBothLanguages;
using test::TypeKeys;

// The specific-date page and the chooser over a real "Config.a" with groups
// 01 "Lobby" and 02 "Hall A" and three stations.
class SchedulePagesTest : public ::testing::Test {
protected:
    SchedulePagesTest()
    {
        MakeNewConfigFile(Database().FilePath(), "admin-test");
        EXPECT_TRUE(RunSchemaUpgrades(Database(), std::chrono::system_clock::now()));
        Database().Execute("UPDATE GroupInfo SET Name='Lobby' WHERE GroupID='01'");
        Database().Execute("UPDATE GroupInfo SET Name='Hall A' WHERE GroupID='02'");
        Database().Execute("INSERT INTO DeviceGroup (GroupID,CustomerNO) VALUES ('01','20001'),('02','20002')");
        for (const char* number : {"20003", "20001", "20002"})
            Database().Execute("INSERT INTO DeviceLists (CustomerNO,CustomerPwd,UseState,UserName,Volume) "
                               "VALUES (?,?,'true',?,35)",
                               {number, Base64Encode("pw"), std::string("Station ") + number});
        host.AddPage(planOne, "PlanOneSheet");
        host.AddPage(chooser, "StationSelectorheet");
        for (ConsolePage* page : {static_cast<ConsolePage*>(&planOne), static_cast<ConsolePage*>(&chooser)})
            page->SetLanguageTexts(0);
    }

    ConfigDatabase& Database() { return host.Core().GetConfigDatabase(); }

    // A real wave file, as the Save checks want one.
    const QString bell =
        QString::fromStdString(test::WriteTempFile("page-bell.wav", test::PcmWave(std::vector<int16_t>(800))));
    FakePageHost host;
    PlanOneSheet planOne{host, nullptr};
    StationSelectorheet chooser{host, nullptr};
};

TEST_F(SchedulePagesTest, SaveWithoutTargetShowsTheMessageAndStaysInNewMode)
{
    host.ShowPage("PlanOneSheet");
    auto* editor = FindControl<QGroupBox>(planOne, "PlanOneEditorBox");
    auto* save = FindControl<QPushButton>(planOne, "spSkinButton24");
    EXPECT_FALSE(editor->isEnabled());
    EXPECT_FALSE(FindControl<QTableWidget>(planOne, "spSkinStringGrid4")->isEnabled());
    EXPECT_EQ(FindControl<QRadioButton>(planOne, "spSkinRadioButton12")->text(), "Setting Vol.(34):");

    FindControl<QPushButton>(planOne, "spSkinButton23")->click();
    EXPECT_TRUE(editor->isEnabled());
    EXPECT_TRUE(FindControl<QRadioButton>(planOne, "spSkinRadioButton1")->isChecked());
    EXPECT_EQ(FindControl<QLineEdit>(planOne, "spSkinDateEdit1")->text().size(), 10);
    FindControl<QLineEdit>(planOne, "spSkinEdit13")->setText(bell);
    save->click();
    ASSERT_EQ(host.informationBoxes.size(), 1u);
    EXPECT_EQ(host.informationBoxes[0], "Please choose a Broadcast. Object.");
    EXPECT_EQ(planOne.Model().Modes().Mode(), EditorMode::New);
    EXPECT_TRUE(save->isEnabled());
    EXPECT_TRUE(editor->isEnabled());
    EXPECT_EQ(FindControl<QLineEdit>(planOne, "spSkinEdit13")->text(), bell);
}

TEST_F(SchedulePagesTest, ChooserRoundTripFillsTheTargetsAndTheSaveStoresThem)
{
    host.ShowPage("PlanOneSheet");
    FindControl<QPushButton>(planOne, "spSkinButton23")->click();
    FindControl<QLineEdit>(planOne, "spSkinEdit10")->setText("Opening");
    FindControl<QLineEdit>(planOne, "spSkinEdit13")->setText(bell);
    FindControl<QLineEdit>(planOne, "spSkinDateEdit1")->setText("2030/01/02");
    FindControl<QLineEdit>(planOne, "spSkinTimeEdit1")->setText("08:00:00");

    // Stations: the station radio, then its "..." button.
    FindControl<QRadioButton>(planOne, "spSkinRadioButton2")->click();
    EXPECT_FALSE(FindControl<QPushButton>(planOne, "RzButton13")->isEnabled());
    FindControl<QPushButton>(planOne, "RzButton14")->click();
    ASSERT_EQ(host.ActivePage(), "StationSelectorheet");
    auto* left = FindControl<StationDropList>(chooser, "spSkinListBox3");
    auto* right = FindControl<StationDropList>(chooser, "spSkinListBox4");
    EXPECT_EQ(FindControl<QLabel>(chooser, "spSkinListBox3Caption")->text(), "Selected Stations:");
    ASSERT_EQ(right->count(), 3);
    EXPECT_EQ(left->count(), 0);
    right->item(0)->setSelected(true); // 20003
    right->item(1)->setSelected(true); // 20001
    emit left->StationsDropped(right);
    EXPECT_EQ(left->count(), 2);
    EXPECT_EQ(right->count(), 1);
    SaveScreenshotsInBothLanguages(host, chooser, "StationSelectorheet", 700, 360);
    FindControl<QPushButton>(chooser, "spSkinButton67")->click();

    ASSERT_EQ(host.ActivePage(), "PlanOneSheet");
    EXPECT_EQ(planOne.Model().TargetIDs(), "20001,20003");
    EXPECT_EQ(FindControl<QLineEdit>(planOne, "spSkinEdit78")->text(), "Station 20001,Station 20003");
    EXPECT_EQ(FindControl<QLineEdit>(planOne, "spSkinEdit77")->text(), "");
    // The page's own load did nothing: the typed fields are still there.
    EXPECT_EQ(FindControl<QLineEdit>(planOne, "spSkinEdit10")->text(), "Opening");
    SaveScreenshotsInBothLanguages(host, planOne, "PlanOneSheet-adding", 1100, 640);

    FindControl<QPushButton>(planOne, "spSkinButton24")->click();
    ASSERT_EQ(host.informationBoxes.size(), 1u);
    EXPECT_EQ(host.informationBoxes[0], "Successfully created. ");
    const auto rows = Database().Query("SELECT PlanName,PlanDateTime,TargetType,TargetID FROM PlanOne");
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0].Text(1), "2030/01/02 08:00:00");
    EXPECT_EQ(rows[0].Text(2), "1");
    EXPECT_EQ(rows[0].Text(3), "20001,20003");
    auto* grid = FindControl<QTableWidget>(planOne, "spSkinStringGrid4");
    ASSERT_EQ(grid->rowCount(), 1);
    EXPECT_EQ(grid->item(0, 3)->text(), "Station 20001,Station 20003");
    for (int language : {1, 0}) {
        host.SetLanguage(language);
        planOne.SetLanguageTexts(language);
        EXPECT_EQ(test::CutShortGridTexts(planOne, true), std::vector<std::string>{}) << "the date and targets whole";
    }
    SaveScreenshotsInBothLanguages(host, planOne, "PlanOneSheet", 1100, 640);

    // Cancel on the chooser leaves the targets as they were.
    FindControl<QPushButton>(planOne, "spSkinButton28")->click();
    FindControl<QPushButton>(planOne, "RzButton14")->click();
    right->item(0)->setSelected(true);
    emit left->StationsDropped(right);
    FindControl<QPushButton>(chooser, "spSkinButton68")->click();
    EXPECT_EQ(host.ActivePage(), "PlanOneSheet");
    EXPECT_EQ(planOne.Model().TargetIDs(), "20001,20003");
}

// The date and time fields take their form from a mask: only digits, each
// where it was typed, between fixed separators. A key that makes the value
// impossible (the 5 of 25, the 6 of 61) is taken in its place like any other,
// so no later key shifts into another place; Save refuses what is no date or time.
TEST_F(SchedulePagesTest, DateAndTimeFieldsKeepEveryKeyWhereItWasTyped)
{
    host.ShowPage("PlanOneSheet");
    FindControl<QPushButton>(planOne, "spSkinButton23")->click();
    auto* time = FindControl<QLineEdit>(planOne, "spSkinTimeEdit1");
    time->clear();
    EXPECT_EQ(time->displayText(), "__:__:__");
    time->setCursorPosition(0);
    TypeKeys(*time, "25:6X1:1500"); // the letter is refused, the digits after the field's end too
    EXPECT_EQ(time->text(), "25:61:15");

    auto* date = FindControl<QLineEdit>(planOne, "spSkinDateEdit1");
    date->clear();
    SaveScreenshotsInBothLanguages(host, planOne, "PlanOneSheet-masks", 1100, 640);
    date->setCursorPosition(0);
    TypeKeys(*date, "2026/13/24");
    EXPECT_EQ(date->text(), "2026/13/24");

    // Half typed: the blanks are left out of the text that Save judges.
    date->clear();
    date->setCursorPosition(0);
    TypeKeys(*date, "202612");
    EXPECT_EQ(date->displayText(), "2026/12/__");
    EXPECT_EQ(date->text(), "2026/12/");
}

// The operator types a whole date or time over the one the page proposed,
// from the field's first digit: every typed digit ends where it was typed.
TEST_F(SchedulePagesTest, AWholeDateOrTimeTypedOverTheProposalIsTaken)
{
    host.ShowPage("PlanOneSheet");
    FindControl<QPushButton>(planOne, "spSkinButton23")->click();
    struct Case {
        const char* field;
        QString proposed;
        QString typed;
        QString wanted;
    };
    const Case cases[] = {
        {"spSkinTimeEdit1", "04:02:20", "225900", "22:59:00"},
        {"spSkinTimeEdit1", "05:30:00", "201500", "20:15:00"},
        {"spSkinDateEdit1", "2026/12/15", "20270131", "2027/01/31"},
        {"spSkinDateEdit1", "2026/05/20", "20261105", "2026/11/05"},
    };
    for (const Case& c : cases) {
        auto* edit = FindControl<QLineEdit>(planOne, c.field);
        edit->setText(c.proposed);
        edit->setCursorPosition(0);
        TypeKeys(*edit, c.typed);
        EXPECT_EQ(edit->text().toStdString(), c.wanted.toStdString()) << c.proposed.toStdString() << " overtyped";
    }
}

// Typing stopped half way over the proposal leaves no time (a 2 over the 0
// of 04:02:20 gives 24:02:20): Save refuses it and stores nothing.
TEST_F(SchedulePagesTest, ATimeLeftImpossibleByOvertypingIsRefusedAtSave)
{
    host.ShowPage("PlanOneSheet");
    FindControl<QPushButton>(planOne, "spSkinButton23")->click();
    planOne.TakeChosenTargets(TargetType::Group, "01", "Lobby"); // the chooser's answer shows the model's editor
    FindControl<QLineEdit>(planOne, "spSkinEdit13")->setText(bell);
    FindControl<QLineEdit>(planOne, "spSkinDateEdit1")->setText("2030/01/02");
    auto* time = FindControl<QLineEdit>(planOne, "spSkinTimeEdit1");
    time->setText("04:02:20");
    time->setCursorPosition(0);
    TypeKeys(*time, "2");
    ASSERT_EQ(time->text(), "24:02:20");
    FindControl<QPushButton>(planOne, "spSkinButton24")->click();
    ASSERT_EQ(host.informationBoxes.size(), 1u);
    EXPECT_EQ(host.informationBoxes[0], "Please enter the Enable Time's time as hh:nn:ss.");
    EXPECT_EQ(planOne.Model().Modes().Mode(), EditorMode::New);
    EXPECT_EQ(time->text(), "24:02:20");
    EXPECT_TRUE(Database().Query("SELECT 1 FROM PlanOne").empty());
}

// A Save of a new schedule that the database refuses leaves the typed values
// in the editor; Modify must then start from the selected row, not store the
// new schedule's values over it.
TEST_F(SchedulePagesTest, ANewScheduleTheDatabaseRefusedNeverOverwritesTheSelectedRow)
{
    Database().Execute("INSERT INTO PlanOne (PlanName,PlanDateTime,TargetType,TargetID,UseState,PlanMusic,Volume,"
                       "DefaultVolume,DelayPlayTime,RepeatTime,PlaySource,PlayMicrophoneTime) "
                       "VALUES ('Existing','2030/01/02 08:00:00',1,'20001','true',?,35,'true',0,0,0,30)",
                       {bell.toStdString()});
    host.ShowPage("PlanOneSheet");
    FindControl<QPushButton>(planOne, "spSkinButton23")->click();
    FindControl<QLineEdit>(planOne, "spSkinEdit10")->setText("Typed new one");
    FindControl<QLineEdit>(planOne, "spSkinEdit13")->setText(bell);
    FindControl<QLineEdit>(planOne, "spSkinDateEdit1")->setText("2031/05/06");
    FindControl<QLineEdit>(planOne, "spSkinTimeEdit1")->setText("09:30:00");
    FindControl<QRadioButton>(planOne, "spSkinRadioButton2")->click();
    planOne.TakeChosenTargets(TargetType::Station, "20002", "Station 20002");
    Database().Execute("CREATE TRIGGER refuse_new BEFORE INSERT ON PlanOne BEGIN SELECT RAISE(ABORT,'disk is full'); END");
    auto* save = FindControl<QPushButton>(planOne, "spSkinButton24");
    auto* modify = FindControl<QPushButton>(planOne, "spSkinButton28");
    save->click();
    ASSERT_FALSE(host.informationBoxes.empty());
    EXPECT_TRUE(host.informationBoxes.back().contains("disk is full")) << host.informationBoxes.back().toStdString();
    Database().Execute("DROP TRIGGER refuse_new");

    // Still adding what was typed: Modify cannot be reached, Save and Cancel can.
    EXPECT_EQ(planOne.Model().Modes().Mode(), EditorMode::New);
    EXPECT_EQ(FindControl<QLineEdit>(planOne, "spSkinEdit10")->text(), "Typed new one");
    EXPECT_FALSE(modify->isEnabled());
    EXPECT_TRUE(save->isEnabled());
    SaveScreenshotsInBothLanguages(host, planOne, "PlanOneSheet-refused", 1100, 640);
    FindControl<QTableWidget>(planOne, "spSkinStringGrid4")->setCurrentCell(0, 0);
    modify->click();
    EXPECT_EQ(FindControl<QLineEdit>(planOne, "spSkinEdit10")->text(), "Typed new one");

    // Cancel, then Modify and Save of the selected row store that row as it was.
    FindControl<QPushButton>(planOne, "spSkinButton26")->click();
    FindControl<QTableWidget>(planOne, "spSkinStringGrid4")->setCurrentCell(0, 0);
    modify->click();
    EXPECT_EQ(FindControl<QLineEdit>(planOne, "spSkinEdit10")->text(), "Existing");
    save->click();
    const auto rows = Database().Query("SELECT PlanName,PlanDateTime FROM PlanOne");
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0].Text(0), "Existing");
    EXPECT_EQ(rows[0].Text(1), "2030/01/02 08:00:00");
}

// A refused New retried once the database takes it stores the typed schedule as a new row.
TEST_F(SchedulePagesTest, ANewScheduleRefusedOnceIsStoredByTheNextSave)
{
    host.ShowPage("PlanOneSheet");
    FindControl<QPushButton>(planOne, "spSkinButton23")->click();
    planOne.TakeChosenTargets(TargetType::Group, "01", "Lobby");
    FindControl<QLineEdit>(planOne, "spSkinEdit10")->setText("Retried");
    FindControl<QLineEdit>(planOne, "spSkinEdit13")->setText(bell);
    FindControl<QLineEdit>(planOne, "spSkinDateEdit1")->setText("2031/05/06");
    FindControl<QLineEdit>(planOne, "spSkinTimeEdit1")->setText("09:30:00");
    Database().Execute("CREATE TRIGGER refuse_new BEFORE INSERT ON PlanOne BEGIN SELECT RAISE(ABORT,'database is locked'); END");
    FindControl<QPushButton>(planOne, "spSkinButton24")->click();
    Database().Execute("DROP TRIGGER refuse_new");
    FindControl<QPushButton>(planOne, "spSkinButton24")->click();
    ASSERT_EQ(host.informationBoxes.size(), 2u);
    EXPECT_TRUE(host.informationBoxes[0].startsWith("write data error: database is locked"))
        << host.informationBoxes[0].toStdString();
    EXPECT_TRUE(host.informationBoxes[1].startsWith("Successfully created.")) << host.informationBoxes[1].toStdString();
    EXPECT_EQ(planOne.Model().Modes().Mode(), EditorMode::Browse);
    const auto rows = Database().Query("SELECT PlanName,PlanDateTime FROM PlanOne");
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0].Text(0), "Retried");
    EXPECT_EQ(rows[0].Text(1), "2031/05/06 09:30:00");
}

TEST_F(SchedulePagesTest, EveryFixedTextHasItsControl)
{
    // A missing control would leave its text unset in one language.
    for (int language : {0, 1}) {
        host.SetLanguage(language);
        planOne.SetLanguageTexts(language);
        chooser.SetLanguageTexts(language);
    }
    EXPECT_EQ(FindControl<QPushButton>(planOne, "spSkinButton69")->text(), "停止執行");
    EXPECT_EQ(FindControl<QLabel>(planOne, "spSkinStdLabel10")->text(), "秒(1~43200)");
    EXPECT_EQ(FindControl<QPushButton>(chooser, "spSkinButton67")->text(), "確定");
    EXPECT_TRUE(test::InstalledFontCovers("特定日排程列表"));
}

} // namespace
} // namespace zelmora
