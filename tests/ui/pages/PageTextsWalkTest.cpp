#include "config/NewConfigFile.h"
#include "config/SchemaUpgrades.h"
#include "ui/pages/FakePageHost.h"
#include "ui/pages/GridTextFit.h"
#include "ui/pages/PageScreenshot.h"
#include "ui/pages/PageTable.h"
#include "ui/pages/PlaceholderSheet.h"

#include <QAbstractButton>
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>
#include <QTabBar>
#include <QTableWidget>

#include <gtest/gtest.h>

#include <chrono>
#include <map>
#include <memory>
#include <set>

namespace zelmora {
namespace {

using test::FakePageHost;

// The texts that read the same in both languages, and the pages that the
// language pass leaves alone.
const std::set<QString> kNeverChangingTexts{"Class:", "...", "~", "~~"};
const std::set<QString> kPagesWithoutTexts{"EmptySheet", "MonitorSheet", "GroupInfoSheet"};

// The page's own controls, without those of dialogs it keeps as children.
template <typename Control>
QList<Control*> OnPage(QWidget& page)
{
    QList<Control*> controls = page.findChildren<Control*>();
    controls.removeIf([&page](const Control* control) { return control->window() != page.window(); });
    return controls;
}

// Every text a page shows to the operator, keyed by where it stands: labels,
// buttons, group box titles, tab texts and grid titles.
std::map<QString, QString> ShownTexts(QWidget& page)
{
    std::map<QString, QString> texts;
    const auto add = [&texts](const QObject& control, const QString& what, const QString& text) {
        if (!text.isEmpty())
            texts[control.metaObject()->className() + QString(" ") + control.objectName() + what] = text;
    };
    for (const QLabel* label : OnPage<QLabel>(page))
        add(*label, "", label->text());
    for (const QAbstractButton* button : OnPage<QAbstractButton>(page))
        add(*button, "", button->text());
    for (const QGroupBox* box : OnPage<QGroupBox>(page))
        add(*box, "", box->title());
    for (const QTabBar* tabs : OnPage<QTabBar>(page)) {
        for (int tab = 0; tab < tabs->count(); ++tab)
            add(*tabs, QString(" tab %1").arg(tab), tabs->tabText(tab));
    }
    // A grid's titles as one row: a title such as "IP" reads the same in both languages, the row does not.
    for (const QTableWidget* grid : OnPage<QTableWidget>(page)) {
        QStringList titles;
        for (int column = 0; column < grid->columnCount(); ++column) {
            if (const QTableWidgetItem* title = grid->horizontalHeaderItem(column))
                titles << title->text();
        }
        add(*grid, " titles", titles.join(" | "));
    }
    return texts;
}

bool HasChinese(const QString& text)
{
    for (const QChar character : text) {
        if (character.script() == QChar::Script_Han)
            return true;
    }
    return false;
}

// Warnings of the language pass, such as a text row that names no control.
std::vector<std::string> g_warnings;
void KeepWarning(QtMsgType type, const QMessageLogContext&, const QString& message)
{
    if (type != QtDebugMsg && type != QtInfoMsg)
        g_warnings.push_back(message.toStdString());
}

// Push buttons that show nothing at all: neither a text nor a picture.
std::vector<std::string> BlankButtons(QWidget& page)
{
    std::vector<std::string> blank;
    for (const QPushButton* button : OnPage<QPushButton>(page)) {
        if (button->text().isEmpty() && button->icon().isNull())
            blank.push_back(button->objectName().toStdString());
    }
    return blank;
}

// Every page of the page table, as the window makes it, over a fresh "Config.a".
class PageTextsWalkTest : public ::testing::Test {
protected:
    PageTextsWalkTest()
    {
        MakeNewConfigFile(host.Core().GetConfigDatabase().FilePath(), "admin-test");
        EXPECT_TRUE(RunSchemaUpgrades(host.Core().GetConfigDatabase(), std::chrono::system_clock::now()));
        for (const PageRow& row : StandardPageTable()) {
            ConsolePage* page = row.Create != nullptr ? row.Create(host, nullptr)
                                                      : new PlaceholderSheet(host, nullptr);
            pages.emplace_back(page);
            host.AddPage(*page, row.SheetName);
        }
    }

