#include "ui/pages/SysUserInfoSheet.h"

#include "config/NewConfigFile.h"
#include "platform/PasswordHash.h"
#include "support/OutsideWriteTransaction.h"
#include "ui/pages/FakePageHost.h"
#include "ui/pages/GridTextFit.h"
#include "ui/pages/PageScreenshot.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTableWidget>

#include <gtest/gtest.h>

namespace zelmora {
namespace {

class SysUserInfoSheetTest : public ::testing::Test {
protected:
    SysUserInfoSheetTest()
    {
        MakeNewConfigFile(host.Folder().File("Config.a"), "Admin-Pass1");
        AddAccount("op", kUsersGroup, "operator");
        sheet.resize(640, 560);
        host.AddPage(sheet, "SysUserInfoSheet");
        sheet.SetLanguageTexts(host.Language());
        host.ShowPage("SysUserInfoSheet");
    }

    void AddAccount(const std::string& userID, int group, const std::string& note = "")
    {
        host.Core().GetConfigDatabase().Execute("INSERT INTO SysUserInfo VALUES (?,?,?,?,'true',?)",
                                                {userID, "Name " + userID, MakePasswordHash("pw", 1000), group, note});
    }
    QString Cell(int row, int column) const { return sheet.spSkinStringGrid1->item(row, column)->text(); }
    // Which of New, Modify, Delete, Refresh, Save, Cancel are enabled, in that order.
    std::vector<bool> Buttons() const
    {
        std::vector<bool> enabled;
        for (QPushButton* button : {sheet.spSkinButton6, sheet.spSkinButton11, sheet.spSkinButton10,
                                    sheet.spSkinButton9, sheet.spSkinButton7, sheet.spSkinButton8})
            enabled.push_back(button->isEnabled());
        return enabled;
    }
    void SelectRow(int row) { sheet.spSkinStringGrid1->setCurrentCell(row, 0); }

