/*
 * Tests ConsoleCore, which keeps the console's configuration records, per-device microphone
 * volumes, station sounds, window posting and failure reporting behind getters and setters. Each
 * test gets a fresh temporary folder and recording sink, and the core is built after both, since
 * member order decides construction order and the core takes the folder path and the sink's
 * address. The tests cover defaults, setters that must keep fields other writers own, device-name
 * matching, concurrent access from two threads, and reports for oversized SIP sends, an unopenable
 * system log and an unbindable SIP port.
 */
#include "console/ConsoleCore.h"
#include "config/WindowMessages.h"

#include "console/FakeConsoleServices.h"
#include "console/RecordingWindowSink.h"
#include "platform/UdpSocket.h"
#include "runtime/ReportCapture.h"
#include "runtime/ReportErrorInfo.h"
#include "runtime/ReportErrorThread.h"
#include "support/TempFolder.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <thread>

using namespace zelmora;
using zelmora::test::TempFolder;

namespace {

class ConsoleCoreTest : public ::testing::Test {
protected:
    TempFolder folder;
    zelmora::test::RecordingWindowSink sink;
    // The trailing slash matters because file names are appended to this prefix, which puts
    // Config.a and history.ini inside the folder, as the first test checks.
    ConsoleCore core{folder.Path() + "/", &sink};
};

} // namespace

TEST_F(ConsoleCoreTest, RecordsStartWithTheirDefaults)
{
    const PBX_INFO pbx = core.GetPbxInfo();
    EXPECT_EQ(pbx.ServerPort, 5060);
    EXPECT_EQ(pbx.IntervalTime, 120);
    EXPECT_TRUE(pbx.DefaultVolume);
    EXPECT_EQ(pbx.Volume, 35);
    EXPECT_EQ(pbx.RegisterState, PBX_UNREGISTERED);
    EXPECT_EQ(core.GetLogin().UserGroup, kNobodyLoggedIn);
    EXPECT_EQ(core.GetSntpSettings().Sync, 24);
    EXPECT_FALSE(core.GetEarthquakeInProgress());
    for (int slot = 0; slot < kQuickBroadcastSlotCount; ++slot)
        EXPECT_FALSE(core.GetShortData(slot).IsUsed());
    // Slot 0 and the index equal to kCallSessionSlots must both give null: no session exists at
    // start, and the out-of-range index must not fail.
    EXPECT_EQ(core.GetCallSession(0), nullptr);
    EXPECT_EQ(core.GetCallSession(ConsoleCore::kCallSessionSlots), nullptr);
    EXPECT_EQ(core.GetConfigDatabase().FilePath(), folder.Path() + "/Config.a");
    EXPECT_EQ(core.GetSettingsFile().FilePath(), folder.Path() + "/history.ini");
}

TEST_F(ConsoleCoreTest, WritersKeepTheFieldsOthersOwn)
{
    // The registered state is set first so that saving a record with the default unregistered
    // state shows that SetPbxInfo overwrites it.
    core.SetPbxRegisterState(PBX_REGISTERED, "2024/03/01 10:00:00");
    PBX_INFO saved;
    saved.ServerIP = "192.0.2.1";
    core.SetPbxInfo(saved); // the PBX page saves with the state reset
    EXPECT_EQ(core.GetPbxInfo().ServerIP, "192.0.2.1");
    EXPECT_EQ(core.GetPbxInfo().RegisterState, PBX_UNREGISTERED);

    // LastSyncTime is written separately and must survive SetSntpSettings, even though the new
    // record carries an empty last-sync string.
    core.SetSntpLastSyncTime("2024/03/01 10:00:00");
    core.SetSntpSettings(SNTP_SETTINGS{"a.example", "b.example", 6, false, ""});
    EXPECT_EQ(core.GetSntpSettings().Server2, "b.example");
    EXPECT_EQ(core.GetSntpSettings().LastSyncTime, "2024/03/01 10:00:00");

    // InProgress is set through its own setter and must survive SetEarthquake with a default
    // record.
    core.SetEarthquakeInProgress(true);
    EARTHQUAKE_WARNING earthquake;
    earthquake.GroupID = "05";
    core.SetEarthquake(earthquake);
    EXPECT_TRUE(core.GetEarthquake().InProgress);
    EXPECT_EQ(core.GetEarthquake().GroupID, "05");
}

