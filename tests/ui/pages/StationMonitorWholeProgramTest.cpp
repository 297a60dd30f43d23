#include "ui/pages/StationMonitorSheet.h"

#include "console/GroupStations.h"
#include "session/RtpBytes.h"
#include "ui/pages/PageHost.h"
#include "ui/pages/PageScreenshot.h"

#include "session/SessionConstants.h"
#include "support/AlsaTestConfig.h"

#include <QListWidget>

#include <gtest/gtest.h>

#include <filesystem>

using namespace zelmora;
using namespace zelmora::test;

namespace {

// The main window over a running engine's core, with an administrator logged in.
class EngineHost : public PageHost {
public:
    explicit EngineHost(ConsoleCore& core) : m_core(core) {}

    ConsoleCore& Core() override { return m_core; }
    int Language() const override { return m_core.GetLanguage(); }
    LoginRole Role() const override { return LoginRole::Administrators; }
    void SetRole(LoginRole) override {}
    void ShowPage(const QString& sheetName) override
    {
        m_active = sheetName;
        if (page != nullptr && page->objectName() == sheetName)
            page->PageShow();
    }
    QString ActivePage() const override { return m_active; }
    void ShowErrorBox(const QString&) override {}
    void ShowInformationBox(const QString&) override {}
    bool AskYesNo(const QString&) override { return true; }
    ConsolePage* Page(const QString& sheetName) override
    {
        return page != nullptr && page->objectName() == sheetName ? page : nullptr;
    }

    ConsolePage* page = nullptr;

private:
    ConsoleCore& m_core;
    QString m_active;
};

// A socket on 127.0.0.1 from which the test speaks for a station.
class StationSocket {
public:
    StationSocket()
    {
        ParseIPv4Address("127.0.0.1", m_loopback);
        m_socket = CreateUdpSocket();
        if (m_socket < 0 || BindUdpSocket(m_socket, m_loopback, 0) != 0)
            throw std::runtime_error("the station's socket did not open");
    }
    ~StationSocket() { CloseSocket(m_socket); }

    void Send(int port, const std::string& bytes)
    {
        SendDatagram(m_socket, m_loopback, static_cast<uint16_t>(port), bytes.data(), bytes.size());
    }

private:
    uint32_t m_loopback = 0;
    int m_socket = -1;
};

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

} // namespace

// A station in a live broadcast reports its level, the station monitor shows
// the matching picture, and selecting it plays its RTP on the sound card
// (ALSA's file device) until it is deselected.
TEST(StationMonitorLoopback, TheReportedLevelShowsAndTheStationIsHeardWhileSelected)
{
    UseAlsaTestConfig();
    TempFolder playback;
    const std::string played = playback.File("played.raw");
    setenv("ZELMORA_PLAYBACK_FILE", played.c_str(), 1);
    GroupStations f(2, &AlsaAudioBackend::Instance());
    ConsoleCore& core = f.engine.core;
    const std::string music = f.WriteMusic("long.wav", std::vector<int16_t>(8000 * 30, 1000));
    const int seat = f.StartPlanBroadcast([&](CallSessionCustomerInfo& info) { info.PlanMusic = music; });
    ASSERT_GE(seat, 0);
    CallSession& session = f.engine.Session(seat);
    int leg = -1;
    ASSERT_TRUE(WaitFor([&] {
        for (int each = 0; each < ConsoleEngine::kStationLegs; ++each) {
            if (session.GetLegState(each) == CONNECTED && session.GetDialog(each).GetCustomerNO() == "701")
                leg = each;
        }
        return leg >= 0 && core.GetStationSound("701") == "-2";
    }));

    StationSocket station;
    station.Send(f.engine.Port(), "MESSAGE sip:9000@127.0.0.1 SIP/2.0\r\nFrom: <sip:701@127.0.0.1>;tag=m\r\n"
                                  "Call-ID: sound-701\r\nCSeq: 1 MESSAGE\r\nContent-Length: 21\r\n\r\n"
                                  "[RV218]Sound=2500\r\n");
    ASSERT_TRUE(WaitFor([&] { return core.GetStationSound("701") == "2500"; }));

    EngineHost host(core);
    StationMonitorSheet page(host, nullptr);
    page.setObjectName("StationMonitorSheet");
    host.page = &page;
    host.ShowPage("StationMonitorSheet");
    auto& view = *page.findChild<QListWidget*>("spSkinListView4");
    ASSERT_EQ(3, view.count());
    QListWidgetItem* lobby = view.item(0);
    ASSERT_EQ("Station 701", lobby->text());
    EXPECT_EQ(StationMonitor::LevelMiddle, lobby->data(Qt::UserRole + 1).toInt());
    EXPECT_EQ(StationMonitor::OnLine, view.item(1)->data(Qt::UserRole + 1).toInt());
    page.resize(480, 240);
    for (int language : {0, 1}) {
        page.SetLanguageTexts(language);
        test::SavePageScreenshot(page, "station-monitor-live", language);
    }

    const int rtpPort = CalledRtpPort(core.GetMiscInfo().GetCalledRtpPortBase(), seat, leg);
    uint16_t sequence = 1;
    // One packet every 20 ms, as a station sends.
    const auto speak = [&](int packets) {
        for (int n = 0; n < packets; ++n, ++sequence) {
            station.Send(rtpPort, RtpBytes(8, sequence, sequence * 160u, std::string(160, '\x2a')));
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
    };
    // Not heard before it is selected.
    speak(25);
    EXPECT_EQ(0u, SettledSize(played));

    view.setCurrentItem(lobby);
    EXPECT_EQ("701", core.GetMonitoredStation());
    ASSERT_TRUE(WaitFor([&] { return session.GetDialog(leg).GetMonitor() == 1; }));
    speak(50);
    ASSERT_TRUE(WaitFor([&] { return FileSize(played) >= 160u * 2 * 8; })) << FileSize(played);

    view.clearSelection();
    EXPECT_EQ("", core.GetMonitoredStation());
    ASSERT_TRUE(WaitFor([&] { return session.GetDialog(leg).GetMonitor() == 0; }));
    const uintmax_t heard = SettledSize(played);
    speak(50);
    EXPECT_EQ(heard, SettledSize(played));
    unsetenv("ZELMORA_PLAYBACK_FILE");
}
