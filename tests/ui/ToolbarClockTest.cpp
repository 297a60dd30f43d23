// What the window's 400 ms tick writes outside the pages' own state: the
// tool-bar clock, read from a clock the test sets, and the clock page's last
// synchronisation time.
#include "support/FakeAudioBackend.h"
#include "support/LocalTime.h"
#include "support/TempFolder.h"
#include "ui/RecordingMainForm.h"
#include "ui/pages/PageScreenshot.h"

#include <QLabel>

#include <gtest/gtest.h>

namespace zelmora {
namespace {

using std::chrono::milliseconds;
using std::chrono::system_clock;
using test::LocalTime;

class ClockedForm : public test::RecordingMainForm {
public:
    using RecordingMainForm::RecordingMainForm;
    system_clock::time_point now;

protected:
    system_clock::time_point WallClockNow() const override { return now; }
};

TEST(ToolbarClockTest, EachTickShowsTheLocalTimeAndTheLastSynchronisation)
{
    test::TempFolder folder;
    test::FakeAudioBackend audio;
    ClockedForm form(folder.Path() + "/");
    StartupEnvironment environment;
    environment.Audio = &audio;
    form.FormCreate(environment);
    auto* clock = form.findChild<QLabel*>("Label1");
    ASSERT_NE(clock, nullptr);
    EXPECT_TRUE(clock->isHidden()) << "hidden until the first tick";

    form.resize(1024, 200);
    form.show();
    for (const int language : {0, 1}) {
        form.Core().SetLanguage(language);
        form.SetLanguageTexts();
        form.now = LocalTime(2027, 1, 2, 3, 4, 5) + milliseconds(990);
        form.PresentTimerTimer();
        EXPECT_EQ(clock->text(), "2027/01/02 03:04:05");
        EXPECT_TRUE(clock->isVisible());
        form.now = LocalTime(2027, 12, 31, 23, 59, 59);
        form.PresentTimerTimer();
        EXPECT_EQ(clock->text(), "2027/12/31 23:59:59");
        test::SavePageScreenshot(form, "toolbar-clock", language);
    }

    // The clock page's label is the one of that name the tick writes, and only while that page is shown.
    const QList<QLabel*> lastSync = form.findChildren<QLabel*>("Label2");
    ASSERT_EQ(lastSync.size(), 1);
    form.Core().SetSntpLastSyncTime("2027/12/31 23:00:00");
    form.PresentTimerTimer();
    EXPECT_TRUE(lastSync.front()->isHidden());
    form.ShowPage("NTPSheet");
    form.PresentTimerTimer();
    EXPECT_EQ(lastSync.front()->text(), "2027/12/31 23:00:00");
    EXPECT_TRUE(lastSync.front()->isVisible());
}

} // namespace
} // namespace zelmora
