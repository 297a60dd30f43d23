#include "ui/TerminationSignals.h"

#include <QApplication>
#include <QDialog>
#include <QSocketNotifier>

#include <atomic>
#include <csignal>
#include <fcntl.h>
#include <unistd.h>

namespace zelmora {

namespace {

int g_pipe[2] = {-1, -1};
std::atomic<bool> g_requested{false};

extern "C" void OnTerminationSignal(int)
{
    g_requested = true;
    const int savedErrno = errno;
    const char byte = 1;
    [[maybe_unused]] const ssize_t written = write(g_pipe[1], &byte, 1);
    errno = savedErrno;
}

} // namespace

TerminationSignals::TerminationSignals(QObject* parent) : QObject(parent)
{
    if (pipe2(g_pipe, O_CLOEXEC | O_NONBLOCK) != 0)
        return;
    m_notifier = new QSocketNotifier(g_pipe[0], QSocketNotifier::Read, this);
    connect(m_notifier, &QSocketNotifier::activated, this, &TerminationSignals::SignalArrived);
    struct sigaction action = {};
    action.sa_handler = OnTerminationSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    sigaction(SIGINT, &action, nullptr);
    sigaction(SIGTERM, &action, nullptr);
}

TerminationSignals::~TerminationSignals()
{
    signal(SIGINT, SIG_DFL);
    signal(SIGTERM, SIG_DFL);
}

bool TerminationSignals::Requested()
{
    return g_requested;
}

// A signal may come while a modal window (a count-down, an error box) runs
// its own message loop before the main loop has started, where quit() does
// nothing: those windows are closed as refused, and every loop is left.
void TerminationSignals::SignalArrived()
{
    char bytes[16];
    while (read(g_pipe[0], bytes, sizeof bytes) > 0) {
    }
    // exit(), not quit(): quit() first asks every window to close, and the
    // window's close check would refuse (nobody logged in) or wait for an
    // answer. A termination signal stops the program cleanly without asking.
    for (QWidget* window : QApplication::topLevelWidgets()) {
        if (auto* dialog = qobject_cast<QDialog*>(window); dialog != nullptr && dialog->isVisible())
            dialog->reject();
    }
    QCoreApplication::exit(0);
}

} // namespace zelmora