    test::FakePageHost host;
    SysUserInfoSheet sheet{host, nullptr};
};

const std::vector<bool> kBrowse = {true, true, true, true, false, false};
const std::vector<bool> kEditing = {false, false, false, false, true, true};

TEST_F(SysUserInfoSheetTest, TheShownPageListsTheAccountsAndFollowsTheSelection)
{
    ASSERT_EQ(sheet.spSkinStringGrid1->rowCount(), 2);
    EXPECT_EQ(Cell(0, 0), "admin");
    EXPECT_EQ(Cell(0, 2), "Administrators");
    EXPECT_EQ(Cell(1, 2), "Users");
    EXPECT_EQ(Cell(1, 3), "Yes");
    EXPECT_EQ(Buttons(), kBrowse);
    EXPECT_FALSE(sheet.spSkinGroupBox2->isEnabled());
    EXPECT_EQ(sheet.spSkinEdit2->text(), "admin");
    EXPECT_TRUE(sheet.spSkinPasswordEdit2->text().isEmpty());
    SelectRow(1);
    EXPECT_EQ(sheet.spSkinEdit2->text(), "op");
    EXPECT_EQ(sheet.spSkinComboBox2->currentIndex(), 1);
    EXPECT_EQ(sheet.spSkinEdit4->text(), "operator");

    host.SetLanguage(1);
    sheet.SetLanguageTexts(1);
    EXPECT_EQ(Cell(1, 2), "使用者");
    EXPECT_EQ(sheet.spSkinStringGrid1->horizontalHeaderItem(0)->text(), "帳號");
}

TEST_F(SysUserInfoSheetTest, ANewAccountIsCheckedSavedAndShownSelected)
{
    sheet.spSkinButton6->click();
    EXPECT_EQ(Buttons(), kEditing);
    EXPECT_TRUE(sheet.spSkinGroupBox2->isEnabled());
    EXPECT_EQ(sheet.spSkinComboBox2->currentIndex(), 1); // Users, the lowest role
    EXPECT_TRUE(sheet.spSkinCheckBox1->isChecked());
    // Selecting a row while editing leaves the editor alone.
    SelectRow(1);
    EXPECT_TRUE(sheet.spSkinEdit2->text().isEmpty());

    sheet.spSkinButton7->click();
    sheet.spSkinEdit2->setText("d'arcy");
    sheet.spSkinButton7->click();
    EXPECT_EQ(host.informationBoxes, (std::vector<QString>{"帳號不能空白", "密碼不能空白"}));
    EXPECT_EQ(Buttons(), kEditing);

    sheet.spSkinPasswordEdit2->setText("pw'1");
    sheet.spSkinComboBox2->setCurrentIndex(1);
    sheet.spSkinEdit4->setText("50% o'clock");
    sheet.spSkinButton7->click();
    EXPECT_EQ(host.informationBoxes.back(), "Successfully created.");
    EXPECT_EQ(Buttons(), kBrowse);
    ASSERT_EQ(sheet.spSkinStringGrid1->rowCount(), 3);
    const int selected = sheet.spSkinStringGrid1->currentRow();
    EXPECT_EQ(Cell(selected, 0), "d'arcy");
    EXPECT_EQ(sheet.spSkinEdit2->text(), "d'arcy");
    EXPECT_EQ(sheet.spSkinEdit4->text(), "50% o'clock");
    EXPECT_TRUE(sheet.spSkinPasswordEdit2->text().isEmpty());
}

// Typed values over a taken account ID stay in new mode, where no Save can
// take them for the selected account; Modify starts from the stored row.
TEST_F(SysUserInfoSheetTest, AnAccountIDInUseNeverOverwritesAnotherAccount)
{
    const std::string adminPassword = host.Core()
                                          .GetConfigDatabase()
                                          .Query("SELECT UserPassword FROM SysUserInfo WHERE UserID='admin'")
                                          .at(0)
                                          .Text(0);
    SelectRow(0);
    sheet.spSkinButton6->click();
    sheet.spSkinEdit2->setText("op");
    sheet.spSkinEdit3->setText("Mallory");
    sheet.spSkinPasswordEdit2->setText("taken-over");
    sheet.spSkinButton7->click();
    EXPECT_EQ(host.informationBoxes.back(), "The account already exists.");
    EXPECT_EQ(Buttons(), kEditing);
    EXPECT_EQ(sheet.spSkinEdit3->text(), "Mallory");

    // Left over in browse mode, the typed name is replaced by the stored row when Modify starts.
    sheet.spSkinButton8->click();
    sheet.spSkinEdit3->setText("Mallory");
    sheet.spSkinButton11->click();
    EXPECT_EQ(sheet.spSkinEdit2->text(), "admin");
    EXPECT_EQ(sheet.spSkinEdit3->text(), "Administrator");
    sheet.spSkinButton7->click();
    const DatabaseRow admin = host.Core()
                                  .GetConfigDatabase()
                                  .Query("SELECT UserName,UserPassword FROM SysUserInfo WHERE UserID='admin'")
                                  .at(0);
    EXPECT_EQ(admin.Text(0), "Administrator");
    EXPECT_EQ(admin.Text(1), adminPassword);

    host.SetLanguage(1);
    sheet.SetLanguageTexts(1);
    sheet.spSkinButton6->click();
    sheet.spSkinEdit2->setText("admin");
    sheet.spSkinPasswordEdit2->setText("pw");
    sheet.spSkinButton7->click();
    EXPECT_EQ(host.informationBoxes.back(), "帳號已存在.");
    EXPECT_EQ(Buttons(), kEditing);
}

// An account deleted by another operator meanwhile: Save and Delete say so and
// the grid shows what is stored, as the station page does.
TEST_F(SysUserInfoSheetTest, AnAccountGoneMeanwhileLeavesTheGrid)
{
    for (const bool modify : {true, false}) {
        AddAccount("gone", kUsersGroup);
        sheet.spSkinButton9->click(); // Refresh
        SelectRow(2);
        ASSERT_EQ(Cell(2, 0), "gone");
        if (modify) {
            sheet.spSkinButton11->click();
            sheet.spSkinEdit3->setText("Renamed");
        }
        host.Core().GetConfigDatabase().Execute("DELETE FROM SysUserInfo WHERE UserID='gone'");
        (modify ? sheet.spSkinButton7 : sheet.spSkinButton10)->click();
        EXPECT_EQ(host.informationBoxes.back(), "write data error: the account no longer exists.");
        EXPECT_EQ(sheet.spSkinStringGrid1->rowCount(), 2) << (modify ? "Modify" : "Delete");
        EXPECT_NE(sheet.spSkinEdit3->text().toStdString(), "Renamed");
        EXPECT_EQ(Buttons(), kBrowse);
    }
    for (const int language : {0, 1}) {
        host.SetLanguage(language);
        sheet.SetLanguageTexts(language);
        test::SavePageScreenshot(sheet, "SysUserInfoSheet-gone", language);
    }
}

// A change the database refuses while another program holds its write lock
// keeps the page modifying what was typed, so Save stores it once the lock is
// gone; Cancel after a refusal shows the row as stored.
TEST_F(SysUserInfoSheetTest, AModifyTheLockedDatabaseRefusesKeepsTheTypedValuesForARetry)
{
    const std::string path = host.Core().GetConfigDatabase().FilePath();
    SelectRow(1);
    sheet.spSkinButton11->click();
    sheet.spSkinEdit3->setText("Renamed");
    sheet.spSkinPasswordEdit2->setText("Fresh-pw");
    sheet.spSkinCheckBox1->setChecked(false);
    sheet.spSkinEdit4->setText("new note");
    {
        test::OutsideWriteTransaction outside(path);
        sheet.spSkinButton7->click();
        EXPECT_EQ(host.informationBoxes.back(), "The account was not saved.\nwrite data error: database is locked");
        EXPECT_EQ(Buttons(), kEditing);
        EXPECT_TRUE(sheet.spSkinGroupBox2->isEnabled());
        EXPECT_FALSE(sheet.spSkinEdit2->isEnabled());
        EXPECT_EQ(sheet.spSkinEdit2->text(), "op");
        EXPECT_EQ(sheet.spSkinEdit3->text(), "Renamed");
        EXPECT_EQ(sheet.spSkinPasswordEdit2->text(), "Fresh-pw");
        EXPECT_FALSE(sheet.spSkinCheckBox1->isChecked());
        EXPECT_EQ(sheet.spSkinEdit4->text(), "new note");
        EXPECT_EQ(Cell(1, 1), "Name op");
        for (const int language : {0, 1}) {
            host.SetLanguage(language);
            sheet.SetLanguageTexts(language);
            test::SavePageScreenshot(sheet, "SysUserInfoSheet-refused-modify", language);
        }
        host.SetLanguage(0);
        sheet.SetLanguageTexts(0);
    }
    sheet.spSkinButton7->click();
    EXPECT_EQ(host.informationBoxes.back(), "Successfully modified.");
    EXPECT_EQ(Buttons(), kBrowse);
    EXPECT_EQ(Cell(1, 1), "Renamed");
    EXPECT_EQ(Cell(1, 3), "No");
    EXPECT_EQ(Cell(1, 4), "new note");
    const std::string stored = host.Core()
                                   .GetConfigDatabase()
                                   .Query("SELECT UserPassword FROM SysUserInfo WHERE UserID='op'")
                                   .at(0)
                                   .Text(0);
    EXPECT_EQ(CheckPassword("Fresh-pw", stored), PasswordCheck::Match);

    SelectRow(1);
    sheet.spSkinButton11->click();
    sheet.spSkinEdit3->setText("Never stored");
    {
        test::OutsideWriteTransaction outside(path);
        sheet.spSkinButton7->click();
        EXPECT_EQ(Buttons(), kEditing);
    }
    sheet.spSkinButton8->click();
    EXPECT_EQ(Buttons(), kBrowse);
    SelectRow(1);
    EXPECT_EQ(sheet.spSkinEdit3->text(), "Renamed");
    EXPECT_EQ(Cell(1, 1), "Renamed");
}

// New mode as the operator meets it: the lowest role and enabled.
TEST_F(SysUserInfoSheetTest, NewModeScreenshotsInBothLanguages)
{
    for (const int language : {0, 1}) {
        host.SetLanguage(language);
        sheet.SetLanguageTexts(language);
        sheet.spSkinButton8->click();
        sheet.spSkinButton6->click();
        EXPECT_EQ(sheet.spSkinComboBox2->currentText(), language == 1 ? "使用者" : "Users");
        sheet.spSkinEdit2->setText("op2");
        test::SavePageScreenshot(sheet, "SysUserInfoSheet-new", language);
    }
}

TEST_F(SysUserInfoSheetTest, TheLastAdministratorStaysAndTheModeWithIt)
{
    sheet.spSkinButton11->click();
    EXPECT_EQ(Buttons(), kEditing);
    EXPECT_FALSE(sheet.spSkinEdit2->isEnabled());
    sheet.spSkinComboBox2->setCurrentIndex(1);
    sheet.spSkinButton7->click();
    EXPECT_EQ(host.informationBoxes.back().toStdString(), SysUserInfoRules::kLastAdministrator.English);
    EXPECT_EQ(Buttons(), kEditing);
    sheet.spSkinButton8->click();
    EXPECT_EQ(Buttons(), kBrowse);
    EXPECT_EQ(Cell(0, 2), "Administrators");

    // Deleting asks first for an administrator, never for a user; No keeps the row.
    host.answers = {true};
    sheet.spSkinButton10->click();
    EXPECT_EQ(host.questions.size(), 1u);
    EXPECT_EQ(host.informationBoxes.back().toStdString(), SysUserInfoRules::kLastAdministrator.English);
    AddAccount("second", kAdministratorsGroup);
    sheet.spSkinButton9->click();
    host.answers = {false};
    sheet.spSkinButton10->click();
    EXPECT_EQ(host.questions.back(), "Please confirm you are deleting a Administrator.");
    EXPECT_EQ(sheet.spSkinStringGrid1->rowCount(), 3);
    SelectRow(1);
    sheet.spSkinButton10->click();
    EXPECT_EQ(host.questions.size(), 2u);
    EXPECT_EQ(host.informationBoxes.back(), "Successfully deleted.");
    EXPECT_EQ(sheet.spSkinStringGrid1->rowCount(), 2);
}

TEST_F(SysUserInfoSheetTest, AnEmptyTableLeavesTheGridDisabledAndModifyAndDeleteDoNothing)
{
    host.Core().GetConfigDatabase().Execute("DELETE FROM SysUserInfo");
    sheet.spSkinButton9->click();
    EXPECT_EQ(sheet.spSkinStringGrid1->rowCount(), 0);
    EXPECT_FALSE(sheet.spSkinStringGrid1->isEnabled());
    EXPECT_TRUE(sheet.spSkinEdit2->text().isEmpty());
    sheet.spSkinButton11->click();
    sheet.spSkinButton10->click();
    EXPECT_EQ(Buttons(), kBrowse);
    EXPECT_TRUE(host.questions.empty());
    EXPECT_TRUE(host.informationBoxes.empty());
}

// "Administrator" and "Administrators" are shown whole, and so is every title, in both languages.
TEST_F(SysUserInfoSheetTest, EveryTitleAndCellFitsItsColumn)
{
    for (int language : {1, 0}) {
        host.SetLanguage(language);
        sheet.SetLanguageTexts(language);
        EXPECT_EQ(test::CutShortGridTexts(sheet, true), std::vector<std::string>{}) << language;
        sheet.spSkinButton9->click();
        EXPECT_EQ(test::CutShortGridTexts(sheet, true), std::vector<std::string>{}) << language;
    }
}

TEST_F(SysUserInfoSheetTest, ScreenshotsInBothLanguages)
{
    for (const int language : {0, 1}) {
        host.SetLanguage(language);
        sheet.SetLanguageTexts(language);
        sheet.spSkinButton9->click();
        EXPECT_EQ(sheet.spSkinButton9->text(), language == 1 ? "更新資料" : "Refresh");
        test::SavePageScreenshot(sheet, "SysUserInfoSheet", language);
    }
}

} // namespace
} // namespace zelmora
