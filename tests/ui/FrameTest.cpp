// The window frame around the pages: page table, menus, tool bar, roles,
// window messages, the settings applied on activation and the language switch.
#include "ui/TMainForm.h"

#include "config/IniFile.h"
#include "config/WindowMessages.h"
#include "support/FakeAudioBackend.h"
#include "support/TempFolder.h"
#include "ui/RecordingMainForm.h"
#include "ui/MainMenuTable.h"
#include "ui/OkCancelBox.h"
#include "ui/ToolbarTable.h"
#include "ui/pages/ConsolePage.h"
#include "ui/pages/PageScreenshot.h"
#include "ui/pages/WindowSettingsBoxes.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QImage>
#include <QLineEdit>
#include <QLocale>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QPushButton>
#include <QToolButton>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>

namespace zelmora {
namespace {

using test::FakeAudioBackend;
using test::RecordingMainForm;
using test::TempFolder;

// A page added for the test by its class and one table row; it writes down every hook the window runs.
class TestSheet : public ConsolePage {
public:
    using ConsolePage::ConsolePage;
    // Each hook only counts or records its arguments, so the tests can check how often and with
    // what values the frame called each page hook.
    void PageShow() override { ++shows; }
    void SetLanguageTexts(int language) override { languages.push_back(language); }
    void WindowMessage(int message, int seat) override { messages.emplace_back(message, seat); }
    void RoleChanged(LoginRole role) override { roles.push_back(role); }
    void RefreshStationViews() override { ++refreshes; }
    void ActionTriggered(const QString& actionName) override { actions.push_back(actionName); }

    int shows = 0;
    int refreshes = 0;
    std::vector<int> languages;
    std::vector<std::pair<int, int>> messages;
    std::vector<LoginRole> roles;
    std::vector<QString> actions;
};

// Appends one row to the standard table. The test below shows that choosing "NTest" brings the
// page up, while "NTestExport" reaches ActionTriggered. Both items sit in menu "N33", with English
// and Chinese captions and their role rules.
std::vector<PageRow> TableWithTestSheet()
{
    std::vector<PageRow> table = StandardPageTable();
    table.push_back({"TestSheet",
                     MakePage<TestSheet>,
                     {"NTest"},
                     {"NTestExport"},
                     {{"NTest", "N33", MenuItemRow::Kind::Item, {"Test page", "測試頁"}, RoleRule::BothRoles},
                      {"NTestExport", "N33", MenuItemRow::Kind::Item, {"Test export", "測試匯出"},
                       RoleRule::Administrators}}});
    return table;
}

// Each test gets its own temporary folder, which holds history.ini, and a fake audio backend.
// Forms are locals of the tests, so they are gone before these members are destroyed.
class FrameTest : public ::testing::Test {
protected:
    std::string Folder() const { return folder.Path() + "/"; }
    // The temporary stream truncates the file and is closed at the end of the statement. The whole
    // text is therefore on disk before the next line builds a form or reads it.
    void WriteSettings(const std::string& text) { std::ofstream(folder.File("history.ini")) << text; }
    std::string ReadSettings() const
    {
        std::ifstream file(folder.File("history.ini"));
        std::stringstream text;
        text << file.rdbuf();
        return text.str();
    }
    // A new IniFile is opened on each call, so it reads what the form has written to disk by then.
    IniFile Settings() const { return IniFile(folder.File("history.ini")); }
    StartupEnvironment Environment(bool systemChinese = false)
    {
        // The environment keeps the address of the fixture's fake backend, which outlives every
        // form a test makes.
        StartupEnvironment environment;
        environment.Version = "1.2.3";
        environment.Audio = &audio;
        environment.SystemLanguageChinese = systemChinese;
        return environment;
    }
    // A window after stage one (without "Config.a" it stops at the file check, which is all these tests need).
    std::unique_ptr<RecordingMainForm> NewForm(std::vector<PageRow> table = StandardPageTable(), bool systemChinese = false)
    {
        auto form = std::make_unique<RecordingMainForm>(Folder(), std::move(table));
        // FormCreate must follow construction, because it is the step that applies the
        // environment's version, audio backend and system language.
        form->FormCreate(Environment(systemChinese));
        return form;
    }
    static QAction* Action(QWidget& form, const char* name) { return form.findChild<QAction*>(name); }
    static QToolButton* Button(QWidget& form, const char* name) { return form.findChild<QToolButton*>(name); }
    static WindowSettingsBoxes* Boxes(QWidget& form) { return form.findChild<WindowSettingsBoxes*>(); }

