#include "ui/pages/DeviceGroupSheet.h"
#include "ui/pages/DeviceListSheet.h"
#include "ui/pages/GroupInfoSheet.h"
#include "ui/pages/StationDropList.h"

#include "config/NewConfigFile.h"
#include "config/SchemaUpgrades.h"
#include "console/ConsoleCore.h"
#include "platform/Base64.h"
#include "ui/pages/FakePageHost.h"
#include "ui/pages/PageScreenshot.h"
#include "ui/pages/PageTestControls.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QCoreApplication>
#include <QKeyEvent>
#include <QSlider>
#include <QTableWidget>

#include <gtest/gtest.h>

#include <chrono>

namespace zelmora {
namespace {

using test::FakePageHost;

// A page host over a real "Config.a" with a few stations, two of them in group 01.
class StationPagesTest : public ::testing::Test {
protected:
    StationPagesTest()
    {
        MakeNewConfigFile(Database().FilePath(), "admin-test");
        EXPECT_TRUE(RunSchemaUpgrades(Database(), std::chrono::system_clock::now()));
        AddStation("20001", "Lobby");
        AddStation("20002", "");
        AddStation("20003", "Car park");
        Database().Execute("INSERT INTO DeviceGroup (GroupID,CustomerNO) VALUES ('01','20001'), ('01','20002')");
    }

    ConfigDatabase& Database() { return host.Core().GetConfigDatabase(); }
    void AddStation(const std::string& number, const std::string& name)
    {
        Database().Execute("INSERT INTO DeviceLists (CustomerNO,CustomerPwd,UseState,UserName,Volume,HostInfo,HostPort,"
                           "ETime,LocalIP,LocalPort) VALUES (?,?,'true',?,30,'127.0.0.1',5062,'2026/12/14 10:00:00',"
                           "'127.0.0.2',5060)",
                           {number, Base64Encode("pw" + number), name});
    }
    std::vector<std::string> Members(const std::string& groupID)
    {
        std::vector<std::string> numbers;
        for (const auto& row :
             Database().Query("SELECT CustomerNO FROM DeviceGroup WHERE GroupID=? ORDER BY rowid", {groupID}))
            numbers.push_back(row.Text(0));
        return numbers;
    }
    template <typename Control>
    Control* Find(QWidget& page, const char* name)
    {
        return test::FindControl<Control>(page, name);
    }
    void Screenshots(ConsolePage& page, const QString& name, int width, int height)
    {
        test::SaveScreenshotsInBothLanguages(host, page, name, width, height);
    }

