#include "ui/TerminationSignals.h"

#include "ui/TCompanyInformation.h"
#include "MessageRecorder.h"

#include <QApplication>
#include <QMessageBox>
#include <QTimer>

#include <gtest/gtest.h>

#include <csignal>

namespace zelmora {
namespace {

using test::MessageRecorder;

// Before the main message loop ever runs, the count-down window and an error
// box each run a loop of their own. A termination signal that comes then
// closes them as refused (so nothing starts the engine) and ends every loop.
TEST(TerminationSignalsTest, ASignalClosesTheModalWindowsOfTheStart)
{
    TerminationSignals termination;
    MessageRecorder mainWindow;
    TCompanyInformation countDown(&mainWindow);
    countDown.CountDown = 3;
    QMessageBox box(QMessageBox::Critical, "Zelmora", "Config.a does not exist.", QMessageBox::Ok);
    bool boxReturned = false;
    // The box opens inside the count-down's loop; the signal comes inside the box's.
    QTimer::singleShot(100, [&] {
        QTimer::singleShot(100, [] { std::raise(SIGTERM); });
        // Should the signal not close it, the box goes after a while, so that the test ends.
        QTimer::singleShot(5000, &box, [&box] { box.done(QMessageBox::Ok); });
        box.exec();
        boxReturned = true;
    });

    EXPECT_EQ(countDown.exec(), QDialog::Rejected);
    EXPECT_TRUE(boxReturned);
    EXPECT_FALSE(box.isVisible());
    EXPECT_TRUE(TerminationSignals::Requested());
    EXPECT_TRUE(mainWindow.Messages().empty()) << "the count-down posted the start";

    // The application's own loop clears the exit it was told, for the tests after this one.
    QTimer::singleShot(0, [] { QCoreApplication::quit(); });
    QCoreApplication::exec();
}

} // namespace
} // namespace zelmora
