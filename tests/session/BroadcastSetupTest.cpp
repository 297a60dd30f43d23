#include "SetupFixture.h"

#include "config/WindowMessages.h"
#include "support/WaveBytes.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sys/stat.h>
#include <thread>

using namespace zelmora;
using namespace zelmora::test;

namespace {

using Probe = CallSessionProbe;

} // namespace

TEST(BroadcastSetup, AConsoleGroupBroadcastInvitesEachUsableStationOnceUpToTheLegCount)
{
    SetupFixture f;
    CallSession& session = *f.h.session;

    f.StartDirect(DIRECT_GROUPS_BROADCAST, "01,03");

    const CallSessionCustomerInfo& info = session.GetCustomerInfo();
    EXPECT_EQ(info.DirectGroupNames, "Main hall,03");
    EXPECT_EQ(info.DirectStationAccounts, "101,102,103");
    EXPECT_EQ(info.DirectStationNames, "Hall,O'Neil's desk,103");
    EXPECT_EQ(info.CallerUser, "DirectBroadcast");
    EXPECT_EQ(info.CalledNumber, "103");
    EXPECT_EQ(session.GetFlow(), FLOW_DIRECT_INVITING);
    EXPECT_FALSE(Probe::SpeakerConnTimerKey(session).empty());
    for (int leg = 0; leg < 3; ++leg) {
        SCOPED_TRACE(leg);
        EXPECT_EQ(session.GetLegState(leg), CALL_OUT);
        EXPECT_EQ(session.GetTimerAKey(leg), std::to_string(SessionHarness::kTick) + "OUT" + std::to_string(leg));
        const std::string callID = session.GetDialog(leg).GetCallID();
        EXPECT_NE(callID.find("-" + std::to_string(100 + leg) + "@192.0.2.1"), std::string::npos) << callID;
    }
    // A station behind NAT is reached at its REGISTER's source, and named by its contact.
    const UaInfo& nat = session.GetUaInfo(1);
    EXPECT_EQ(nat.MediaAddr, "203.0.113.9");
    EXPECT_EQ(nat.MediaPort, 40000);
    EXPECT_EQ(session.GetDialog(1).GetRemoteAddress(), "203.0.113.9");
    EXPECT_EQ(session.GetDialog(1).GetRemoteUri(), " <sip:u102@192.0.2.02:5062>");
    EXPECT_EQ(session.GetDialog(0).GetRemoteUri(), " <sip:u101@192.0.2.01:5062>");
    EXPECT_EQ(session.GetDialog(0).GetLocalUri(), " <sip:DirectBroadcast@192.0.2.1:5060>");
    EXPECT_EQ(session.GetLegState(2 + 1), IDLE);
    EXPECT_TRUE(f.h.console.PostedMessages().empty());
}

TEST(BroadcastSetup, AConsoleBroadcastThatReachesNobodySaysSo)
{
    struct Case {
        int kind;
        std::string targets;
        int message;
    };
    for (const Case& c : {Case{DIRECT_GROUPS_BROADCAST, "", WM_GROUP_BROADCAST_FAILED},
                          Case{DIRECT_STATIONS_BROADCAST, "105", WM_DEVICE_BROADCAST_FAILED},
                          Case{DIRECT_STATIONS_BROADCAST, "101') or ('1'='1", WM_DEVICE_BROADCAST_FAILED},
                          Case{DIRECT_GROUPS_BROADCAST, "01' or '1'='1", WM_GROUP_BROADCAST_FAILED}}) {
        SCOPED_TRACE(c.targets);
        SetupFixture f;

        f.StartDirect(c.kind, c.targets);

        EXPECT_EQ(f.h.console.PostedMessages(), std::vector<int>{c.message});
        EXPECT_TRUE(f.h.session->IsIdle());
        EXPECT_TRUE(f.h.reports.Errors().empty());
    }
}

TEST(BroadcastSetup, ABrokenDatabaseFailsTheConsoleBroadcastWithAReport)
{
    SetupFixture f;
    f.h.console.GetConfigDatabase().Execute("DROP TABLE DeviceLists");

    f.StartDirect(DIRECT_STATIONS_BROADCAST, "101");

    EXPECT_EQ(f.h.console.PostedMessages(), std::vector<int>{WM_DEVICE_BROADCAST_FAILED});
    ASSERT_EQ(f.h.reports.Errors().size(), 1u);
    EXPECT_NE(f.h.reports.Errors()[0].find("get data error: "), std::string::npos);
    EXPECT_TRUE(f.h.session->IsIdle());
}