    FakePageHost host;
};

TEST_F(StationPagesTest, StationPageFollowsItsModesAndMasksPasswords)
{
    DeviceListSheet page(host, nullptr);
    host.AddPage(page, "DeviceListSheet");
    host.ShowPage("DeviceListSheet");

    auto* grid = Find<QTableWidget>(page, "spSkinStringGrid2");
    auto* password = Find<QLineEdit>(page, "spSkinEdit6");
    auto* loginId = Find<QLineEdit>(page, "spSkinEdit5");
    auto* save = Find<QPushButton>(page, "spSkinButton13");
    auto* add = Find<QPushButton>(page, "spSkinButton12");
    auto* editor = Find<QGroupBox>(page, "spSkinGroupBox4");
    ASSERT_EQ(grid->rowCount(), 3);
    EXPECT_EQ(grid->item(0, 1)->text(), "********");
    EXPECT_EQ(grid->item(0, 2)->text(), "Yes");
    EXPECT_EQ(grid->item(1, 3)->text(), "");
    EXPECT_EQ(grid->item(0, 5)->text(), "127.0.0.1");
    EXPECT_EQ(password->echoMode(), QLineEdit::Password);
    EXPECT_EQ(password->text(), "pw20001");
    EXPECT_FALSE(editor->isEnabled());
    EXPECT_FALSE(save->isEnabled());
    EXPECT_EQ(Find<QLabel>(page, "spSkinLabel43")->text(), "Setting Vol.(30):");

    grid->setCurrentCell(2, 0);
    EXPECT_EQ(Find<QLineEdit>(page, "spSkinEdit7")->text(), "Car park");

    add->click();
    EXPECT_TRUE(editor->isEnabled());
    EXPECT_TRUE(save->isEnabled());
    EXPECT_FALSE(add->isEnabled());
    EXPECT_FALSE(Find<QPushButton>(page, "spSkinButton14")->isEnabled());
    EXPECT_EQ(loginId->text(), "20004");
    // The proposed number is selected: what the operator types replaces it.
    EXPECT_EQ(loginId->selectedText(), "20004");
    EXPECT_EQ(password->text().size(), 8);
    Find<QCheckBox>(page, "ShowPasswordBox")->click();
    EXPECT_EQ(password->echoMode(), QLineEdit::Normal);
    Screenshots(page, "DeviceListSheet-adding", 1100, 420);
    QKeyEvent typed(QEvent::KeyPress, Qt::Key_7, Qt::NoModifier, "7");
    QCoreApplication::sendEvent(loginId, &typed);
    EXPECT_EQ(loginId->text(), "7");

    // Showing the page again while adding returns it to browse.
    host.ShowPage("GroupInfoSheet");
    host.ShowPage("DeviceListSheet");
    EXPECT_FALSE(editor->isEnabled());
    EXPECT_TRUE(add->isEnabled());
    EXPECT_TRUE(Find<QPushButton>(page, "spSkinButton14")->isEnabled());
    EXPECT_EQ(password->echoMode(), QLineEdit::Password);

    add->click();
    const QString shownPassword = password->text();
    Find<QLineEdit>(page, "spSkinEdit7")->setText("Stage 'left'");
    Find<QSlider>(page, "spSkinTrackBar7")->setValue(12);
    EXPECT_EQ(Find<QLabel>(page, "spSkinLabel43")->text(), "Setting Vol.(12):");
    save->click();
    ASSERT_EQ(host.informationBoxes.size(), 1u);
    EXPECT_EQ(host.informationBoxes[0], "Successfully created.");
    ASSERT_EQ(grid->rowCount(), 4);
    EXPECT_EQ(grid->currentRow(), 3);
    EXPECT_EQ(grid->item(3, 3)->text(), "Stage 'left'");
    EXPECT_EQ(grid->item(3, 10)->text(), "12");
    EXPECT_EQ(password->text(), shownPassword);
    EXPECT_FALSE(editor->isEnabled());

    Find<QPushButton>(page, "spSkinButton17")->click();
    EXPECT_FALSE(loginId->isEnabled());
    password->clear();
    save->click();
    EXPECT_EQ(host.informationBoxes.back(), "Password is empty.");
    EXPECT_TRUE(editor->isEnabled()) << "a failed check keeps the editing";
    Find<QPushButton>(page, "spSkinButton15")->click();
    EXPECT_TRUE(loginId->isEnabledTo(editor)) << "the Login ID edit is on again, inside the closed editor";

    Screenshots(page, "DeviceListSheet", 1100, 420);
    EXPECT_TRUE(test::InstalledFontCovers(
        QString::fromUtf8("廣播點資訊列表廣播點建立登入帳號密碼名稱啟用備註指定音量新增修改儲存取消刪除資料更新")));
}

TEST_F(StationPagesTest, GroupNamePageStoresEachEditAndRestoresAFailedOne)
{
    GroupInfoSheet page(host, nullptr);
    host.AddPage(page, "GroupInfoSheet");
    host.ShowPage("GroupInfoSheet");
    auto* grid = Find<QTableWidget>(page, "spSkinStringGrid6");
    ASSERT_EQ(grid->rowCount(), 16);
    EXPECT_EQ(grid->item(15, 0)->text(), "16");
    EXPECT_EQ(grid->item(0, 1)->text(), "Group 01");
    EXPECT_FALSE(grid->item(0, 0)->flags() & Qt::ItemIsEditable);

    grid->item(2, 1)->setText("Hall 'C'");
    EXPECT_EQ(Database().Query("SELECT Name FROM GroupInfo WHERE GroupID='03'")[0].Text(0), "Hall 'C'");

    Database().Execute("CREATE TRIGGER refuse BEFORE UPDATE ON GroupInfo BEGIN SELECT RAISE(ABORT, 'refused'); END");
    grid->item(3, 1)->setText("Never stored");
    EXPECT_EQ(grid->item(3, 1)->text(), "Group 04");
    ASSERT_EQ(host.informationBoxes.size(), 1u);
    EXPECT_EQ(host.informationBoxes[0], "write data error: refused\nPress Escape to keep the stored name.");

    Screenshots(page, "GroupInfoSheet", 520, 560);
    EXPECT_EQ(grid->horizontalHeaderItem(1)->text(), "Group Name");
}

// The name editor of the group at `row`, when it is open.
QLineEdit* NameEditor(QTableWidget& grid, int row)
{
    return qobject_cast<QLineEdit*>(grid.indexWidget(grid.model()->index(row, GroupInfoSheet::kNameColumn)));
}

// Whether the name editor of `row` lies inside its cell and the grid's visible area.
::testing::AssertionResult NameEditorInsideGrid(QTableWidget& grid, int row)
{
    QLineEdit* editor = NameEditor(grid, row);
    if (editor == nullptr)
        return ::testing::AssertionFailure() << "no editor";
    const QRect cell = grid.visualRect(grid.model()->index(row, GroupInfoSheet::kNameColumn));
    const QRect bounds = cell.intersected(grid.viewport()->rect());
    if (bounds.contains(editor->geometry()))
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "editor x " << editor->geometry().left() << ".." << editor->geometry().right()
                                         << ", cell and view x " << bounds.left() << ".." << bounds.right();
}

void PressKeys(QWidget& widget, Qt::Key key, const QString& text, int count)
{
    for (int press = 0; press < count; ++press) {
        QKeyEvent event(QEvent::KeyPress, key, Qt::NoModifier, text);
        QCoreApplication::sendEvent(&widget, &event);
    }
}

// A refused name is said once per typed text, with how to leave the editor,
// though each click outside the editor ends the edit again; the cell keeps
// the stored name, and what was typed waits in the cell's editor, inside the
// grid, to be mended or left with Escape.
TEST_F(StationPagesTest, GroupNamePageSaysARefusalOncePerTextAndKeepsTheEditorInTheGrid)
{
    GroupInfoSheet page(host, nullptr);
    host.AddPage(page, "GroupInfoSheet");
    // Wide: the grid's visible area reaches far past the name column.
    page.resize(900, 560);
    page.show();
    host.ShowPage("GroupInfoSheet");
    auto* grid = Find<QTableWidget>(page, "spSkinStringGrid6");
    const auto clickElsewhere = [grid] {
        grid->setCurrentCell(9, GroupInfoSheet::kNameColumn);
        QCoreApplication::processEvents();
    };
    const QString tooLong(65, 'x');
    struct Texts {
        const char* empty;
        const char* tooLong;
    };
    const Texts texts[] = {
        {"The group name cannot be empty.\nPress Escape to keep the stored name.",
         "Group Name may hold at most 64 characters.\nPress Escape to keep the stored name."},
        {"群組名稱不能空白\n按Esc鍵可保留原來儲存的名稱", "群組名稱最多只能有64個字\n按Esc鍵可保留原來儲存的名稱"},
    };
    QString stored = "Group 05";
    for (const int language : {0, 1}) {
        host.SetLanguage(language);
        page.SetLanguageTexts(language);
        host.informationBoxes.clear();
        const std::vector<QString> empty{QString::fromUtf8(texts[language].empty)};
        grid->item(4, 1)->setText("  ");
        QCoreApplication::processEvents();
        EXPECT_EQ(host.informationBoxes, empty);
        EXPECT_EQ(grid->item(4, 1)->text(), stored);
        ASSERT_NE(NameEditor(*grid, 4), nullptr);
        EXPECT_EQ(NameEditor(*grid, 4)->text(), "  ");

        // The same text again, at each click elsewhere: the editor opens again without a word.
        clickElsewhere();
        clickElsewhere();
        EXPECT_EQ(host.informationBoxes, empty);
        ASSERT_NE(NameEditor(*grid, 4), nullptr);
        EXPECT_EQ(NameEditor(*grid, 4)->text(), "  ");

        // Another text is said.
        NameEditor(*grid, 4)->setText(tooLong);
        clickElsewhere();
        ASSERT_EQ(host.informationBoxes.size(), 2u);
        EXPECT_EQ(host.informationBoxes[1], QString::fromUtf8(texts[language].tooLong));
        ASSERT_NE(NameEditor(*grid, 4), nullptr);
        EXPECT_EQ(NameEditor(*grid, 4)->text(), tooLong);
        EXPECT_TRUE(NameEditorInsideGrid(*grid, 4)) << "opened again";
        PressKeys(*NameEditor(*grid, 4), Qt::Key_Y, "y", 20);
        EXPECT_TRUE(NameEditorInsideGrid(*grid, 4)) << "typed on";
        NameEditor(*grid, 4)->setText(tooLong);
        test::SavePageScreenshot(page, "GroupInfoSheet-refused", language);

        // Escape leaves the stored name; the same text refused later is said again.
        ASSERT_NE(NameEditor(*grid, 4), nullptr);
        PressKeys(*NameEditor(*grid, 4), Qt::Key_Escape, "", 1);
        QCoreApplication::processEvents();
        EXPECT_EQ(NameEditor(*grid, 4), nullptr);
        EXPECT_EQ(grid->item(4, 1)->text(), stored);
        EXPECT_EQ(host.informationBoxes.size(), 2u);
        grid->item(4, 1)->setText(tooLong);
        QCoreApplication::processEvents();
        EXPECT_EQ(host.informationBoxes.size(), 3u);

        // A name that passes is stored at once and the editor stays closed.
        stored = language == 1 ? QString::fromUtf8("大廳") : "Hall 5";
        ASSERT_NE(NameEditor(*grid, 4), nullptr);
        NameEditor(*grid, 4)->setText(stored);
        clickElsewhere();
        EXPECT_EQ(host.informationBoxes.size(), 3u);
        EXPECT_EQ(NameEditor(*grid, 4), nullptr);
        EXPECT_EQ(grid->item(4, 1)->text(), stored);
        EXPECT_EQ(Database().Query("SELECT Name FROM GroupInfo WHERE GroupID='05'")[0].Text(0), stored.toStdString());
    }

    // Narrow: the name column reaches past the visible area, and the editor stops at its edge.
    page.resize(320, 560);
    QCoreApplication::processEvents();
    grid->item(6, 1)->setText(tooLong);
    QCoreApplication::processEvents();
    EXPECT_TRUE(NameEditorInsideGrid(*grid, 6));
    test::SavePageScreenshot(page, "GroupInfoSheet-refused-narrow", 1);

    // The refusals as the window's information box shows them.
    for (const int language : {0, 1}) {
        const QString text = QString::fromUtf8(texts[language].tooLong);
        QMessageBox box(QMessageBox::Information, "Zelmora", text, QMessageBox::Ok);
        test::SavePageScreenshot(box, "GroupInfoSheet-refusal-box", language);
        EXPECT_TRUE(test::InstalledFontCovers(text));
    }
}

TEST_F(StationPagesTest, MembersPageMovesDroppedStations)
{
    DeviceGroupSheet page(host, nullptr);
    host.AddPage(page, "DeviceGroupSheet");
    host.ShowPage("DeviceGroupSheet");
    auto* groups = Find<QComboBox>(page, "spSkinComboBox3");
    auto* members = Find<StationDropList>(page, "spSkinListBox1");
    auto* others = Find<StationDropList>(page, "spSkinListBox2");
    ASSERT_EQ(groups->count(), 16);
    EXPECT_EQ(groups->currentIndex(), -1);
    EXPECT_EQ(members->count(), 0);

    groups->setCurrentIndex(0);
    ASSERT_EQ(members->count(), 2);
    EXPECT_EQ(members->item(1)->text(), "20002") << "a station without a name shows its number";
    ASSERT_EQ(others->count(), 1);
    EXPECT_EQ(others->item(0)->text(), "Car park");

    // A drop on the list the drag came from changes nothing.
    members->item(0)->setSelected(true);
    emit members->StationsDropped(members);
    EXPECT_EQ(Members("01"), (std::vector<std::string>{"20001", "20002"}));

    emit others->StationsDropped(members);
    EXPECT_EQ(Members("01"), (std::vector<std::string>{"20002"}));
    ASSERT_EQ(others->count(), 2);
    EXPECT_EQ(others->item(1)->text(), "Lobby");
    Screenshots(page, "DeviceGroupSheet", 640, 420);
    EXPECT_EQ(Find<QLabel>(page, "spSkinListBox2Caption")->text(), "Available Stations");

    others->item(0)->setSelected(true);
    others->item(1)->setSelected(true);
    emit members->StationsDropped(others);
    EXPECT_EQ(Members("01"), (std::vector<std::string>{"20002", "20003", "20001"}));
    EXPECT_EQ(others->count(), 0);
    EXPECT_TRUE(host.informationBoxes.empty());

}

} // namespace
} // namespace zelmora
