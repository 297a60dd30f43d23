#pragma once

#include "config/WindowMessages.h"
#include "console/ConsoleCore.h"
#include "console/StartupEnvironment.h"
#include "console/StatusCounts.h"
#include "console/WindowSink.h"
#include "console/pages/RoleRule.h"
#include "ui/pages/PageHost.h"
#include "ui/pages/PageTable.h"

#include <QMainWindow>

#include <array>
#include <chrono>
#include <map>
#include <memory>
#include <string>
#include <vector>

class QAction;
class QLabel;
class QLocale;
class QMenu;
class QStackedWidget;
class QTimer;
class QToolButton;

namespace zelmora {

class BuiltInTextsTranslator;
class WindowSettingsBoxes;

// The main window: the operator's window and the host of the engine, which
// its ConsoleCore holds. Engine threads reach the window only through the
// WindowSink: their messages and texts are queued to the window thread.
//
// The window is a frame around its pages: the menus, the tool bar and the
// status bar. It knows a page only through the page interface (ConsolePage)
// and the page's row of the page table, which names the menu items and
// tool-bar buttons that show the page or that the page handles.
class TMainForm : public QMainWindow, public WindowSink, public PageHost {
    Q_OBJECT

public:
    explicit TMainForm(const std::string& programFolder, std::vector<PageRow> pageTable = StandardPageTable());
    // Stops the window's timers, then every thread of the engine, in order.
    ~TMainForm() override;

    // Start-up stage one: the engine's part, then the window's texts and,
    // when the checks pass, the hand-over to stage two (at once, or after
    // the count-down windows). False when the program is to end (count-down "Exit").
    bool FormCreate(const StartupEnvironment& environment);
    // The automatic language choice: any Chinese locale (zh_TW, zh_CN, ...) gives Chinese.
    static bool SystemLanguageChinese(const QLocale& locale);
    // A start check failed: the engine does not run, and the program's exit status says so.
    bool StartCheckFailed() const { return m_startCheckFailed; }

    // WindowSink: any thread.
    void PostWindowMessage(int message, int seat) override;
    void ShowInformation(const std::string& text) override;
    void ResetBroadcastPages() override;

    // PageHost: window thread.
    ConsoleCore& Core() override { return *m_core; }
    int Language() const override { return m_core->GetLanguage(); }
    LoginRole Role() const override { return m_role; }
    void SetRole(LoginRole role) override;
    void ShowPage(const QString& sheetName) override;
    QString ActivePage() const override;
    void ShowErrorBox(const QString& text) override;
    void ShowInformationBox(const QString& text) override;
    bool AskYesNo(const QString& text) override;
    bool AskOkCancel(const QString& text) override;
    ConsolePage* Page(const QString& sheetName) override;

    // The close check: only a logged-in administrator who confirms may end
    // the program; the shutdown is then written to the system log. True when
    // the window may close (its destruction stops the engine in order).
    bool FormCloseQuery();

    // The window message handler of messages 1026 to 1032 and 1038; every page gets the message afterwards.
    void UserMessage(int message, int seat = kNoSeat);
    // The status bar and caption from one reading of the engine.
    void ShowStatus(const StatusSnapshot& snapshot);
    // Writes the texts of the language in force into the menus, the tool
    // bar, the settings boxes and every page.
    void SetLanguageTexts();

    // The settings applied whenever the window is activated: the tool-bar,
    // log and language boxes from "history.ini", then the tool bar. Only a
    // change is applied, and nothing is written back.
    void FormActivate();
    // Lays the tool bar out: each visible button 72 pixels right of the visible one before it.
    void ArrangeToolbar();
    // How many of the first count - 1 tool-bar buttons are visible.
    int CountVisibleToolbarButtons(int count) const;


public slots:
    void Timer1Timer();
    void RegisterTimerTimer();
    void AudioTimerTimer();
    // The tool-bar clock, then every page's 400 ms hook (runs from stage two on).
    void PresentTimerTimer();
    // Every page's 2 s hook (runs from the window's creation).
    void ShowDeviceTimerTimer();

protected:
    void customEvent(QEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void changeEvent(QEvent* event) override;
    // The window's own close (its title bar, N8) goes through the close check;
    // a termination signal quits without it.
    void closeEvent(QCloseEvent* event) override;
    // The shutdown confirmation: OK and Cancel, Cancel the default; true for OK. Tests answer it.
    virtual bool AskShutdown(const QString& text);
    // The local time the tool-bar clock shows; tests set it.
    virtual std::chrono::system_clock::time_point WallClockNow() const { return std::chrono::system_clock::now(); }
    // Whether nobody can see the window (Qt's offscreen platform): no box is opened then, standard
    // error and the status bar say it all. Tests of the boxes themselves answer no.
    virtual bool Headless() const;

private:
    // Where a menu item or tool-bar button leads.
    struct ActionRoute {
        ConsolePage* Page = nullptr;
        bool ShowsPage = false; // else the page's ActionTriggered
    };
    struct RoleBound {
        QAction* Action;
        QToolButton* Button;
        RoleRule Role;
    };

    void BuildMenus(const std::vector<PageRow>& pageTable);
    void AddMenuItem(const MenuItemRow& row);
    void BuildToolbar();
    void BuildPages(const std::vector<PageRow>& pageTable);
    void BuildStatusBar();
    void BuildTimers();
    void ConnectSettingsBoxes();
    // A menu item or tool-bar button was chosen.
    void ActionChosen(const QString& actionName);
    // Runs the hook on every page; an exception is reported under the routine's name and ends that pass.
    template <typename Hook>
    void ForEachPage(const char* routine, const Hook& hook);
    // A notice of stage one, shown without holding the start up: on standard error and in the
    // status bar at once, in a box once the count-downs and the failed check's box are over.
    void ReportStartupNotice(const std::string& notice);
    void OpenStartupNoticeBox(const std::string& notice);
    void ShowCountDowns();
    // The tool bar's right-hand clock: hidden until the first tick gives it the time.
    void ShowClock();
    void SystemStart();
    void EndOnFailedStart(const QString& text);
    // The handlers of the settings boxes on the system parameter page.
    void ToolbarBoxClick(int index, bool checked);
    void LogBoxClick(bool checked);
    void LanguageBoxClick(int choice, bool checked);
    void SetToolbarButtonVisible(int index, bool visible);
    bool SystemPageActive() const;

    std::unique_ptr<ConsoleCore> m_core;
    QTimer* Timer1;
    QTimer* RegisterTimer;
    QTimer* AudioTimer;
    QTimer* PresentTimer;
    QTimer* ShowDeviceTimer;
    QStackedWidget* spSkinPageControl1;
    std::array<QToolButton*, 10> m_toolbarButtons{};
    QLabel* Label1 = nullptr; // the tool bar's clock
    std::array<QLabel*, 9> m_statusPanes{}; // RzStatusPane1 .. RzStatusPane9
    std::vector<MenuItemRow> m_menuRows;     // the main menu and the pages' own items
    std::map<QString, QMenu*> m_menus;
    std::vector<RoleBound> m_roleBound;
    std::map<QString, ActionRoute> m_actionRoutes;
    std::vector<ConsolePage*> m_pages;
    ConsolePage* m_activePage = nullptr;
    WindowSettingsBoxes* m_settingsBoxes = nullptr; // on the system parameter page; null without one
    BuiltInTextsTranslator* m_builtInTexts;          // installed while the language is Chinese
    LoginRole m_role = LoginRole::Nobody;
    bool m_shownOnce = false;
    bool m_exitChosen = false;
    bool m_startCheckFailed = false;
};

} // namespace zelmora
