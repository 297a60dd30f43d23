/*
 * Shows a small frameless, always-on-top window whose status line counts CountDown down once a
 * second; at the end it posts the start message and accepts. The caller sets CountDown and Version
 * before exec, and showEvent writes them and restarts the timer. Both ways of posting stop the
 * timer first, so no later tick can post again.
 */
#include "ui/TCompanyInformation.h"

#include "config/WindowMessages.h"
#include "ui/WindowMessageEvent.h"

#include <QApplication>
#include <QLabel>
#include <QPushButton>
#include <QTimer>

namespace zelmora {

TCompanyInformation::TCompanyInformation(QObject* mainWindow, QWidget* owner)
    : QDialog(owner, Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint), m_mainWindow(mainWindow)
{
    setObjectName("CompanyInformation");
    setFixedSize(271, 67);
    setStyleSheet("QDialog { color: red; font-size: 13px; }");

    Button1 = new QPushButton("Enter", this);
    Button1->setObjectName("Button1");
    Button1->setGeometry(56, 8, 75, 25);
    Button2 = new QPushButton("Exit", this);
    Button2->setObjectName("Button2");
    Button2->setGeometry(152, 8, 75, 25);

    Panel2 = new QLabel("0", this);
    Panel2->setObjectName("Panel2");
    Panel2->setGeometry(0, height() - 24, width(), 24);
    Panel2->setFrameStyle(QFrame::Panel | QFrame::Sunken);
    Panel2->setAlignment(Qt::AlignCenter);
    Panel2->setStyleSheet("QLabel { color: red; font-weight: bold; font-size: 16px; }");

    Timer1 = new QTimer(this);
    Timer1->setObjectName("Timer1");
    Timer1->setInterval(1000);
    // Started here and started again on showing, so the first full second begins only when the
    // window appears.
    Timer1->start();

    connect(Timer1, &QTimer::timeout, this, &TCompanyInformation::Timer1Timer);
    connect(Button1, &QPushButton::clicked, this, &TCompanyInformation::Button1Click);
    connect(Button2, &QPushButton::clicked, this, &TCompanyInformation::Button2Click);
}

QString TCompanyInformation::StatusText() const
{
    return Panel2->text();
}

bool TCompanyInformation::TimerActive() const
{
    return Timer1->isActive();
}

void TCompanyInformation::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    ShowCountDown();
    Timer1->start();
}

void TCompanyInformation::ShowCountDown()
{
    Panel2->setText(QString("Version:%1   On:%2").arg(QString::fromStdString(Version)).arg(CountDown));
}

// With CountDown 3 the line shows 3 on showing, then 2, 1 and 0 at the first three ticks, and the
// fourth tick posts: the start comes CountDown + 1 seconds after showing. A CountDown of zero or
// less posts on the first tick.
void TCompanyInformation::Timer1Timer()
{
    if (CountDown > 0) {
        --CountDown;
        ShowCountDown();
        return;
    }
    Timer1->stop();
    PostSystemStart();
    accept();
}

void TCompanyInformation::Button1Click()
{
    Timer1->stop();
    PostSystemStart();
    accept();
}

// Ends the program as soon as its message loop runs: nothing starts the engine.
void TCompanyInformation::Button2Click()
{
    Timer1->stop();
    // Queued, so the quit runs from the event loop only after reject has ended this window's exec.
    QMetaObject::invokeMethod(QCoreApplication::instance(), &QCoreApplication::quit, Qt::QueuedConnection);
    reject();
}

void TCompanyInformation::PostSystemStart()
{
    // With no main window nothing is posted, but the window still closes.
    if (m_mainWindow != nullptr)
        QCoreApplication::postEvent(m_mainWindow, new WindowMessageEvent(WM_SYSTEM_START, kNoSeat));
}

} // namespace zelmora