    TempFolder folder;
    FakeAudioBackend audio;
};

TEST_F(FrameTest, APageAddedByItsRowIsInTheMenusRolesLanguageAndMessages)
{
    auto form = NewForm(TableWithTestSheet());
    auto* page = form->findChild<TestSheet*>("TestSheet");
    ASSERT_NE(page, nullptr);
    QAction* item = Action(*form, "NTest");
    ASSERT_NE(item, nullptr);
    EXPECT_TRUE(form->findChild<QMenu*>("N33")->actions().contains(item));

    // Role pass: its items follow their rules, and the page hears of the role.
    EXPECT_FALSE(item->isEnabled());
    form->SetRole(LoginRole::Users);
    EXPECT_TRUE(item->isEnabled());
    // The export item is ruled for administrators, so under Users it stays disabled and cannot be
    // triggered.
    EXPECT_FALSE(Action(*form, "NTestExport")->isEnabled());
    EXPECT_EQ(page->roles.back(), LoginRole::Users);

    // Choosing the item shows the page once; choosing it again does not run the show hook again.
    item->trigger();
    EXPECT_EQ(form->ActivePage(), "TestSheet");
    item->trigger();
    EXPECT_EQ(page->shows, 1);
    // After the switch to administrators the export item is enabled, so its trigger reaches the
    // page's ActionTriggered.
    form->SetRole(LoginRole::Administrators);
    Action(*form, "NTestExport")->trigger();
    EXPECT_EQ(page->actions, std::vector<QString>{"NTestExport"});

    // Language pass.
    form->Core().SetLanguage(1);
    form->SetLanguageTexts();
    EXPECT_EQ(item->text(), QString::fromUtf8("測試頁"));
    EXPECT_EQ(page->languages.back(), 1);

    // Window messages, with the seat of the session that posted them.
    form->Core().PostWindowMessage(WM_GROUP_BROADCAST_CONNECTED, 2);
    form->PostWindowMessage(WM_REFRESH_DEVICE_VIEW, kNoSeat);
    QCoreApplication::sendPostedEvents(form.get());
    EXPECT_EQ(page->messages, (std::vector<std::pair<int, int>>{{WM_GROUP_BROADCAST_CONNECTED, 2},
                                                                {WM_REFRESH_DEVICE_VIEW, kNoSeat}}));
    // WM_REFRESH_DEVICE_VIEW leads to one station-view refresh, and the device timer's tick leads
    // to another, hence 2.
    EXPECT_EQ(page->refreshes, 1);
    form->ShowDeviceTimerTimer();
    EXPECT_EQ(page->refreshes, 2);
}

TEST_F(FrameTest, EveryPageOfTheTableExistsUnderItsName)
{
    auto form = NewForm();
    const char* const sheets[] = {
        "LoginSheet", "EmptySheet", "SysParameterSheet", "SysUserInfoSheet", "SystemLogsSheet", "BroadcastLogSheet",
        "MonitorSheet", "StationMonitorSheet", "DeviceListSheet", "DeviceGroupSheet", "GroupInfoSheet", "PBXInfoSheet",
        "P2PSheet", "ATASheet", "EqWarningSheet", "NTPSheet", "ToolsSheet", "DirectBroadcastSheet",
        "DirectBroadcastDeviceSheet", "PlanSummarySheet", "PlanMonthySheet", "PlanDaySheet", "PlanOneSheet",
        "PlanTodaySheet", "PlanNowSheet", "StationSelectorheet"};
    // The streamed name tells which page is missing when a lookup fails.
    for (const char* sheet : sheets)
        EXPECT_NE(form->Page(sheet), nullptr) << sheet;
    // The window opens on the login page.
    form->show();
    EXPECT_EQ(form->ActivePage(), "LoginSheet");
}

// Which role-bound items are enabled, by role, as the login rules give them.
TEST_F(FrameTest, RoleTableEnablesExactlyTheItemsOfEachRole)
{
    const std::set<std::string> always = {"N2", "N3", "N13", "N33", "N23", "N8"};
    const std::set<std::string> both = {"N4", "N9", "N15", "N20", "N36", "spSkinSpeedButton6", "spSkinSpeedButton8",
                                        "spSkinSpeedButton10"};
    const std::set<std::string> administratorsOnly = {
        "N5", "N43", "N10", "N40", "N41", "N59", "N11", "N14", "N16", "N38", "PBX1", "N37", "ATA1", "N57", "N58",
        "N45", "N39", "N46", "N28", "N18", "N19", "N26", "N27", "spSkinSpeedButton1", "spSkinSpeedButton7",
        "spSkinSpeedButton11", "spSkinSpeedButton3", "spSkinSpeedButton5", "spSkinSpeedButton12", "spSkinSpeedButton9"};
    auto form = NewForm();
    // Collects the names of every enabled menu item (separators skipped) and every enabled
    // tool-bar button from the two tables, so that any item enabled by mistake also shows up as a
    // difference.
    auto enabledNow = [&form] {
        std::set<std::string> enabled;
        for (const MenuItemRow& row : MainMenuRows()) {
            if (row.Type != MenuItemRow::Kind::Separator && Action(*form, row.ObjectName)->isEnabled())
                enabled.insert(row.ObjectName);
        }
        for (const ToolbarRow& row : ToolbarRows()) {
            if (Button(*form, row.ObjectName)->isEnabled())
                enabled.insert(row.ObjectName);
        }
        return enabled;
    };
    // The expected set is always the items enabled under every role, plus the sets given.
    auto with = [&always](std::initializer_list<std::set<std::string>> sets) {
        std::set<std::string> all = always;
        for (const auto& set : sets)
            all.insert(set.begin(), set.end());
        return all;
    };

    // With no role yet, only "N21" joins the always-enabled items. Moving back to Nobody restores
    // exactly this state.
    EXPECT_EQ(enabledNow(), with({{"N21"}}));
    form->SetRole(LoginRole::Administrators);
    EXPECT_EQ(enabledNow(), with({both, administratorsOnly}));
    form->SetRole(LoginRole::Users);
    EXPECT_EQ(enabledNow(), with({both}));
    form->SetRole(LoginRole::Nobody);
    EXPECT_EQ(enabledNow(), with({{"N21"}}));
    // The seat monitor's item stays hidden, and so disabled (no debug tracing in tests).
    EXPECT_FALSE(Action(*form, "N12")->isVisible());
    EXPECT_FALSE(Action(*form, "N12")->isEnabled());
}

TEST_F(FrameTest, MenusStandInTheirOrder)
{
    auto form = NewForm();
    auto names = [](const QList<QAction*>& actions) {
        std::vector<std::string> list;
        for (const QAction* action : actions)
            list.push_back(action->objectName().toStdString());
        return list;
    };
    using Names = std::vector<std::string>;
    // "N12" still stands in its place on the menu bar, although it is hidden.
    EXPECT_EQ(names(form->menuBar()->actions()), (Names{"N2", "N3", "N13", "N12", "N33"}));
    EXPECT_EQ(names(form->findChild<QMenu*>("N2")->actions()),
              (Names{"N5", "N43", "N10", "N42", "N40", "N41", "N6", "N21", "N4", "N59", "N9", "N7", "N23", "N22", "N8"}));
    EXPECT_EQ(names(form->findChild<QMenu*>("N38")->actions()), (Names{"PBX1", "N37", "ATA1"}));
    EXPECT_EQ(names(form->findChild<QMenu*>("N39")->actions()),
              (Names{"N46", "N47", "N28", "N29", "N18", "N30", "N19", "N31", "N26", "N32", "N27", "N44"}));
    EXPECT_TRUE(Action(*form, "N59")->isCheckable());
}

TEST_F(FrameTest, ToolbarFollowsTheSettingsFile)
{
    WriteSettings("[Toolbar]\nButton1=0\nButton4=0\nButton7=yes\n");
    auto form = NewForm();
    form->FormActivate();
    // A visible button's left edge is 72 times the number of visible buttons before it. With the
    // first and fourth hidden, the fifth button has two visible buttons before it, which gives
    // 144, and -1 marks a hidden button.
    const int expectedLeft[] = {-1, 0, 72, -1, 144, 216, 288, 360, 432, 504};
    for (size_t i = 0; i < ToolbarRows().size(); ++i) {
        QToolButton* button = Button(*form, ToolbarRows()[i].ObjectName);
        SCOPED_TRACE(ToolbarRows()[i].ObjectName);
        EXPECT_EQ(button->isHidden(), expectedLeft[i] < 0);
        if (expectedLeft[i] >= 0)
            EXPECT_EQ(button->x(), expectedLeft[i]);
        EXPECT_EQ(Boxes(*form)->ToolbarBox(static_cast<int>(i))->isChecked(), expectedLeft[i] >= 0);
        EXPECT_FALSE(button->icon().isNull());
    }
    // Two visible buttons precede the fifth one, which matches its left edge of 144 = 2 × 72.
    EXPECT_EQ(form->CountVisibleToolbarButtons(5), 2);

    // A box click stores the key and lays the bar out again; activation writes nothing back.
    const std::string before = ReadSettings();
    form->FormActivate();
    EXPECT_EQ(ReadSettings(), before);
    // The first box was unchecked, so the click checks it and stores Button1 as true. The first
    // button reappears, and every visible button after it moves right by one 72-pixel slot, which
    // puts spSkinSpeedButton7 at 72.
    Boxes(*form)->ToolbarBox(0)->click();
    EXPECT_TRUE(Settings().ReadBool("Toolbar", "Button1", false));
    EXPECT_FALSE(Button(*form, "spSkinSpeedButton1")->isHidden());
    EXPECT_EQ(Button(*form, "spSkinSpeedButton7")->x(), 72);
}

// Each tool-bar button shows a picture of the installed theme, and no two the same one.
TEST_F(FrameTest, EveryToolbarButtonShowsAPictureOfItsOwn)
{
    // Each picture is compared with all the ones before it, so any two buttons sharing an icon
    // fail the test.
    auto form = NewForm();
    std::vector<QImage> pictures;
    for (const ToolbarRow& row : ToolbarRows()) {
        const QImage picture = Button(*form, row.ObjectName)->icon().pixmap(32, 32).toImage();
        ASSERT_FALSE(picture.isNull()) << row.ObjectName << " " << row.IconName;
        for (const QImage& other : pictures)
            EXPECT_NE(picture, other) << row.ObjectName;
        pictures.push_back(picture);
    }
}

TEST_F(FrameTest, AllButtonsHiddenKeepTheBarsHeight)
{
    std::string settings = "[Toolbar]\n";
    for (int key = 1; key <= 10; ++key)
        settings += "Button" + std::to_string(key) + "=0\n";
    WriteSettings(settings);
    auto form = NewForm();
    form->FormActivate();
    for (const ToolbarRow& row : ToolbarRows())
        EXPECT_TRUE(Button(*form, row.ObjectName)->isHidden()) << row.ObjectName;
    // The bar keeps its 50-pixel height even with no button to show.
    EXPECT_EQ(form->findChild<QWidget*>("spSkinToolBar1")->height(), 50);
}

TEST_F(FrameTest, LanguageAtStartFollowsTheSettingsOrTheSystem)
{
    struct Case {
        const char* settings; // nullptr: no settings file
        const char* locale;
        int language;
    };
    // The stored value 0 follows the system language, 1 means Chinese and 2 English, as these
    // cases show. Values outside 0..2, such as 3 or -1, give English even on a Chinese system.
    const Case cases[] = {
        {nullptr, "zh_TW", 1}, {nullptr, "zh_CN", 1},       {nullptr, "en_US", 0},
        {"[SYSTEM]\nLanguage=0\n", "zh_TW", 1},            {"[SYSTEM]\nLanguage=1\n", "en_US", 1},
        {"[SYSTEM]\nLanguage=2\n", "zh_TW", 0},            {"[SYSTEM]\nLanguage=3\n", "zh_TW", 0},
        {"[SYSTEM]\nLanguage=-1\n", "zh_TW", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.settings != nullptr ? c.settings : "(none)") + c.locale);
        // Each case starts from a clean folder. Removing a file that is not there is not an error
        // and simply returns false.
        std::filesystem::remove(folder.File("history.ini"));
        if (c.settings != nullptr)
            WriteSettings(c.settings);
        auto form = NewForm(StandardPageTable(), TMainForm::SystemLanguageChinese(QLocale(c.locale)));
        EXPECT_EQ(form->Language(), c.language);
        EXPECT_EQ(Action(*form, "N8")->text(), c.language == 1 ? QString::fromUtf8("離開系統") : "Sys. off");
        // Activation checks the stored choice's box; a value outside 0..2 leaves the automatic box as in the form.
        form->FormActivate();
        // Without a settings file, the stored value counts as 0, so the automatic box is the one
        // expected to be checked.
        const int stored = c.settings != nullptr ? Settings().ReadInteger("SYSTEM", "Language", 0) : 0;
        const int checkedBox = stored >= 0 && stored <= 2 ? stored : WindowSettingsBoxes::kAutomatic;
        for (int choice = 0; choice <= 2; ++choice)
            EXPECT_EQ(Boxes(*form)->LanguageBox(choice)->isChecked(), choice == checkedBox) << choice;
    }
}

TEST_F(FrameTest, LanguageBoxesSwitchOnlyOnTheSystemPage)
{
    // The system language is Chinese, so with no settings file the form starts at language 1.
    auto form = NewForm(StandardPageTable(), true);
    form->show();
    WindowSettingsBoxes* boxes = Boxes(*form);
    // On another page a click changes the boxes only.
    boxes->LanguageBox(WindowSettingsBoxes::kEnglish)->click();
    // Off the system page the English box changes neither the language nor the settings file.
    EXPECT_EQ(form->Language(), 1);
    EXPECT_FALSE(std::filesystem::exists(folder.File("history.ini")));

    form->ShowPage("SysParameterSheet");
    boxes->LanguageBox(WindowSettingsBoxes::kEnglish)->click(); // was checked: now cleared, nothing else
    EXPECT_FALSE(boxes->LanguageBox(WindowSettingsBoxes::kEnglish)->isChecked());
    EXPECT_EQ(form->Language(), 1);
    EXPECT_FALSE(std::filesystem::exists(folder.File("history.ini")));

    // The third click checks the English box on the system page. It applies English at once and
    // stores 2 as the choice.
    boxes->LanguageBox(WindowSettingsBoxes::kEnglish)->click();
    EXPECT_EQ(form->Language(), 0);
    EXPECT_EQ(Settings().ReadInteger("SYSTEM", "Language", -9), 2);
    EXPECT_EQ(Action(*form, "N5")->text(), "Setting");
    EXPECT_EQ(boxes->LanguageBox(WindowSettingsBoxes::kChinese)->text(), "Chinese");

    boxes->LanguageBox(WindowSettingsBoxes::kAutomatic)->click(); // the system language is Chinese
    EXPECT_EQ(form->Language(), 1);
    EXPECT_EQ(Settings().ReadInteger("SYSTEM", "Language", -9), 0);
    EXPECT_EQ(Action(*form, "N5")->text(), QString::fromUtf8("系統設定"));
    EXPECT_EQ(Button(*form, "spSkinSpeedButton9")->toolTip(), QString::fromUtf8("切斷線上廣播"));
}

// Every text of the menus, the tool bar and the settings boxes changes with the language.
TEST_F(FrameTest, TheLanguagePassWritesEveryFrameText)
{
    auto form = NewForm();
    // The loop ends on English, so the two fixed captions checked afterwards are English texts.
    for (int language : {1, 0}) {
        form->Core().SetLanguage(language);
        form->SetLanguageTexts();
        for (const MenuItemRow& row : MainMenuRows()) {
            if (row.Type != MenuItemRow::Kind::Separator)
                EXPECT_EQ(Action(*form, row.ObjectName)->text(), row.Caption.In(language)) << row.ObjectName;
        }
        for (const ToolbarRow& row : ToolbarRows())
            EXPECT_EQ(Button(*form, row.ObjectName)->toolTip(), row.Hint.In(language)) << row.ObjectName;
        EXPECT_TRUE(ApplyControlTexts(*Boxes(*form), WindowSettingsBoxes::Texts(), language).isEmpty());
    }
    // A tab would start the item's shortcut text, and an item that began with one would show no caption.
    for (const MenuItemRow& row : MainMenuRows())
        EXPECT_FALSE(Action(*form, row.ObjectName)->text().contains('\t')) << row.ObjectName;
    EXPECT_EQ(Action(*form, "N41")->text(), "Import Configuration File");
    EXPECT_EQ(Action(*form, "N39")->text(), "Broad. Schedule");
}

// In Chinese the text fields' edit menus speak Chinese too; the English switch restores Qt's own words.
TEST_F(FrameTest, EditMenusFollowTheLanguage)
{
    auto form = NewForm();
    QLineEdit field;
    field.setText("abc");
    auto menuTexts = [&field] {
        std::unique_ptr<QMenu> menu(field.createStandardContextMenu());
        QStringList texts;
        for (const QAction* action : menu->actions())
            texts << action->text().section('\t', 0, 0);
        return texts;
    };
    form->Core().SetLanguage(1);
    form->SetLanguageTexts();
    const QStringList chinese = menuTexts();
    for (const char* text : {"復原", "剪下", "複製", "貼上", "刪除", "全選"})
        EXPECT_TRUE(chinese.contains(QString::fromUtf8(text))) << text << " in " << chinese.join('|').toStdString();
    form->Core().SetLanguage(0);
    form->SetLanguageTexts();
    // "&Copy", with its mnemonic, is Qt's own English text, restored by the switch back to
    // language 0.
    EXPECT_TRUE(menuTexts().contains("&Copy")) << menuTexts().join('|').toStdString();
}

// The confirmation before a change to stored data: the error icon, OK and Cancel with Cancel the default,
// the program's name; in Chinese every message box's buttons read Chinese.
TEST_F(FrameTest, ConfirmationBoxesDefaultToCancelAndTheirButtonsFollowTheLanguage)
{
    auto form = NewForm();
    for (int language : {1, 0}) {
        form->Core().SetLanguage(language);
        form->SetLanguageTexts();
        const auto box = NewOkCancelBox(form.get(), "Existing data will be cleared,Are you sure?");
        EXPECT_EQ(box->icon(), QMessageBox::Critical);
        EXPECT_EQ(box->windowTitle(), "Zelmora");
        EXPECT_EQ(box->standardButtons(), QMessageBox::Ok | QMessageBox::Cancel);
        EXPECT_EQ(box->defaultButton(), box->button(QMessageBox::Cancel));
        EXPECT_EQ(box->button(QMessageBox::Ok)->text(), language == 1 ? QString::fromUtf8("確定") : "OK");
        EXPECT_EQ(box->button(QMessageBox::Cancel)->text(), language == 1 ? QString::fromUtf8("取消") : "Cancel");
        // One picture is saved for each language.
        test::SavePageScreenshot(*box, "OkCancelBox", language);
        // A plain box made after the switch also has translated buttons. This shows that the
        // language reaches message boxes not built by NewOkCancelBox.
        const QMessageBox question(QMessageBox::Question, "", "", QMessageBox::Yes | QMessageBox::No);
        EXPECT_EQ(question.button(QMessageBox::Yes)->text(), language == 1 ? QString::fromUtf8("是") : "&Yes");
        EXPECT_EQ(question.button(QMessageBox::No)->text(), language == 1 ? QString::fromUtf8("否") : "&No");
    }
}

TEST_F(FrameTest, LogBoxActsOnlyOnTheSystemPage)
{
    auto form = NewForm();
    form->show();
    QCheckBox* log = Boxes(*form)->LogBox();
    log->click();
    // The click off the system page checks the box but switches no file logging on and writes no
    // settings file.
    EXPECT_FALSE(form->Core().GetReportersWriteToFile());
    EXPECT_FALSE(std::filesystem::exists(folder.File("history.ini")));

    form->ShowPage("SysParameterSheet");
    log->click(); // now unchecked again, on the system page
    EXPECT_FALSE(Settings().ReadBool("SYSTEM", "Log", true));
    log->click();
    EXPECT_TRUE(form->Core().GetReportersWriteToFile());
    EXPECT_TRUE(Settings().ReadBool("SYSTEM", "Log", false));

    // Activation on the system page re-applies the stored value without writing.
    WriteSettings("[SYSTEM]\nLog=0\n");
    form->FormActivate();
    EXPECT_FALSE(log->isChecked());
    EXPECT_FALSE(form->Core().GetReportersWriteToFile());
    EXPECT_EQ(ReadSettings(), "[SYSTEM]\nLog=0\n");
}

// Offscreen pictures of the window and its first menu in both languages.
TEST_F(FrameTest, ScreenshotsInBothLanguages)
{
    QString chinese;
    for (const MenuItemRow& row : MainMenuRows())
        chinese += QString::fromUtf8(row.Caption.Chinese);
    // Without a font covering every Chinese caption, the pictures would show empty boxes instead
    // of text, so the test stops here.
    ASSERT_TRUE(test::InstalledFontCovers(chinese)) << "no installed font draws the Chinese menu texts";

    auto form = NewForm();
    form->SetRole(LoginRole::Administrators);
    form->resize(1024, 600);
    form->show();
    for (int language : {0, 1}) {
        form->Core().SetLanguage(language);
        form->SetLanguageTexts();
        test::SavePageScreenshot(*form, "frame-window", language);
        QMenu* menu = form->findChild<QMenu*>("N2");
        // Each menu is popped up at the corner for its picture and hidden again, so the next
        // picture shows only the next menu.
        menu->popup(QPoint(0, 0));
        test::SavePageScreenshot(*menu, "frame-menu-administration", language);
        menu->hide();
        QMenu* schedules = form->findChild<QMenu*>("N39");
        schedules->popup(QPoint(0, 0));
        test::SavePageScreenshot(*schedules, "frame-menu-schedules", language);
        schedules->hide();
    }
}

} // namespace
} // namespace zelmora
