/*
 * Runs the main window. The constructor builds the menus from MainMenuRows plus each page row's
 * items, the tool bar from ToolbarRows, one stacked page per page row, the status panes and the
 * timers, then disables every role-bound entry. Menu and tool-bar choices reach ActionChosen by
 * objectName, which shows or notifies a page through the routes BuildPages recorded. FormCreate
 * runs start-up stage one in the core and then posts WM_SYSTEM_START, runs the count-down windows
 * or reports why it cannot start. That message reaches customEvent, where SystemStart starts the
 * engine and the status, clock and registration timers. Every call into the pages goes through
 * ForEachPage, which reports an exception instead of passing it on.
 */
#include "ui/TMainForm.h"

#include "config/WindowMessages.h"
#include "platform/DateTimeText.h"
#include "ui/BilingualText.h"
#include "console/pages/ShutdownCheck.h"
#include "console/pages/ToolbarLayout.h"
#include "platform/DebugTrace.h"
#include "ui/BuiltInTextsTranslator.h"
#include "ui/OkCancelBox.h"
#include "ui/TCompanyInformation.h"
#include "ui/ToolbarTable.h"
#include "ui/WindowMessageEvent.h"
#include "ui/ZelmoraApplication.h"
#include "ui/pages/ConsolePage.h"
#include "ui/pages/MicrophoneSheet.h"
#include "ui/pages/PlaceholderSheet.h"
#include "ui/pages/WindowSettingsBoxes.h"

#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QHBoxLayout>
#include <QIcon>
#include <QLabel>
#include <QLocale>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QStackedWidget>
#include <QStatusBar>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

#include <chrono>
#include <cstdio>
#include <cstdlib>

