// Feeds arbitrary datagrams through the console's receive routine into five
// call sessions that never run, so every record the dispatch queues stays in
// a queue; the sessions are renewed once they fill up or are all reserved.
// Whatever arrives, the routine must neither crash, hang nor leak.
//
// The IP-message log is on, with every channel off: each datagram comes from
// the PBX's address, so every one that parses is logged in full, through the
// mask of the keys an INFO carries, and the rest by their first line.
#include "config/SettingsRecords.h"
#include "console/ConsoleCore.h"
#include "console/WindowSink.h"
#include "registration/RegisterClient.h"
#include "runtime/MiscellaneousInfo.h"
#include "runtime/ReportIpMsgInfo.h"
#include "runtime/ReportIpMsgThread.h"
#include "runtime/SipTimer.h"
#include "runtime/ZoneTimeData.h"
#include "session/CallSession.h"

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>

using namespace zelmora;

namespace {

class SilentWindow : public WindowSink {
public:
    void PostWindowMessage(int, int) override {}
    void ShowInformation(const std::string&) override {}
    void ResetBroadcastPages() override {}
};

constexpr int kSessions = 5;
constexpr int kFullQueue = 64;
constexpr const char* kSender = "127.0.0.7";

// The console core with its sessions and PBX client, wired as for a call but never started.
struct Engine {
    Engine() : core(std::filesystem::temp_directory_path().string() + "/", &window)
    {
        core.GetMiscInfo().SetSessionCount(kSessions);
        core.GetMiscInfo().SetCalledLegCount(2);
        core.GetMiscInfo().SetEnabled(true);
        for (int seat = 0; seat < kSessions; ++seat) {
            CallSession::Wiring wiring;
            wiring.Seat = seat;
            wiring.ZoneTime = &core.GetZoneTime();
            wiring.MiscInfo = &core.GetMiscInfo();
            wiring.Console = &core;
            core.SetCallSession(seat, std::make_unique<CallSession>(wiring));
        }
        RegisterClient::Wiring client;
        client.Console = &core;
        client.MiscInfo = &core.GetMiscInfo();
        client.ZoneTime = &core.GetZoneTime();
        client.SipTimer = &timer;
        core.SetRegisterClient(std::make_unique<RegisterClient>(REGISTER_CLIENT_ID_BASE + kSessions, client));
        core.SetStationSound("1001", "-2");
        PBX_INFO pbx;
        pbx.ServerIP = kSender;
        core.SetPbxInfo(pbx);
        ipMessages.SetInfo(&ipMessageSettings);
        core.SetReporters(nullptr, nullptr, &ipMessages);
    }

    bool Worn()
    {
        bool anyIdle = false;
        for (int seat = 0; seat < kSessions; ++seat) {
            CallSession* session = core.GetCallSession(seat);
            if (session->GetQueueCount() > kFullQueue)
                return true;
            anyIdle = anyIdle || session->IsIdle();
        }
        return !anyIdle;
    }

    // The client's timer outlives the client, which the core owns.
    ZoneTimeData timerClock;
    SipTimer timer{100, timerClock, nullptr, {}};
    SilentWindow window;
    // Outlive the core; the settings write to no file, host or log.
    ReportIpMsgInfo ipMessageSettings;
    ReportIpMsgThread ipMessages;
    ConsoleCore core;
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static std::unique_ptr<Engine> engine;
    if (!engine || engine->Worn()) {
        engine.reset();
        engine = std::make_unique<Engine>();
    }
    engine->core.UdpRecv(kSender, 5062, data, static_cast<int>(size));
    return 0;
}