TEST(BroadcastSetup, TheEarthquakeAlarmHoldsOffOtherSchedules)
{
    for (int planKind : {3, 5}) {
        SCOPED_TRACE(planKind);
        SetupFixture f;
        EARTHQUAKE_WARNING earthquake;
        earthquake.InProgress = true;
        f.h.console.SetEarthquake(earthquake);
        CallSessionCustomerInfo& info = Probe::CustomerInfo(*f.h.session);
        info.BroadcastKind = PLAN_STATIONS_BROADCAST;
        info.PlanKind = planKind;
        info.PlanTargetID = "104";
        info.Volume = 25;
        Probe::SetFlow(*f.h.session, FLOW_PLAN_INVITING);

        f.h.Handle(START_BROADCAST_EVENT);

        const bool refused = planKind != 5;
        EXPECT_EQ(f.h.reports.HasMessage("Cancel Plan Broadcast. On Earthquake Warning."), refused);
        EXPECT_EQ(f.h.session->GetLegState(0), refused ? IDLE : CALL_OUT);
        EXPECT_EQ(f.h.session->GetCustomerInfo().PlanStationNames, refused ? "" : "Yard");
        EXPECT_TRUE(f.h.console.GetEarthquakeInProgress());
    }
}

TEST(BroadcastSetup, AScheduleToStationsOffLineResetsQuietlyAndEndsTheAlarm)
{
    SetupFixture f;
    EARTHQUAKE_WARNING earthquake;
    earthquake.InProgress = true;
    f.h.console.SetEarthquake(earthquake);
    CallSessionCustomerInfo& info = Probe::CustomerInfo(*f.h.session);
    info.BroadcastKind = PLAN_GROUPS_BROADCAST;
    info.PlanKind = 5;
    info.PlanTargetID = "99";
    Probe::SetFlow(*f.h.session, FLOW_PLAN_INVITING);

    f.h.Handle(START_BROADCAST_EVENT);

    EXPECT_TRUE(f.h.session->IsIdle());
    EXPECT_TRUE(f.h.reports.Errors().empty());
    EXPECT_FALSE(f.h.console.GetEarthquakeInProgress());
    EXPECT_TRUE(f.h.console.PostedMessages().empty());
}

// sox may take seconds: every other user of the database goes on meanwhile.
TEST(BroadcastSetup, NoDatabaseLockIsHeldWhileSoundFilesAreConverted)
{
    SetupFixture f;
    const std::string marker = f.h.folder.File("sox-running");
    const std::string program = f.h.folder.File("slow-sox");
    {
        std::ofstream script(program);
        script << "#!/bin/sh\ntouch '" << marker << "'\nsleep 1\nexec sox \"$@\"\n";
    }
    ::chmod(program.c_str(), 0700);
    const std::string prompt = f.h.folder.File("prompt.wav");
    {
        const std::vector<uint8_t> bytes = PcmWave(std::vector<int16_t>(800, 100));
        std::ofstream(prompt, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()),
                                                      static_cast<std::streamsize>(bytes.size()));
    }
    CallSession::Wiring wiring = f.h.MakeWiring(1);
    wiring.SoxProgram = program;
    CallSession session(std::move(wiring));
    Probe::CustomerInfo(session).BroadcastKind = DIRECT_STATIONS_BROADCAST;
    Probe::SetFlow(session, FLOW_DIRECT_INVITING);
    CallSessionEventData start;
    start.SetEventType(START_BROADCAST_EVENT);
    start.SetKey("104");
    start.SetRemoteIP(prompt);
    start.SetRemotePort(10);

    std::thread setUp([&] { session.HandleEvent(start); });
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (!std::filesystem::exists(marker) && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    ASSERT_TRUE(std::filesystem::exists(marker)) << "sox was never started";
    std::recursive_mutex& lock = f.h.console.GetConfigDatabase().DatabaseLock();
    const bool free = lock.try_lock();
    if (free)
        lock.unlock();
    setUp.join();

    EXPECT_TRUE(free);
    EXPECT_EQ(session.GetLegState(0), CALL_OUT);
    EXPECT_TRUE(std::filesystem::is_regular_file(session.GetCustomerInfo().DirectPromptWave));
}