TEST_F(ConsoleCoreTest, StationSoundList)
{
    core.SetStationSound("1001", "-2");
    core.SetStationSound("1002", "-2");
    // Clearing 1001 leaves 1002 untouched, and clearing an unknown station is accepted and reads
    // back empty.
    core.SetStationSound("1001", "");
    EXPECT_EQ(core.GetStationSound("1001"), "");
    EXPECT_EQ(core.GetStationSound("1002"), "-2");
    core.SetStationSound("missing", "");
    EXPECT_EQ(core.GetStationSound("missing"), "");
}

TEST_F(ConsoleCoreTest, MicrophoneVolumesAndCaptureDevices)
{
    // A device that owns no slot reads 10, and so does the empty name.
    EXPECT_EQ(core.GetMicrophoneVolume(""), 10);
    EXPECT_EQ(core.GetMicrophoneVolume("USB"), 10);

    // Stored names may be longer than the capture capabilities' names: a slot
    // belongs to every name that its device contains, the first slot winning.
    core.SetMicrophoneVolume("USB Audio Device (hw:1,0) front left", 14);
    core.SetMicrophoneVolume("Line In (hw:0,0)", 6);
    EXPECT_EQ(core.GetMicrophoneVolume("USB Audio Device"), 14);
    // "hw:" is contained in both stored names, so the first slot wins and gives 14, not 6.
    EXPECT_EQ(core.GetMicrophoneVolume("hw:"), 14);
    EXPECT_EQ(core.GetMicrophoneVolume("Line In"), 6);
    EXPECT_EQ(core.GetMicrophoneVolume("Headset"), 10);
    // A contained name updates the existing slot instead of claiming a new one, so the full name
    // then reads 20.
    core.SetMicrophoneVolume("Line In", 20); // the slot of that device
    EXPECT_EQ(core.GetMicrophoneVolume("Line In (hw:0,0)"), 20);
    core.SetMicrophoneVolume("", 3);
    // Setting the empty name claims no slot, so slot 2 stays free.
    EXPECT_EQ(core.GetMicrophoneInfo()[2].Device, "");

    // Slots 0 and 1 are taken, so this fills every remaining slot and leaves the next new name
    // nowhere to go.
    for (int i = 2; i < kMicrophoneInfoCount; ++i)
        core.SetMicrophoneVolume("Device " + std::to_string(i), i);
    core.SetMicrophoneVolume("One too many", 17); // every slot belongs to another device
    EXPECT_EQ(core.GetMicrophoneVolume("One too many"), 10);
    EXPECT_EQ(core.GetMicrophoneInfo()[9].Device, "Device 9");

    core.SetCaptureDevices({"Line In", "USB Audio Device"});
    // The match is exact and case-sensitive: a lowercase name, a prefix or the empty name gives
    // -1.
    EXPECT_EQ(core.GetCaptureDeviceIndex("USB Audio Device"), 1);
    EXPECT_EQ(core.GetCaptureDeviceIndex("usb audio device"), -1);
    EXPECT_EQ(core.GetCaptureDeviceIndex("USB"), -1);
    EXPECT_EQ(core.GetCaptureDeviceIndex(""), -1);
}

TEST_F(ConsoleCoreTest, EngineThreadsReadWhileTheWindowWrites)
{
    constexpr int kRounds = 2000;
    std::thread engine([&] {
        for (int i = 0; i < kRounds; ++i) {
            EXPECT_EQ(core.GetMicrophoneVolume("Line In") % 2, 0);
            const PBX_INFO pbx = core.GetPbxInfo();
            EXPECT_EQ(pbx.ServerIP.size(), pbx.UserName.size());
            core.SetStationSound("1001", "-2");
            core.PostWindowMessage(WM_GROUP_BROADCAST_CONNECTED, i % 5);
        }
    });
    for (int i = 0; i < kRounds; ++i) {
        // The writer keeps each volume even and gives ServerIP and UserName the same length, so an
        // odd volume or unequal lengths on the engine thread would show a torn read.
        core.SetMicrophoneVolume("Line In (hw:0,0)", 2 * (i % 10));
        PBX_INFO pbx;
        pbx.ServerIP = std::string(static_cast<size_t>(i % 40), '1');
        pbx.UserName = std::string(static_cast<size_t>(i % 40), 'u');
        core.SetPbxInfo(pbx);
        core.SetStationSound("1001", "");
        core.SetMonitoredStation(std::to_string(i));
    }
    engine.join();
    // All 2000 posts must reach the sink; the fourth carries i = 3, and 3 % 5 = 3.
    EXPECT_EQ(sink.Posted().size(), static_cast<size_t>(kRounds));
    EXPECT_EQ(sink.PostedSeats()[3], 3);
}

