#pragma once

#include "console/ConsoleCore.h"
#include "console/StartupEnvironment.h"
#include "console/StatusCounts.h"
#include "console/WindowSink.h"

#include <QMainWindow>

#include <array>
#include <memory>
#include <string>

class QLabel;
class QStackedWidget;
class QTimer;
class QToolButton;

namespace zelmora {

// The main window: the operator's window and the host of the engine, which
// its ConsoleCore holds. Engine threads reach the window only through the
// WindowSink: their messages and texts are queued to the window thread.
class TMainForm : public QMainWindow, public WindowSink {
    Q_OBJECT

public:
    explicit TMainForm(const std::string& programFolder);
    // Stops the window's timers, then every thread of the engine, in order.
    ~TMainForm() override;

    // Start-up stage one: the engine's part, then the window's texts and,
    // when the checks pass, the hand-over to stage two (at once, or after
    // the count-down windows). False when the program is to end (count-down "Exit").
    bool FormCreate(const StartupEnvironment& environment);
    // A start check failed: the engine does not run, and the program's exit status says so.
    bool StartCheckFailed() const { return m_startCheckFailed; }

    // WindowSink: any thread.
    void PostWindowMessage(int message) override;
    void ShowInformation(const std::string& text) override;
    void ResetBroadcastPages() override;

    // The window message handler of messages 1026 to 1032 and 1038.
    void UserMessage(int message);
    // The status bar and caption from one reading of the engine.
    void ShowStatus(const StatusSnapshot& snapshot);

    ConsoleCore& Core() { return *m_core; }
    int Language() const { return m_core->GetLanguage(); }
    bool GroupBroadcasting() const { return m_groupBroadcasting; }
    bool DeviceBroadcasting() const { return m_deviceBroadcasting; }
    int ActiveQuickSlot() const { return m_activeQuickSlot; }
    void SetBroadcastState(bool groupBroadcasting, bool deviceBroadcasting, int activeQuickSlot);

public slots:
    void Timer1Timer();
    void RegisterTimerTimer();
    void AudioTimerTimer();

protected:
    void customEvent(QEvent* event) override;
    // An error box with one OK button; tests replace it. Both boxes go to
    // standard error as well, and only there when nobody sees the window.
    virtual void ShowErrorBox(const QString& text);
    virtual void ShowInformationBox(const QString& text);

private:
    void BuildMenus();
    void BuildToolbar();
    void BuildPages();
    void BuildStatusBar();
    void SetLanguageTexts();
    void ShowCountDowns();
    void SystemStart();
    void BroadcastEnded(int message);
    void ShowPageIdle(bool groupPage);
    void BroadcastConnected(int message);

    std::unique_ptr<ConsoleCore> m_core;
    QTimer* Timer1;
    QTimer* RegisterTimer;
    QTimer* AudioTimer;
    QStackedWidget* spSkinPageControl1;
    std::array<QToolButton*, 10> m_toolbarButtons{};
    std::array<QLabel*, 9> m_statusPanes{}; // RzStatusPane1 .. RzStatusPane9
    // The microphone pages' state labels (group page, device page).
    QLabel* spSkinLabel17;
    QLabel* spSkinLabel33;
    QLabel* spSkinLabel16;
    QLabel* spSkinLabel18;
    bool m_groupBroadcasting = false;
    bool m_deviceBroadcasting = false;
    int m_activeQuickSlot = 0;
    bool m_exitChosen = false;
    bool m_startCheckFailed = false;
};

} // namespace zelmora
