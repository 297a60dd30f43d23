#pragma once

#include <QDialog>

#include <cstdint>
#include <string>

class QLabel;
class QPushButton;
class QTimer;

namespace zelmora {

// The count-down window that delays start-up stage two: it counts the
// seconds down to 0 and then posts WM_SYSTEM_START to the main window, once.
// "Enter" posts it at once; "Exit" posts nothing and ends the program.
class TCompanyInformation : public QDialog {
    Q_OBJECT

public:
    // `mainWindow` receives WM_SYSTEM_START.
    explicit TCompanyInformation(QObject* mainWindow, QWidget* owner = nullptr);

    int64_t CountDown = 0;
    std::string Version;

    // The status line's text now.
    QString StatusText() const;
    bool TimerActive() const;

public slots:
    void Timer1Timer();
    void Button1Click();
    void Button2Click();

protected:
    void showEvent(QShowEvent* event) override;

private:
    void ShowCountDown();
    void PostSystemStart();

    QObject* const m_mainWindow;
    QPushButton* Button1;
    QPushButton* Button2;
    QLabel* Panel2;
    QTimer* Timer1;
};

} // namespace zelmora