// A text too long for the SIP socket is refused, never cut, and the refusal
// reported: once, then with a count, since a peer's long header could make
// every answer too long.
TEST_F(ConsoleCoreTest, OversizedSipTextsAreRefusedAndReported)
{
    ReportCapture capture;
    ConsoleCore headless(folder.Path() + "/", nullptr);
    // With a null sink, posting is dropped instead of failing.
    headless.PostWindowMessage(WM_DEVICE_BROADCAST_FAILED, 0); // no window: dropped
    // 2048 bytes still passes without a report, while 2049 is refused. Three refusals produce one
    // event, so repeats are counted rather than reported again.
    headless.UdpSend("127.0.0.1", std::string(2048, 'a'), 5060);
    EXPECT_TRUE(capture.Events().empty());
    for (int i = 0; i < 3; ++i)
        headless.UdpSend("127.0.0.1", std::string(2049, 'a'), 5060);
    const auto events = capture.Events();
    ASSERT_EQ(events.size(), 1u);
    EXPECT_NE(events[0].text.find("fn:TMainForm::UdpSend"), std::string::npos) << events[0].text;
    EXPECT_NE(events[0].text.find("Refused a SIP message of 2049 bytes to 127.0.0.1:5060"), std::string::npos)
        << events[0].text;

    ReportErrorInfo errorInfo;
    errorInfo.SetSendToDebugOutput(true);
    ReportErrorThread reporter;
    reporter.SetInfo(&errorInfo);
    // The first refusal on this core goes through the reporter to debug output.
    core.SetReporters(&reporter, nullptr, nullptr);
    core.UdpSend("127.0.0.1", std::string(3000, 'a'), 5062);
    ASSERT_EQ(capture.Debug().size(), 1u);
    EXPECT_NE(capture.Debug()[0].find("3000 bytes"), std::string::npos) << capture.Debug()[0];
}

// A system-log row lost to a file that does not open is reported like a failed write.
TEST_F(ConsoleCoreTest, ASystemLogRowThatCannotBeWrittenIsReported)
{
    ReportCapture capture;
    ReportErrorInfo errorInfo;
    errorInfo.SetSendToDebugOutput(true);
    // errorInfo is local, so it is cleared after the write to keep the reporter from holding its
    // address once the test body ends.
    core.GetErrorReporter().SetInfo(&errorInfo);
    core.WriteSystemLog("Login Successful."); // no "Config.a" in the folder
    core.GetErrorReporter().SetInfo(nullptr);
    const std::vector<std::string> reported = capture.Debug();
    ASSERT_EQ(reported.size(), 1u);
    EXPECT_NE(reported[0].find("TMainForm::WriteSystemLog"), std::string::npos) << reported[0];
    EXPECT_NE(reported[0].find("Cannot open file error: "), std::string::npos) << reported[0];
    // The failed write must not create Config.a.
    EXPECT_FALSE(std::filesystem::exists(folder.File("Config.a")));
}

// A SIP port that another socket holds fails the start with a sentence in each language.
TEST_F(ConsoleCoreTest, ASipSocketThatCannotBeBoundIsNamedInBothLanguages)
{
    const int holder = CreateUdpSocket();
    uint32_t loopback = 0;
    ParseIPv4Address("127.0.0.1", loopback);
    // Binding to port 0 lets the system pick a free port, which this socket then holds so that
    // OpenSipSocket fails with address in use.
    ASSERT_EQ(BindUdpSocket(holder, loopback, 0), 0);
    const std::string where = "127.0.0.1:" + std::to_string(GetBoundPort(holder));

    // The failure text is empty until a bind fails; indexes 0 and 1 pick the two languages.
    EXPECT_EQ(core.GetSipSocketFailure(0), "");
    EXPECT_FALSE(core.OpenSipSocket("127.0.0.1", GetBoundPort(holder)));
    EXPECT_EQ(core.GetSipSocketFailure(0),
              "The SIP socket cannot be bound to " + where + " (Address already in use). The system cannot serve and ends.");
    EXPECT_EQ(core.GetSipSocketFailure(1),
              "SIP 連接埠 " + where + " 無法綁定 (Address already in use)，系統無法服務，程式結束。");
    CloseSocket(holder);
}
