/*
 * Tests the two microphone pages, one for groups and one for stations, against a fake host whose
 * core has two registered stations, entered sessions and the misc info enabled. Pages are shown at
 * a fixed size and items are clicked in their list views. The connection message and the 2 s tick
 * are driven by hand, so each step of a broadcast and each refresh happens only when the test
 * makes it. Screenshots in both languages are taken at chosen steps.
 */
#include "ui/pages/DirectBroadcastDeviceSheet.h"
#include "ui/pages/DirectBroadcastSheet.h"

#include "ui/pages/ConsoleSessions.h"
#include "ui/pages/FakePageHost.h"
#include "ui/pages/PageScreenshot.h"
#include "ui/pages/PageTestControls.h"
#include "ui/pages/RunEventsUntil.h"

#include "config/NewConfigFile.h"
#include "config/SqlValue.h"
#include "config/WindowMessages.h"
#include "runtime/SessionEventCodes.h"
#include "support/WaveBytes.h"

#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>
#include <QSlider>
#include <QListWidget>
#include <QElapsedTimer>
#include <QToolButton>

#include <gtest/gtest.h>

namespace zelmora {
namespace {

using test::FakePageHost;

class MicrophoneSheetTest : public ::testing::Test {
protected:
    MicrophoneSheetTest()
    {
        MakeNewConfigFile(host.Folder().File("Config.a"), "admin-test");
        AddStation("1001", "Lobby");
        // A station with no name, so the views show its number instead.
        AddStation("1002", "");
        test::EnterSessions(host.Core(), 3, 2);
        host.Core().GetMiscInfo().SetEnabled(true);
    }
    // The expiry time lies far ahead, so the station counts as registered until a test moves it
    // into the past.
    void AddStation(const std::string& number, const std::string& name)
    {
        host.Core().GetConfigDatabase().Execute(
            "INSERT INTO DeviceLists (CustomerNO,UserName,UseState,ETime) VALUES (?,?,?,?)",
            {number, name, SqlBool(true), "2999/01/01 00:00:00"});
    }
    // The page is added to the host, sized, made active and shown, so its widgets can be clicked
    // and drawn.
    template <typename Sheet>
    void Show(Sheet& page, const char* name)
    {
        host.AddPage(page, name);
        page.resize(820, 480);
        host.ShowPage(name);
        page.show();
    }
    static QString Text(QWidget& page, const char* name) { return page.findChild<QLabel*>(name)->text(); }
    // Saves the page in language 0 and then in language 1.
    void Screenshots(QWidget& page, const std::string& name)
    {
        for (int language : {0, 1}) {
            host.SetLanguage(language);
            static_cast<ConsolePage&>(page).SetLanguageTexts(language);
            test::SavePageScreenshot(page, QString::fromStdString(name), language);
        }
        // Puts the host and the page back to language 0, so later checks read the English texts.
        host.SetLanguage(0);
        static_cast<ConsolePage&>(page).SetLanguageTexts(0);
    }

