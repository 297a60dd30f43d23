#pragma once

#include <QObject>

class QSocketNotifier;

namespace zelmora {

// SIGINT and SIGTERM end the program cleanly at any point of its run: the
// signal handler only writes to a pipe; the window thread reads it, closes
// any modal window and leaves every message loop, after which the window
// stops every engine thread in order.
class TerminationSignals : public QObject {
    Q_OBJECT

public:
    explicit TerminationSignals(QObject* parent = nullptr);
    ~TerminationSignals() override;

    // True once a signal has arrived (also when it arrived while no message loop ran).
    static bool Requested();

private slots:
    void SignalArrived();

private:
    QSocketNotifier* m_notifier = nullptr;
};

} // namespace zelmora