    // The language pass over every page, then each page shown again, as the
    // operator would see it next (grids title themselves when they fill).
    void SwitchTo(int language)
    {
        host.SetLanguage(language);
        for (const auto& page : pages)
            page->SetLanguageTexts(language);
        for (const auto& page : pages) {
            host.ShowPage(page->objectName());
            host.ShowPage("");
        }
    }
    ConsolePage& Page(const char* sheetName) { return *host.Page(sheetName); }

    FakePageHost host;
    std::vector<std::unique_ptr<ConsolePage>> pages;
};

TEST_F(PageTextsWalkTest, EveryPageTextsEachOfItsControlsInBothLanguages)
{
    g_warnings.clear();
    const QtMessageHandler previous = qInstallMessageHandler(KeepWarning);
    std::map<QString, std::map<QString, QString>> english;
    SwitchTo(0);
    for (const auto& page : pages)
        english[page->objectName()] = ShownTexts(*page);
    SwitchTo(1);
    qInstallMessageHandler(previous);
    EXPECT_EQ(g_warnings, std::vector<std::string>{});

    for (const auto& page : pages) {
        const QString sheet = page->objectName();
        if (kPagesWithoutTexts.contains(sheet))
            continue;
        const std::map<QString, QString> chinese = ShownTexts(*page);
        EXPECT_EQ(BlankButtons(*page), std::vector<std::string>{}) << sheet.toStdString();
        for (const auto& [where, text] : english[sheet]) {
            SCOPED_TRACE((sheet + " " + where).toStdString());
            EXPECT_FALSE(HasChinese(text)) << text.toStdString();
            // A text that starts with a digit is a value the page shows, such as a level.
            if (kNeverChangingTexts.contains(text) || text.front().isDigit())
                continue;
            const auto found = chinese.find(where);
            ASSERT_NE(found, chinese.end());
            EXPECT_NE(found->second, text) << "the language pass leaves it as it is: " << text.toStdString();
        }
        for (const auto& [where, text] : chinese) {
            SCOPED_TRACE((sheet + " " + where).toStdString());
            EXPECT_TRUE(english[sheet].contains(where)) << "shown in Chinese only: " << text.toStdString();
            EXPECT_TRUE(test::InstalledFontCovers(text)) << text.toStdString();
        }
    }
}

// One Chinese word is two English ones on two pages: each control takes its
// own row, in either direction of a switch.
TEST_F(PageTextsWalkTest, EachControlTakesTheTextOfItsOwnRow)
{
    struct Spot {
        const char* sheet;
        const char* control;
        const char* english;
        const char* chinese;
    };
    const std::vector<Spot> spots{
        {"PlanMonthySheet", "spSkinButton73", "Stop Task", "停止執行"},
        {"PlanOneSheet", "spSkinButton69", "Stop Task", "停止執行"},
        {"EqWarningSheet", "spSkinCheckBox38", "Tuesday", "星期二"},
        {"EqWarningSheet", "spSkinCheckBox35", "Saturday", "星期六"},
        {"EqWarningSheet", "spSkinCheckBox36", "Sunday", "星期日"},
        {"PBXInfoSheet", "spSkinButton36", "Confirm", "儲存"},
        {"P2PSheet", "spSkinButton53", "Save", "儲存"},
        {"DeviceListSheet", "spSkinLabel10", "Station Name:", "廣播點名稱:"},
        {"P2PSheet", "spSkinLabel68", "Peer Name:", "廣播點名稱:"},
        {"ATASheet", "spSkinLabel74", "ATA Name:", "廣播點名稱:"},
        {"PlanDaySheet", "spSkinRadioButton17", "Identity Contents", "播放音檔選擇1"},
        {"PlanDaySheet", "spSkinStdLabel41", "Identity Contents2:", "音檔選擇2"},
        {"PlanTodaySheet", "spSkinStdLabel43", "Identity Contents2", "音檔選擇2"},
        {"PlanSummarySheet", "spSkinButton74", "Refresh", "更新資料"},
        // State texts that every switch sets back: not registered, no broadcast.
        {"PBXInfoSheet", "spSkinLabel25", "Unregister", "未註冊"},
        {"DirectBroadcastSheet", "spSkinLabel33", "", ""},
        {"DirectBroadcastDeviceSheet", "spSkinLabel18", "", ""},
    };
    const auto text = [this](const Spot& spot) {
        QWidget* control = Page(spot.sheet).findChild<QWidget*>(spot.control);
        if (auto* button = qobject_cast<QAbstractButton*>(control))
            return button->text();
        if (auto* label = qobject_cast<QLabel*>(control))
            return label->text();
        return QString("(no control)");
    };
    // Whatever a control shows before the switch, the switch writes its own text.
    const auto scribble = [this](const Spot& spot) {
        QWidget* control = Page(spot.sheet).findChild<QWidget*>(spot.control);
        if (auto* button = qobject_cast<QAbstractButton*>(control))
            button->setText("shown before the switch");
        if (auto* label = qobject_cast<QLabel*>(control))
            label->setText("shown before the switch");
    };
    for (int language : {0, 1, 0, 1}) {
        for (const Spot& spot : spots)
            scribble(spot);
        SwitchTo(language);
        for (const Spot& spot : spots) {
            SCOPED_TRACE(std::string(spot.sheet) + " " + spot.control + " " + std::to_string(language));
            EXPECT_EQ(text(spot), QString::fromUtf8(language == 1 ? spot.chinese : spot.english));
        }
    }
}

// A control whose use its look does not show says how in its tooltip, in the language shown.
TEST_F(PageTextsWalkTest, ControlsWorkedByDraggingDoubleClickingOrRightClickingSayHow)
{
    const char* const drag[2] = {"Drag stations to the other list to move them.", "將廣播點拖曳到另一個清單即可移動"};
    const char* const file[2] = {"Double-click to choose a sound file.", "按兩下以選擇音檔"};
    const char* const folder[2] = {"Double-click to choose a folder.", "按兩下以選擇資料夾"};
    const char* const saveAs[2] = {"Double-click to choose where to save.", "按兩下以選擇儲存位置"};
    const char* const slot[2] = {"Click to broadcast. Right-click to rename, save or clear the stations.",
                                 "按一下即廣播；按右鍵可變更名稱、記憶或清除廣播對象"};
    struct Spot {
        const char* sheet;
        const char* control;
        const char* const* tip;
    };
    const std::vector<Spot> spots{
        {"DeviceGroupSheet", "spSkinListBox1", drag},      {"DeviceGroupSheet", "spSkinListBox2", drag},
        {"StationSelectorheet", "spSkinListBox3", drag},   {"StationSelectorheet", "spSkinListBox4", drag},
        {"DirectBroadcastSheet", "spSkinEdit9", file},     {"DirectBroadcastDeviceSheet", "spSkinEdit12", file},
        {"PBXInfoSheet", "spSkinEdit24", file},            {"ATASheet", "spSkinEdit57", file},
        {"PlanOneSheet", "spSkinEdit11", file},            {"PlanOneSheet", "spSkinEdit13", file},
        {"EqWarningSheet", "spSkinEdit80", folder},        {"EqWarningSheet", "spSkinEdit79", file},
        {"ToolsSheet", "spSkinEdit22", file},              {"ToolsSheet", "spSkinEdit23", saveAs},
        {"DirectBroadcastSheet", "ShortCut1", slot},       {"DirectBroadcastDeviceSheet", "ShortCut32", slot},
    };
    for (int language : {1, 0}) {
        SwitchTo(language);
        for (const Spot& spot : spots) {
            SCOPED_TRACE(std::string(spot.sheet) + " " + spot.control + " " + std::to_string(language));
            const QWidget* control = Page(spot.sheet).findChild<QWidget*>(spot.control);
            ASSERT_NE(control, nullptr);
            EXPECT_EQ(control->toolTip(), QString::fromUtf8(spot.tip[language]));
        }
    }
}

// Each grid column is at least as wide as its title and its cells, in either
// language, as the page shows it after a switch and when it is shown again.
TEST_F(PageTextsWalkTest, EveryGridTitleAndCellFitsItsColumnInBothLanguages)
{
    for (int language : {0, 1}) {
        SwitchTo(language);
        for (const auto& page : pages) {
            host.ShowPage(page->objectName());
            EXPECT_EQ(test::CutShortGridTexts(*page, true), std::vector<std::string>{})
                << page->objectName().toStdString() << " in language " << language;
            host.ShowPage("");
        }
    }
}

// Pictures of every page in both languages, for people to look at.
TEST_F(PageTextsWalkTest, ScreenshotsOfEveryPage)
{
    for (int language : {0, 1}) {
        SwitchTo(language);
        for (const auto& page : pages) {
            page->resize(1024, 620);
            host.ShowPage(page->objectName());
            test::SavePageScreenshot(*page, "page-" + page->objectName(), language);
            page->hide();
        }
    }
}

} // namespace
} // namespace zelmora