namespace zelmora {

namespace {

// Timer1 refreshes the status panes this often, from stage two on.
constexpr int kStatusTickMs = 100;
// AudioTimer's period: one keep-alive turn a minute.
constexpr int kKeepAliveMs = 60000;

// Both the tool bar's height and each button's square size.
constexpr int kToolbarButtonSize = 50;
constexpr int kPresentTickMs = 400;
constexpr int kStationViewTickMs = 2000;
// The clock label is rewritten only when the formatted text changes, so most 400 ms ticks leave it
// alone.
constexpr const char* kClockFormat = "yyyy/mm/dd hh:nn:ss";

// One status pane: its objectName and a fixed width in pixels.
struct PaneEntry {
    const char* objectName;
    int width; // 0: the pane's default width
};

// RzStatusPane1 .. RzStatusPane9; 7 and 8 sit at the right end.
constexpr PaneEntry kStatusPanes[] = {
    {"RzStatusPane1", 70}, {"RzStatusPane2", 70},  {"RzStatusPane3", 70},
    {"RzStatusPane4", 70}, {"RzStatusPane5", 70},  {"RzStatusPane6", 50},
    {"RzStatusPane7", 200}, {"RzStatusPane8", 200}, {"RzStatusPane9", 0},
};

// The right-hand panes' texts, which ShowStatus writes only for languages 0 and 1.
constexpr BilingualText kDialInOn = {"Dial-in Broadcasting...", "分機廣播進行中..."};
constexpr BilingualText kDialInOff = {"No Dial-in Broadcasting", "無分機撥入"};
constexpr BilingualText kScheduleOn = {"Schedule Broadcasting...", "排程廣播進行中..."};
constexpr BilingualText kScheduleOff = {"No Schedule Broadcasting", "無排程正在進行"};


// Colours as the window draws them (the stored values are 0x00BBGGRR).
const char* const kStyleIdlePane = "QLabel { background: transparent; color: black; }";
// Yellow with red text marks a pane whose broadcasting is in progress; ShowStatus switches the
// style on every tick.
const char* const kStyleBusyPane = "QLabel { background: yellow; color: red; }";

// The tool-bar pictures come from the freedesktop icon theme installed with
// the program. Without a desktop (the offscreen platform, a bare X session)
// Qt knows neither the theme nor where themes live, so both are given here.
void UseIconTheme()
{
    // Adds each XDG data folder's icons subfolder once. The default "/usr/local/share:/usr/share"
    // adds "/usr/local/share/icons" and "/usr/share/icons", and an empty part, as in "a::b", is
    // skipped.
    QStringList paths = QIcon::themeSearchPaths();
    const QString dataDirs = qEnvironmentVariable("XDG_DATA_DIRS", "/usr/local/share:/usr/share");
    for (const QString& dir : dataDirs.split(':', Qt::SkipEmptyParts)) {
        if (!paths.contains(dir + "/icons"))
            paths << dir + "/icons";
    }
    QIcon::setThemeSearchPaths(paths);
    // Adwaita fills in icons the theme lacks. It becomes the theme itself only where Qt has none,
    // so a desktop's own theme stays.
    QIcon::setFallbackThemeName("Adwaita");
    if (QIcon::themeName().isEmpty())
        QIcon::setThemeName("Adwaita");
}

QLabel* NewLabel(const char* objectName, QWidget* parent)
{
    auto* label = new QLabel(parent);
    label->setObjectName(objectName);
    return label;
}

} // namespace

TMainForm::TMainForm(const std::string& programFolder, std::vector<PageRow> pageTable)
{
    setObjectName("MainForm");
    setWindowTitle("Zelmora");
    resize(1024, 700);
    m_core = std::make_unique<ConsoleCore>(programFolder, this);
    // Owned by the window; SetLanguageTexts installs it for language 1 and removes it otherwise.
    m_builtInTexts = new BuiltInTextsTranslator(this);

    BuildMenus(pageTable);
    // The order matters. The central widget's layout must exist before BuildToolbar and BuildPages
    // add to it. The tool bar goes in first so that it stands above the pages.
    // ConnectSettingsBoxes searches the pages BuildPages made.
    auto* central = new QWidget(this);
    auto* layout = new QVBoxLayout(central);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    setCentralWidget(central);
    BuildToolbar();
    BuildPages(pageTable);
    BuildStatusBar();
    BuildTimers();
    ConnectSettingsBoxes();
    // In the form every role-bound item and button is disabled: nobody is logged in.
    SetRole(LoginRole::Nobody);
}

// The first page that throws ends the loop, so the pages after it miss that call; the report
// carries the routine name the caller passes.
template <typename Hook>
void TMainForm::ForEachPage(const char* routine, const Hook& hook)
{
    try {
        for (ConsolePage* page : m_pages)
            hook(*page);
    } catch (const std::exception& error) {
        m_core->GetErrorReporter().ReportErrorNonThreadSafe(ReportTimeText(), routine, __LINE__, error.what());
    }
}

TMainForm::~TMainForm()
{
    Timer1->stop();
    RegisterTimer->stop();
    AudioTimer->stop();
    PresentTimer->stop();
    ShowDeviceTimer->stop();
    m_core->StopSystem();
}

// Compares only the language, so any Chinese locale counts, whatever its territory or script.
bool TMainForm::SystemLanguageChinese(const QLocale& locale)
{
    return locale.language() == QLocale::Chinese;
}

void TMainForm::BuildMenus(const std::vector<PageRow>& pageTable)
{
    menuBar()->setObjectName("spSkinMainMenuBar1");
    // A copy, so the pages' own rows can follow the main menu's. A page row may therefore name a
    // main menu as its Parent, and SetLanguageTexts later walks this same combined list.
    m_menuRows = MainMenuRows();
    for (const PageRow& row : pageTable)
        m_menuRows.insert(m_menuRows.end(), row.MenuItems.begin(), row.MenuItems.end());
    for (const MenuItemRow& row : m_menuRows)
        AddMenuItem(row);
    // The seat monitor is reached only while debugging.
    if (QAction* monitor = findChild<QAction*>("N12"))
        monitor->setVisible(IsDebugTraceRequested());
}

void TMainForm::AddMenuItem(const MenuItemRow& row)
{
    const QString name = row.ObjectName;
    // count comes before operator[], so an unknown Parent adds no empty entry to m_menus. A row
    // whose parent is "" or not yet built goes on the menu bar.
    QMenu* parent = m_menus.count(row.Parent) != 0 ? m_menus[row.Parent] : nullptr;
    QAction* action = nullptr;
    if (row.Type == MenuItemRow::Kind::Menu) {
        // English captions for now; SetLanguageTexts replaces them with the language's captions
        // once stage one has run.
        QMenu* menu = parent != nullptr ? parent->addMenu(row.Caption.English) : menuBar()->addMenu(row.Caption.English);
        menu->setObjectName(name);
        m_menus[name] = menu;
        // A menu's own action carries its name and role, so a disabled submenu cannot be opened.
        action = menu->menuAction();
    } else if (row.Type == MenuItemRow::Kind::Separator) {
        action = parent != nullptr ? parent->addSeparator() : menuBar()->addSeparator();
    } else {
        action = parent != nullptr ? parent->addAction(row.Caption.English) : menuBar()->addAction(row.Caption.English);
        action->setCheckable(row.Type == MenuItemRow::Kind::CheckedItem);
        // name is captured by value, because the handler outlives this call.
        connect(action, &QAction::triggered, this, [this, name] { ActionChosen(name); });
    }
    action->setObjectName(name);
    // Rows with the Always rule never enter m_roleBound, so SetRole never disables them.
    if (row.Type != MenuItemRow::Kind::Separator && row.Role != RoleRule::Always)
        m_roleBound.push_back({action, nullptr, row.Role});
}

void TMainForm::BuildToolbar()
{
    UseIconTheme();
    auto* toolbar = new QWidget(centralWidget());
    toolbar->setObjectName("spSkinToolBar1");
    toolbar->setFixedHeight(kToolbarButtonSize);
    // ToolbarRows is indexed by the same position, so that table needs at least as many rows as
    // m_toolbarButtons holds.
    for (size_t i = 0; i < m_toolbarButtons.size(); ++i) {
        const ToolbarRow& row = ToolbarRows()[i];
        auto* button = new QToolButton(toolbar);
        button->setObjectName(row.ObjectName);
        button->setAutoRaise(true);
        button->setIcon(QIcon::fromTheme(row.IconName));
        button->setIconSize(QSize(32, 32));
        button->resize(kToolbarButtonSize, kToolbarButtonSize);
        const QString name = row.ObjectName;
        connect(button, &QToolButton::clicked, this, [this, name] { ActionChosen(name); });
        // Every tool-bar button is role-bound, whatever its rule; RoleRuleEnables decides what it
        // allows.
        m_roleBound.push_back({nullptr, button, row.Role});
        m_toolbarButtons[i] = button;
    }
    ArrangeToolbar();
    // The layout holds only the clock at the right end; the buttons keep the places ArrangeToolbar gives them.
    auto* clockRow = new QHBoxLayout(toolbar);
    clockRow->setContentsMargins(0, 0, 8, 0);
    clockRow->addStretch();
    Label1 = NewLabel("Label1", toolbar);
    clockRow->addWidget(Label1);
    // Hidden until ShowClock first writes the time, which happens only once stage two runs
    // PresentTimer.
    Label1->hide();
    centralWidget()->layout()->addWidget(toolbar);
}

void TMainForm::BuildPages(const std::vector<PageRow>& pageTable)
{
    spSkinPageControl1 = new QStackedWidget(centralWidget());
    spSkinPageControl1->setObjectName("spSkinPageControl1");
    for (const PageRow& row : pageTable) {
        // A page row without a factory still gets a sheet, a PlaceholderSheet, so that its name
        // and routes exist.
        ConsolePage* page = row.Create != nullptr ? row.Create(*this, spSkinPageControl1)
                                                  : new PlaceholderSheet(*this, spSkinPageControl1);
        page->setObjectName(row.SheetName);
        spSkinPageControl1->addWidget(page);
        m_pages.push_back(page);
        // Shows routes open the page, and Owns routes pass the action to it; a name listed again
        // by a later row replaces the earlier route.
        for (const char* action : row.Shows)
            m_actionRoutes[action] = {page, true};
        for (const char* action : row.Owns)
            m_actionRoutes[action] = {page, false};
    }
    centralWidget()->layout()->addWidget(spSkinPageControl1);
}

void TMainForm::BuildStatusBar()
{
    QStatusBar* bar = statusBar();
    bar->setObjectName("RzStatusBar2");
    bar->setFixedHeight(19);
    bar->setSizeGripEnabled(false);
    for (size_t i = 0; i < m_statusPanes.size(); ++i) {
        QLabel* pane = NewLabel(kStatusPanes[i].objectName, bar);
        pane->setFrameStyle(QFrame::Panel | QFrame::Sunken);
        // A width of 0 leaves the pane free to size itself; only RzStatusPane9 has it.
        if (kStatusPanes[i].width > 0)
            pane->setFixedWidth(kStatusPanes[i].width);
        m_statusPanes[i] = pane;
    }
    // Panes 1 to 6 and 9 stand in order from the left; 7 and 8 are permanent widgets at the right
    // end, with right-aligned text.
    for (size_t i : {0, 1, 2, 3, 4, 5, 8})
        bar->addWidget(m_statusPanes[i]);
    for (size_t i : {6, 7}) {
        m_statusPanes[i]->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        bar->addPermanentWidget(m_statusPanes[i]);
    }
}

void TMainForm::BuildTimers()
{
    Timer1 = new QTimer(this);
    Timer1->setObjectName("Timer1");
    Timer1->setInterval(kStatusTickMs);
    connect(Timer1, &QTimer::timeout, this, &TMainForm::Timer1Timer);
    RegisterTimer = new QTimer(this);
    RegisterTimer->setObjectName("RegisterTimer");
    connect(RegisterTimer, &QTimer::timeout, this, &TMainForm::RegisterTimerTimer);
    // The PBX keep-alive runs from the window's creation; it sends only while registered at the PBX.
    AudioTimer = new QTimer(this);
    AudioTimer->setObjectName("AudioTimer");
    AudioTimer->setInterval(kKeepAliveMs);
    connect(AudioTimer, &QTimer::timeout, this, &TMainForm::AudioTimerTimer);
    AudioTimer->start();
    // Off until stage two switches it on.
    PresentTimer = new QTimer(this);
    PresentTimer->setObjectName("PresentTimer");
    PresentTimer->setInterval(kPresentTickMs);
    connect(PresentTimer, &QTimer::timeout, this, &TMainForm::PresentTimerTimer);
    // Also runs from creation, so the pages get Tick2s before stage two.
    ShowDeviceTimer = new QTimer(this);
    ShowDeviceTimer->setObjectName("ShowDeviceTimer");
    ShowDeviceTimer->setInterval(kStationViewTickMs);
    connect(ShowDeviceTimer, &QTimer::timeout, this, &TMainForm::ShowDeviceTimerTimer);
    ShowDeviceTimer->start();
}

void TMainForm::ConnectSettingsBoxes()
{
    // The first settings-box group anywhere among the pages. Without one, the boxes' signals stay
    // unconnected and FormActivate shows every tool-bar button.
    m_settingsBoxes = spSkinPageControl1->findChild<WindowSettingsBoxes*>();
    if (m_settingsBoxes == nullptr)
        return;
    connect(m_settingsBoxes, &WindowSettingsBoxes::ToolbarBoxClicked, this, &TMainForm::ToolbarBoxClick);
    connect(m_settingsBoxes, &WindowSettingsBoxes::LogBoxClicked, this, &TMainForm::LogBoxClick);
    connect(m_settingsBoxes, &WindowSettingsBoxes::LanguageBoxClicked, this, &TMainForm::LanguageBoxClick);
}

void TMainForm::SetLanguageTexts()
{
    const int language = Language();
    // Menus are found through m_menus and items by objectName; separators have no text.
    for (const MenuItemRow& row : m_menuRows) {
        if (row.Type == MenuItemRow::Kind::Menu)
            m_menus[row.ObjectName]->setTitle(row.Caption.In(language));
        else if (row.Type != MenuItemRow::Kind::Separator)
            findChild<QAction*>(row.ObjectName)->setText(row.Caption.In(language));
    }
    for (size_t i = 0; i < m_toolbarButtons.size(); ++i)
        m_toolbarButtons[i]->setToolTip(ToolbarRows()[i].Hint.In(language));
    if (m_settingsBoxes != nullptr)
        m_settingsBoxes->SetLanguageTexts(language);
    // The text fields' edit menus and the message boxes' buttons follow the language both ways.
    if (language == 1)
        QCoreApplication::installTranslator(m_builtInTexts);
    else
        QCoreApplication::removeTranslator(m_builtInTexts);
    ForEachPage("TMainForm::SetLanguageTexts", [language](ConsolePage& page) { page.SetLanguageTexts(language); });
}

void TMainForm::SetRole(LoginRole role)
{
    // Enables each role-bound entry as its rule allows for the new role, then tells every page.
    m_role = role;
    for (const RoleBound& item : m_roleBound) {
        const bool enabled = RoleRuleEnables(item.Role, role);
        if (item.Action != nullptr)
            item.Action->setEnabled(enabled);
        else
            item.Button->setEnabled(enabled);
    }
    ForEachPage("TMainForm::SetRole", [role](ConsolePage& page) { page.RoleChanged(role); });
}

void TMainForm::ShowPage(const QString& sheetName)
{
    ConsolePage* page = Page(sheetName);
    // Choosing the page already shown does not run its PageShow again, and an unknown sheet name
    // does nothing.
    if (page == nullptr || page == m_activePage)
        return;
    m_activePage = page;
    spSkinPageControl1->setCurrentWidget(page);
    page->PageShow();
}

QString TMainForm::ActivePage() const
{
    return m_activePage != nullptr ? m_activePage->objectName() : QString();
}

ConsolePage* TMainForm::Page(const QString& sheetName)
{
    for (ConsolePage* page : m_pages) {
        if (page->objectName() == sheetName)
            return page;
    }
    return nullptr;
}

void TMainForm::ActionChosen(const QString& actionName)
{
    // Handled before the routes, so no page can claim these two names.
    if (actionName == "N8") {
        close(); // the close event asks for the shutdown
        return;
    }
    if (actionName == "spSkinSpeedButton9") {
        m_core->CutOffAllBroadcasts();
        return;
    }
    const auto route = m_actionRoutes.find(actionName);
    // A name with no route is ignored.
    if (route == m_actionRoutes.end())
        return;
    if (route->second.ShowsPage)
        ShowPage(route->second.Page->objectName());
    else
        route->second.Page->ActionTriggered(actionName);
}

void TMainForm::PresentTimerTimer()
{
    ShowClock();
    // The clock first, then every page's 400 ms tick.
    ForEachPage("TMainForm::PresentTimerTimer", [](ConsolePage& page) { page.Tick400ms(); });
}

void TMainForm::ShowClock()
{
    const QString now = QString::fromStdString(FormatDateTime(kClockFormat, WallClockNow()));
    if (Label1->text() == now)
        return;
    Label1->setText(now);
    Label1->show();
}

void TMainForm::ShowDeviceTimerTimer()
{
    ForEachPage("TMainForm::ShowDeviceTimerTimer", [](ConsolePage& page) { page.Tick2s(); });
}

void TMainForm::showEvent(QShowEvent* event)
{
    QMainWindow::showEvent(event);
    // Only the first showing opens the login page; later showings leave the page the operator was
    // on.
    if (m_shownOnce)
        return;
    m_shownOnce = true;
    ShowPage("LoginSheet");
}

// Qt also activates the window on return from another program; the settings
// are applied again then, which is harmless since only changes are applied.
void TMainForm::changeEvent(QEvent* event)
{
    QMainWindow::changeEvent(event);
    if (event->type() == QEvent::ActivationChange && isActiveWindow())
        FormActivate();
}

bool TMainForm::SystemPageActive() const
{
    return ActivePage() == "SysParameterSheet";
}

void TMainForm::FormActivate()
{
    // The settings file is read only when it exists and a settings-box group was found. The boxes
    // then show the stored tool-bar, log and language choices, but the log and language take
    // effect only while the system parameter page is showing. Button numbers in the file start at
    // 1, box indices at 0.
    SettingsFile& settings = m_core->GetSettingsFile();
    if (m_settingsBoxes != nullptr && settings.Exists()) {
        for (int i = 0; i < ToolbarLayout::kButtonCount; ++i)
            m_settingsBoxes->ToolbarBox(i)->setChecked(settings.ReadToolbarButton(i + 1));
        const bool log = settings.ReadLog();
        m_settingsBoxes->LogBox()->setChecked(log);
        if (SystemPageActive())
            m_core->SetReportersWriteToFile(log);
        const int choice = settings.ReadLanguage();
        // A stored choice outside the boxes' range leaves the language boxes and the language as
        // they are.
        if (choice >= WindowSettingsBoxes::kAutomatic && choice <= WindowSettingsBoxes::kEnglish) {
            m_settingsBoxes->CheckLanguageBox(choice);
            const int language = ConsoleCore::LanguageForChoice(choice, m_core->GetSystemLanguageChinese());
            if (SystemPageActive() && language != Language()) {
                m_core->SetLanguage(language);
                SetLanguageTexts();
            }
        }
    }
    // With no settings boxes, every button is shown.
    for (int i = 0; i < ToolbarLayout::kButtonCount; ++i)
        SetToolbarButtonVisible(i, m_settingsBoxes == nullptr || m_settingsBoxes->ToolbarBox(i)->isChecked());
    ArrangeToolbar();
}

void TMainForm::SetToolbarButtonVisible(int index, bool visible)
{
    m_toolbarButtons[static_cast<size_t>(index)]->setHidden(!visible);
}

int TMainForm::CountVisibleToolbarButtons(int count) const
{
    ToolbarLayout::Visibility visible{};
    for (size_t i = 0; i < m_toolbarButtons.size(); ++i)
        visible[i] = !m_toolbarButtons[i]->isHidden();
    return ToolbarLayout::CountVisibleToolbarButtons(visible, count);
}

void TMainForm::ArrangeToolbar()
{
    for (size_t i = 0; i < m_toolbarButtons.size(); ++i) {
        QToolButton* button = m_toolbarButtons[i];
        // Each button's x is the step times the count ToolbarLayout returns for its position i +
        // 1, given which buttons are hidden now; its y stays.
        button->move(ToolbarLayout::kButtonStep * CountVisibleToolbarButtons(static_cast<int>(i) + 1), button->y());
    }
}

// spSkinCheckBox18Click .. spSkinCheckBox27Click: the box's state is stored, then applied.
void TMainForm::ToolbarBoxClick(int index, bool checked)
{
    // The file numbers buttons from 1. Unlike the log and language boxes, this box is stored and
    // applied on any page.
    m_core->GetSettingsFile().WriteToolbarButton(index + 1, checked);
    SetToolbarButtonVisible(index, checked);
    ArrangeToolbar();
}

// spSkinCheckBox33Click: the system-log switch, only on the system parameter page.
void TMainForm::LogBoxClick(bool checked)
{
    if (!SystemPageActive())
        return;
    m_core->GetSettingsFile().WriteLog(checked);
    m_core->SetReportersWriteToFile(checked);
}

// spSkinCheckBox30Click .. spSkinCheckBox32Click: only a box checked on the system parameter page switches.
void TMainForm::LanguageBoxClick(int choice, bool checked)
{
    if (!checked || !SystemPageActive())
        return;
    m_core->GetSettingsFile().WriteLanguage(choice);
    m_core->SetLanguage(ConsoleCore::LanguageForChoice(choice, m_core->GetSystemLanguageChinese()));
    SetLanguageTexts();
}

bool TMainForm::FormCreate(const StartupEnvironment& environment)
{
    // Returns false when stage one stopped or the operator left a count-down without accepting it.
    // Notices are reported at once but opened as boxes only at the end.
    const StageOneResult result = m_core->FormCreate(environment);
    // Stopped returns before any text is set or notice reported.
    if (result == StageOneResult::Stopped)
        return false;
    SetLanguageTexts();
    for (const std::string& notice : m_core->GetStartupNotices())
        ReportStartupNotice(notice);
    if (result != StageOneResult::Passed) {
        // The window stays open as far as it works without the engine.
        m_startCheckFailed = true;
        // A shortage of open files gets its own message from the core; other failures take the
        // stage-one text.
        ShowErrorBox(QString::fromStdString(result == StageOneResult::TooFewOpenFiles
                                                ? m_core->GetOpenFileShortage(Language())
                                                : ConsoleCore::StageOneMessage(result, Language())));
    } else if (m_core->GetCommandLine().StartsAtOnce()) {
        // Posted rather than called, so stage two runs from the message loop after FormCreate has
        // returned, as it does after a count-down.
        PostWindowMessage(WM_SYSTEM_START, kNoSeat);
    } else {
        ShowCountDowns();
    }
    // Set by ShowCountDowns when a count-down ended without being accepted.
    if (m_exitChosen)
        return false;
    // Only now, after the start's modal windows: a box opened while one of
    // them runs would come up over it and could not be closed before it ends.
    for (const std::string& notice : m_core->GetStartupNotices())
        OpenStartupNoticeBox(notice);
    return true;
}

// A notice of the start holds nothing up: the engine starts whether or not
// anyone is at the window. Standard error and the status bar say it at once,
// and the core has put it in the system log.
void TMainForm::ReportStartupNotice(const std::string& notice)
{
    std::fprintf(stderr, "zelmora: %s\n", notice.c_str());
    ShowInformation(notice);
}

// A box that waits for nobody, opened from the message loop so that it comes up over the window.
void TMainForm::OpenStartupNoticeBox(const std::string& notice)
{
    if (Headless())
        return;
    // Queued, so the box opens once the message loop runs, after FormCreate has returned.
    QMetaObject::invokeMethod(
        this,
        [this, text = QString::fromStdString(notice)] {
            auto* box = new QMessageBox(QMessageBox::Information, windowTitle(), text, QMessageBox::Ok, this);
            // The box deletes itself once closed, and being non-modal it leaves the window usable
            // behind it.
            connect(box, &QDialog::finished, box, &QObject::deleteLater);
            box->setWindowModality(Qt::NonModal);
            box->show();
        },
        Qt::QueuedConnection);
}

// One modal count-down window per delay argument; stage two runs once, whichever posts first.
void TMainForm::ShowCountDowns()
{
    // The windows come one after another; each opens only after the one before it was accepted.
    for (const long long seconds : m_core->GetCommandLine().DelaySeconds) {
        // On the stack, since exec blocks here; this window is both the owner and the receiver of
        // the start message.
        TCompanyInformation countDown(this, this);
        countDown.CountDown = seconds;
        countDown.Version = m_core->GetVersion();
        // Only "Enter" and the end of the count accept it; any other end (Exit, a termination signal) ends the program.
        if (countDown.exec() != QDialog::Accepted) {
            m_exitChosen = true;
            return;
        }
    }
}

void TMainForm::PostWindowMessage(int message, int seat)
{
    QCoreApplication::postEvent(this, new WindowMessageEvent(message, seat));
}

void TMainForm::ShowInformation(const std::string& text)
{
    // Stamped to the millisecond. postEvent may be called from any thread, and customEvent writes
    // the pane on the window's thread.
    const std::string stamped = FormatDateTime("yyyy/mm/dd hh:nn:ss:zzz", std::chrono::system_clock::now()) + " " + text;
    QCoreApplication::postEvent(this, new InformationEvent(stamped, text));
}

// The cut-off's window half, posted by whichever thread cut the broadcasts off.
void TMainForm::ResetBroadcastPages()
{
    QMetaObject::invokeMethod(
        this,
        [this] {
            for (const char* sheet : {"DirectBroadcastSheet", "DirectBroadcastDeviceSheet"}) {
                // qobject_cast gives null for a missing page or one that is not a MicrophoneSheet,
                // and that sheet is skipped.
                if (auto* page = qobject_cast<MicrophoneSheet*>(Page(sheet)))
                    page->CutOff();
            }
        },
        Qt::QueuedConnection);
}

void TMainForm::customEvent(QEvent* event)
{
    MarkTakenOver(event);
    if (event->type() == WindowMessageEvent::kType) {
        const auto* windowMessage = static_cast<WindowMessageEvent*>(event);
        UserMessage(windowMessage->Message(), windowMessage->Seat());
    } else if (event->type() == InformationEvent::kType) {
        const auto* information = static_cast<InformationEvent*>(event);
        // RzStatusPane6 shows the stamped text, and its tool tip keeps the bare text.
        m_statusPanes[5]->setText(QString::fromStdString(information->StampedText()));
        m_statusPanes[5]->setToolTip(QString::fromStdString(information->Text()));
    }
}

void TMainForm::UserMessage(int message, int seat)
{
    // The window handles these two first; every page is then given every message, these two
    // included.
    switch (message) {
    case WM_SYSTEM_START:
        SystemStart();
        break;
    case WM_REFRESH_DEVICE_VIEW:
        ForEachPage("TMainForm::ShowDeviceTimerTimer", [](ConsolePage& page) { page.RefreshStationViews(); });
        break;
    default:
        break;
    }
    ForEachPage("TMainForm::UserMessage", [message, seat](ConsolePage& page) { page.WindowMessage(message, seat); });
}

void TMainForm::SystemStart()
{
    // A failed start ends the program only when the core reports a SIP socket failure. Otherwise
    // the window stays as it is, without the status and clock timers.
    if (!m_core->SystemStart()) {
        const std::string sipFailure = m_core->GetSipSocketFailure(Language());
        if (!sipFailure.empty())
            EndOnFailedStart(QString::fromStdString(sipFailure));
        return;
    }
    PresentTimer->start();
    Timer1->start();
    const PBX_INFO pbx = m_core->GetPbxInfo();
    // The interval comes from the PBX's setting through the core; the timer runs only while the
    // PBX is in use.
    RegisterTimer->setInterval(ConsoleCore::RegisterTimerInterval(pbx.IntervalTime));
    if (pbx.UseState)
        RegisterTimer->start();
    // One registration turn runs at once, whether or not the timer runs, so the first turn does
    // not wait a full interval.
    RegisterTimerTimer();
}

// A start that cannot serve says so and ends with a failure status, so that
// a supervisor sees it and starts nothing on a dead copy.
void TMainForm::EndOnFailedStart(const QString& text)
{
    m_startCheckFailed = true;
    ShowErrorBox(text);
    // The event loop returns EXIT_FAILURE once control gets back to it.
    QCoreApplication::exit(EXIT_FAILURE);
}

void TMainForm::RegisterTimerTimer()
{
    m_core->RegisterTimerTimer();
}

void TMainForm::AudioTimerTimer()
{
    m_core->AudioTimerTimer();
}

void TMainForm::Timer1Timer()
{
    try {
        ShowStatus(m_core->GetStatusSnapshot());
    } catch (const std::exception& error) {
        m_core->GetErrorReporter().ReportErrorNonThreadSafe(ReportTimeText(), "TMainForm::Timer1Timer", __LINE__,
                                                             error.what());
    }
}

void TMainForm::ShowStatus(const StatusSnapshot& snapshot)
{
    // Rewritten on every tick with the core's version.
    setWindowTitle(QString::fromStdString("Zelmora " + m_core->GetVersion()));
    const StatusCounts counts = StatusCounts::Count(snapshot);
    m_statusPanes[0]->setText(QString("Idle:%1").arg(counts.Idle));
    m_statusPanes[1]->setText(QString("Login:%1").arg(counts.Login));
    m_statusPanes[2]->setText(QString("Auth:%1").arg(counts.Auth));
    m_statusPanes[3]->setText(QString("Conn:%1").arg(counts.Connected));
    m_statusPanes[4]->setText(QString("Progress:%1").arg(counts.Progress));
    m_statusPanes[5]->setText(counts.EarthquakeInProgress ? "On" : "Off");
    const int language = Language();
    // Index 7 is RzStatusPane8 and index 6 is RzStatusPane7, the two right-hand panes.
    QLabel* dialIn = m_statusPanes[7];
    dialIn->setStyleSheet(counts.DialInBroadcasting ? kStyleBusyPane : kStyleIdlePane);
    QLabel* schedule = m_statusPanes[6];
    schedule->setStyleSheet(counts.ScheduleBroadcasting ? kStyleBusyPane : kStyleIdlePane);
    // The colours follow every tick in any language, the texts only in the two languages the
    // tables hold.
    if (language != 0 && language != 1)
        return;
    dialIn->setText((counts.DialInBroadcasting ? kDialInOn : kDialInOff).In(language));
    schedule->setText((counts.ScheduleBroadcasting ? kScheduleOn : kScheduleOff).In(language));
}

void TMainForm::closeEvent(QCloseEvent* event)
{
    // FormCloseQuery decides; an ignored close leaves the window as it was.
    if (FormCloseQuery())
        event->accept();
    else
        event->ignore();
}

bool TMainForm::FormCloseQuery()
{
    const int language = Language();
    // The verdict depends only on the logged-in operator's group. Anything but AskConfirmation
    // refuses the close, and NeedLogin also brings up the login page.
    const ShutdownCheck::Verdict verdict = ShutdownCheck::Check(m_core->GetLogin().UserGroup);
    if (verdict != ShutdownCheck::Verdict::AskConfirmation) {
        ShowInformationBox(QString::fromStdString(ShutdownCheck::RefusalText(verdict, language)));
        if (verdict == ShutdownCheck::Verdict::NeedLogin)
            ShowPage("LoginSheet");
        return false;
    }
    if (!AskShutdown(QString::fromStdString(ShutdownCheck::kConfirmation.In(language))))
        return false;
    // Written only after the operator confirmed; the close then goes ahead.
    m_core->WriteShutdownLog();
    return true;
}

bool TMainForm::AskShutdown(const QString& text)
{
    return AskOkCancel(text);
}

bool TMainForm::Headless() const
{
    return ZelmoraApplication::IsHeadless();
}

void TMainForm::ShowErrorBox(const QString& text)
{
    std::fprintf(stderr, "zelmora: %s\n", text.toUtf8().constData());
    // Standard error always gets the text, and the box appears only with a display, so a headless
    // run never waits on a click.
    if (!Headless())
        QMessageBox::critical(this, windowTitle(), text, QMessageBox::Ok);
}

void TMainForm::ShowInformationBox(const QString& text)
{
    std::fprintf(stderr, "zelmora: %s\n", text.toUtf8().constData());
    if (!Headless())
        QMessageBox::information(this, windowTitle(), text, QMessageBox::Ok);
}

bool TMainForm::AskYesNo(const QString& text)
{
    // True only for Yes; any other answer counts as No.
    return QMessageBox::warning(this, windowTitle(), text, QMessageBox::Yes | QMessageBox::No) == QMessageBox::Yes;
}

bool TMainForm::AskOkCancel(const QString& text)
{
    // The box lives only for this exec and is deleted as the temporary pointer goes; anything but
    // OK gives false.
    return NewOkCancelBox(this, text)->exec() == QMessageBox::Ok;
}

} // namespace zelmora