    FakePageHost host;
};

TEST_F(MicrophoneSheetTest, StationPageStartsGoesOnAirAndStopsAfterTheWait)
{
    DirectBroadcastDeviceSheet page(host, nullptr);
    Show(page, "DirectBroadcastDeviceSheet");
    auto& view = *page.findChild<QListWidget*>("spSkinListView3");
    ASSERT_EQ(2, view.count());
    EXPECT_EQ("1002", view.item(1)->text());
    // Both items are clicked; the label joins them with a comma and uses the number for the
    // station with no name.
    test::ClickViewItem(view, 0);
    test::ClickViewItem(view, 1);
    EXPECT_EQ("Lobby,1002", Text(page, "spSkinStdLabel49"));
    Screenshots(page, "microphone-idle");

    // The press reserves a seat and queues one item on that seat's call session, and the status
    // waits for the connection.
    page.findChild<QToolButton*>("spSkinSpeedButton4")->click();
    const int seat = page.Broadcast().ReservedSeat();
    ASSERT_GE(seat, 0);
    EXPECT_EQ("Waiting for connection...", Text(page, "spSkinLabel16"));
    EXPECT_EQ(1, host.Core().GetCallSession(seat)->GetQueueCount());
    Screenshots(page, "microphone-connecting");

    // The test stands in for the station answering by sending the connection message for that
    // seat.
    page.WindowMessage(WM_DEVICE_BROADCAST_CONNECTED, seat);
    EXPECT_EQ("Broadcasting on line", Text(page, "spSkinLabel16"));
    EXPECT_EQ("Re-push the icon to turn off.", Text(page, "spSkinLabel18"));
    Screenshots(page, "microphone-on-air");

    // The second press queues one more item, and the page stays on air until the stop wait has
    // run.
    page.PressMicrophone();
    EXPECT_EQ(2, host.Core().GetCallSession(seat)->GetQueueCount());
    EXPECT_EQ("Broadcasting on line", Text(page, "spSkinLabel16"));
    QElapsedTimer waited;
    waited.start();
    // Waits up to 5 s for the stop to finish; the stop must take at least the stop wait, with 50
    // ms allowed for timer slack.
    test::RunEventsUntil([&] { return !page.Broadcast().StopPending(); }, 5000);
    EXPECT_GE(waited.elapsed(), MicrophoneBroadcast::kStopWaitMs - 50);
    EXPECT_EQ("Push the icon to broadcast.", Text(page, "spSkinLabel16"));
    EXPECT_EQ("Lobby,1002", Text(page, "spSkinStdLabel49")); // "Keep data" is checked at start
    EXPECT_TRUE(host.errorBoxes.empty());
}

TEST_F(MicrophoneSheetTest, GroupPageShowsTheChosenGroupsStationsAndRefusesAnEmptyChoice)
{
    host.Core().GetConfigDatabase().Execute("INSERT INTO DeviceGroup (GroupID,CustomerNO,UseState) VALUES (?,?,?)",
                                            {"01", "1001", SqlBool(true)});
    DirectBroadcastSheet page(host, nullptr);
    Show(page, "DirectBroadcastSheet");
    // Pressed with nothing chosen: only an error box, before any broadcast starts.
    page.PressMicrophone();
    EXPECT_EQ(std::vector<QString>{"No Objects for broadcasting"}, host.errorBoxes);

    auto& groups = *page.findChild<QListWidget*>("spSkinListView1");
    test::ClickViewItem(groups, 0);
    auto& stations = *page.findChild<QListWidget*>("spSkinListView2");
    ASSERT_EQ(1, stations.count());
    EXPECT_EQ("Lobby", stations.item(0)->text());
    EXPECT_TRUE(groups.item(0)->isSelected());
    Screenshots(page, "microphone-group");
}

// A station whose registration has run out leaves the page's station view at
// the next 2 s refresh, and the marks follow the chosen IDs, which still name it.
TEST_F(MicrophoneSheetTest, StationViewsDropAStationGoneOffLineAtTheNextRefresh)
{
    // Both stations join group 01, so each page starts by listing two.
    for (const char* number : {"1001", "1002"})
        host.Core().GetConfigDatabase().Execute("INSERT INTO DeviceGroup (GroupID,CustomerNO,UseState) VALUES (?,?,?)",
                                                {"01", number, SqlBool(true)});
    DirectBroadcastSheet groupPage(host, nullptr);
    DirectBroadcastDeviceSheet stationPage(host, nullptr);
    struct Case {
        MicrophoneSheet& page;
        const char* sheet;
        const char* choices;
        const char* stations;
        const char* names;
        const char* chosen;
    };
    // On the group page the choices and the stations are separate views; on the station page one
    // view serves as both.
    for (const Case& c : {Case{groupPage, "DirectBroadcastSheet", "spSkinListView1", "spSkinListView2",
                               "spSkinStdLabel52", "Group 01"},
                          Case{stationPage, "DirectBroadcastDeviceSheet", "spSkinListView3", "spSkinListView3",
                               "spSkinStdLabel49", "Lobby"}}) {
        SCOPED_TRACE(c.sheet);
        // Each case starts with both stations valid again, since the case before it expired 1001.
        host.Core().GetConfigDatabase().Execute("UPDATE DeviceLists SET ETime=?", {"2999/01/01 00:00:00"});
        Show(c.page, c.sheet);
        test::ClickViewItem(*c.page.findChild<QListWidget*>(c.choices), 0);
        ASSERT_EQ(c.chosen, Text(c.page, c.names));
        auto& stations = *c.page.findChild<QListWidget*>(c.stations);
        ASSERT_EQ(2, stations.count());

        // Moves 1001's expiry into the past, then runs the 2 s refresh directly instead of waiting
        // for it.
        host.Core().GetConfigDatabase().Execute("UPDATE DeviceLists SET ETime=? WHERE CustomerNO=?",
                                                {"2020/01/01 00:00:00", "1001"});
        c.page.Tick2s();
        ASSERT_EQ(1, stations.count());
        EXPECT_EQ("1002", stations.item(0)->text());
        // The item's user data holds the station number as well as its text.
        EXPECT_EQ("1002", stations.item(0)->data(Qt::UserRole).toString());
        // 1002 was never clicked, so it stays unmarked.
        EXPECT_FALSE(stations.item(0)->isSelected());
        EXPECT_EQ(c.chosen, Text(c.page, c.names));
    }
}

// Each settings write rewrites the whole settings file: a slider drag is
// stored once, when it is let go, and a typed name when the typing ends.
TEST_F(MicrophoneSheetTest, SettingsAreStoredOncePerChangeNotAtEveryStep)
{
    DirectBroadcastDeviceSheet page(host, nullptr);
    Show(page, "DirectBroadcastDeviceSheet");
    SettingsFile& settings = host.Core().GetSettingsFile();
    const auto stored = [&] { return settings.ReadDirectBroadcast(MicrophonePage::Device); };
    // Turns the default volume off; this change is stored at once.
    page.findChild<QRadioButton*>("spSkinRadioButton8")->click();
    EXPECT_FALSE(stored().DefaultVolume);
    const int volumeBefore = stored().Volume;

    auto* slider = page.findChild<QSlider*>("spSkinTrackBar4");
    // While the slider is held down, no step up to 64 may change the stored volume; letting go
    // stores the final value.
    slider->setSliderDown(true);
    for (int value = 0; value <= 64; ++value) {
        slider->setValue(value);
        ASSERT_EQ(stored().Volume, volumeBefore) << "written during the drag at " << value;
    }
    slider->setSliderDown(false);
    EXPECT_EQ(stored().Volume, 64);

    auto* prompt = page.findChild<QLineEdit*>("spSkinEdit21");
    const std::string bell = test::WriteTempFile("bell.wav", test::PcmWave({1, 2, 3}));
    const QString typed = QString::fromStdString(bell);
    // The path is typed one character at a time, and each step must leave the stored prompt empty.
    for (int length = 1; length <= typed.size(); ++length) {
        prompt->setText(typed.left(length));
        ASSERT_EQ(stored().PromptMusic, "") << "written at keystroke " << length;
    }
    emit prompt->editingFinished();
    EXPECT_EQ(stored().PromptMusic, bell);
    // Storing the prompt keeps the volume that was stored before it.
    EXPECT_EQ(stored().Volume, 64);
}

// A typed tone that could never play is said and not stored; the edit keeps
// it to be mended, and the other settings are still stored.
TEST_F(MicrophoneSheetTest, ATypedToneThatCouldNeverPlayIsNotStored)
{
    // The group page stores its settings under the group entry, so the end tone is read from
    // there.
    DirectBroadcastSheet page(host, nullptr);
    Show(page, "DirectBroadcastSheet");
    SettingsFile& settings = host.Core().GetSettingsFile();
    const auto stored = [&] { return settings.ReadDirectBroadcast(MicrophonePage::Group); };
    const std::string chime = test::WriteTempFile("chime.wav", test::PcmWave({1, 2, 3}));
    auto* end = page.findChild<QLineEdit*>("spSkinEdit30");
    ASSERT_NE(end, nullptr);
    end->setText(QString::fromStdString(chime));
    emit end->editingFinished();
    ASSERT_EQ(stored().EndMusic, chime);

    // A path to a file that does not exist, which the page reports in an information box.
    end->setText("/nowhere/chime.wav");
    emit end->editingFinished();
    ASSERT_EQ(host.informationBoxes.size(), 1u);
    EXPECT_EQ(host.informationBoxes[0], "The sound file does not exist: /nowhere/chime.wav");
    EXPECT_EQ(stored().EndMusic, chime);
    // The edit keeps the bad path, while the settings keep the last tone that passed.
    EXPECT_EQ(end->text(), "/nowhere/chime.wav");

    // Another change stores itself and keeps the stored tone, without a second box.
    page.findChild<QRadioButton*>("spSkinRadioButton10")->click();
    EXPECT_EQ(host.informationBoxes.size(), 1u);
    EXPECT_EQ(stored().EndMusic, chime);
}

} // namespace
} // namespace zelmora
