#include "ui/pages/StationMonitorSheet.h"

#include "console/GroupStations.h"
#include "session/RtpBytes.h"
#include "support/WaveBytes.h"
#include "ui/pages/PageScreenshot.h"
#include "ui/pages/WholeProgramWindow.h"

#include <QAction>
#include <QListWidget>

#include <gtest/gtest.h>

#include <filesystem>

using namespace zelmora;
using namespace zelmora::test;

namespace {

uintmax_t FileSize(const std::string& path)
{
    std::error_code ignored;
    const uintmax_t size = std::filesystem::file_size(path, ignored);
    return ignored ? 0 : size;
}

// The size once the playback has come to rest.
uintmax_t SettledSize(const std::string& path)
{
    uintmax_t size = FileSize(path);
    for (int round = 0; round < 50; ++round) {
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
        const uintmax_t now = FileSize(path);
        if (now == size)
            return size;
        size = now;
    }
    return size;
}

QListWidgetItem* StationItem(QListWidget& view, const QString& customerNO)
{
    for (int row = 0; row < view.count(); ++row) {
        if (view.item(row)->data(Qt::UserRole).toString() == customerNO)
            return view.item(row);
    }
    return nullptr;
}

StationMonitor::Picture PictureOf(QListWidgetItem* item)
{
    return static_cast<StationMonitor::Picture>(item->data(Qt::UserRole + 1).toInt());
}

} // namespace

// A station registers at the program, answers a broadcast and reports its
// level: the station monitor shows the matching picture, and selecting the
// station plays its RTP on the sound card (ALSA's file device) until it is
// deselected.
TEST(StationMonitorWholeProgram, TheReportedLevelShowsAndTheStationIsHeardWhileSelected)
{
    TempFolder playback;
    const std::string played = playback.File("played.raw");
    setenv("ZELMORA_PLAYBACK_FILE", played.c_str(), 1);
    WholeProgramWindow program;
    program.LogIn();
    ConsoleCore& core = program.Core();
    RtpReceiver stationMedia;
    const auto station = program.AddRegisteringStation("701", "07", stationMedia.Port(), "2500");

    program.form->findChild<QAction*>("N36")->trigger();
    auto* page = dynamic_cast<StationMonitorSheet*>(program.form->Page("StationMonitorSheet"));
    ASSERT_NE(page, nullptr);
    ASSERT_EQ(program.form->ActivePage(), "StationMonitorSheet");
    auto& view = *page->findChild<QListWidget*>("spSkinListView4");
    QListWidgetItem* item = StationItem(view, "701");
    ASSERT_NE(item, nullptr);
    EXPECT_EQ(item->text(), "Station 701");
    EXPECT_EQ(PictureOf(item), StationMonitor::OnLine) << "registered, so on line";

    const std::string music = WriteTempFile("station-monitor-music.wav", PcmWave(std::vector<int16_t>(8000 * 60, 1000)));
    const int seat = StartPlanBroadcast(core, "07", [&](CallSessionCustomerInfo& info) { info.PlanMusic = music; });
    ASSERT_GE(seat, 0);
    CallSession& session = *core.GetCallSession(seat);
    int leg = -1;
    ASSERT_TRUE(WholeProgramWindow::RunUntil([&] {
        for (int each = 0; each < session.CalledLegCount(); ++each) {
            if (session.GetLegState(each) == CONNECTED && session.GetDialog(each).GetCustomerNO() == "701")
                leg = each;
        }
        return leg >= 0 && core.GetStationSound("701") == "2500";
    })) << core.GetStationSound("701");
    // The 2 s refresh of the shown page picks the level up.
    ASSERT_TRUE(WholeProgramWindow::RunUntil([&] { return PictureOf(item) == StationMonitor::LevelMiddle; }));
    for (const int language : {0, 1}) {
        core.SetLanguage(language);
        program.form->SetLanguageTexts();
        SavePageScreenshot(*program.form, "station-monitor-whole-program", language);
    }

    const std::string programAddress = core.GetMiscInfo().GetLocalIP();
    const int rtpPort = CalledRtpPort(core.GetMiscInfo().GetCalledRtpPortBase(), seat, leg);
    uint16_t sequence = 1;
    // One packet every 20 ms, as a station sends.
    const auto speak = [&](int packets) {
        for (int n = 0; n < packets; ++n, ++sequence) {
            stationMedia.Send(programAddress, rtpPort, RtpBytes(8, sequence, sequence * 160u, std::string(160, '\x2a')));
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
    };
    speak(25);
    EXPECT_EQ(SettledSize(played), 0u) << "not heard before it is selected";

    view.setCurrentItem(item);
    EXPECT_EQ(core.GetMonitoredStation(), "701");
    ASSERT_TRUE(WholeProgramWindow::RunUntil([&] { return session.GetDialog(leg).GetMonitor() == 1; }));
    speak(50);
    ASSERT_TRUE(WholeProgramWindow::RunUntil([&] { return FileSize(played) >= 160u * 2 * 8; })) << FileSize(played);

    view.clearSelection();
    EXPECT_EQ(core.GetMonitoredStation(), "");
    ASSERT_TRUE(WholeProgramWindow::RunUntil([&] { return session.GetDialog(leg).GetMonitor() == 0; }));
    const uintmax_t heard = SettledSize(played);
    speak(50);
    EXPECT_EQ(SettledSize(played), heard) << "silent again once deselected";
    unsetenv("ZELMORA_PLAYBACK_FILE");
}
