#include "SetupFixture.h"
#include "StationAnswer.h"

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

// A station row whose volume or port is no number (a NULL Volume, an empty
// RecvPort) is reported once and left out; the next station takes its leg.
// With no leg left the broadcast ends as failed: the console page hears so,
// a schedule resets and an alarm clears its flag, and the seat is idle.
TEST(BroadcastSetup, AStationRowThatCannotBeReadIsLeftOut)
{
    struct Case {
        const char* name;
        const char* update;
        bool plan;
        std::string targets;
        int volume; // -1: each station's own
        std::string invited;
    };
    const char* const noVolume = "UPDATE DeviceLists SET Volume=NULL WHERE CustomerNO='101'";
    const char* const noNatPort = "UPDATE DeviceLists SET RecvAddr='203.0.113.7',RecvPort='' WHERE CustomerNO='101'";
    const Case cases[] = {
        {"console group, one volume NULL", noVolume, false, "03", -1, "102,103,104"},
        {"console, the only station's volume NULL", noVolume, false, "101", -1, ""},
        {"alarm, the only station's volume NULL", noVolume, true, "101", -1, ""},
        {"console, the only station's NAT port empty", noNatPort, false, "101", 20, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SetupFixture f;
        f.h.console.GetConfigDatabase().Execute(c.update);
        EARTHQUAKE_WARNING earthquake;
        earthquake.InProgress = c.plan;
        f.h.console.SetEarthquake(earthquake);
        if (c.plan) {
            CallSessionCustomerInfo& info = Probe::CustomerInfo(*f.h.session);
            info.BroadcastKind = PLAN_STATIONS_BROADCAST;
            info.PlanKind = 5;
            info.PlanTargetID = c.targets;
            info.Volume = c.volume;
            Probe::SetFlow(*f.h.session, FLOW_PLAN_INVITING);
            Probe::SetLegState(*f.h.session, CALLER_INDEX, CALL_OUT);
            f.h.Handle(START_BROADCAST_EVENT);
        } else {
            f.StartDirect(c.targets.size() == 2 ? DIRECT_GROUPS_BROADCAST : DIRECT_STATIONS_BROADCAST, c.targets,
                          c.volume);
        }

        const auto errors = f.h.reports.Errors();
        ASSERT_EQ(1u, errors.size());
        EXPECT_NE(std::string::npos, errors[0].find("fn:CallSession::SetUpStationLegs ")) << errors[0];
        EXPECT_NE(std::string::npos, errors[0].find("station 101 left out: ")) << errors[0];
        const CallSessionCustomerInfo& info = f.h.session->GetCustomerInfo();
        EXPECT_EQ(c.invited, c.plan ? info.PlanStationAccounts : info.DirectStationAccounts);
        if (!c.invited.empty()) {
            EXPECT_EQ(CALL_OUT, f.h.session->GetLegState(2));
            continue;
        }
        EXPECT_TRUE(f.h.session->IsIdle()) << "flow " << f.h.session->GetFlow();
        EXPECT_EQ("", f.h.session->GetSpeakerConnTimerKey());
        EXPECT_FALSE(f.h.console.GetEarthquakeInProgress());
        EXPECT_EQ(f.h.console.PostedMessages(), c.plan ? std::vector<int>{} : std::vector<int>{WM_DEVICE_BROADCAST_FAILED});
    }
}

// A station that registered with a Request-URI without a port has LocalPort
// 0 recorded; it is invited from the SIP socket's port, never from port 0
// (a station answering to the Via's sent-by would answer to port 0).
TEST(BroadcastSetup, AStationRegisteredWithoutAPortIsInvitedFromTheSipPort)
{
    SetupFixture f;
    f.h.misc.SetLocalPort(5070);
    f.h.console.GetConfigDatabase().Execute("UPDATE DeviceLists SET LocalPort=0 WHERE CustomerNO='101'");

    f.StartDirect(DIRECT_STATIONS_BROADCAST, "101", 20);

    const auto invites = SentStarting(f.h, "INVITE ");
    ASSERT_EQ(1u, invites.size());
    EXPECT_NE(std::string::npos, invites[0].find("\r\nVia: SIP/2.0/UDP 192.0.2.1:5070;")) << invites[0];
    EXPECT_NE(std::string::npos, invites[0].find("\r\nContact: <sip:DirectBroadcast@192.0.2.1:5070>\r\n"))
        << invites[0];
    EXPECT_EQ(std::string::npos, invites[0].find(":0>")) << invites[0];
    EXPECT_EQ(std::string::npos, invites[0].find(":0;")) << invites[0];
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
    DatabaseMutex& lock = f.h.console.GetConfigDatabase().DatabaseLock();
    const bool free = lock.try_lock();
    if (free)
        lock.unlock();
    setUp.join();

    EXPECT_TRUE(free);
    EXPECT_EQ(session.GetLegState(0), CALL_OUT);
    EXPECT_TRUE(std::filesystem::is_regular_file(session.GetCustomerInfo().DirectPromptWave));
}

// A member whose registration has run out is not invited, yet it did not
// hear the broadcast: it is named among the failed stations, marked so.
// When no member is registered, the row that says so is still written.
TEST(BroadcastSetup, AMemberThatIsNotRegisteredIsNamedAmongTheFailedStations)
{
    {
        SetupFixture f;
        f.StartDirect(DIRECT_GROUPS_BROADCAST, "01");
        EXPECT_EQ(f.h.session->GetCustomerInfo().DirectStationNames, "Hall");
        EXPECT_EQ(f.h.session->GetCustomerInfo().DirectFailedStations, "Old (not registered)");
    }
    {
        SetupFixture f;
        CallSessionCustomerInfo& info = Probe::CustomerInfo(*f.h.session);
        info.BroadcastKind = PLAN_GROUPS_BROADCAST;
        info.PlanTargetID = "01";
        Probe::SetFlow(*f.h.session, FLOW_PLAN_INVITING);
        f.h.Handle(START_BROADCAST_EVENT);
        EXPECT_EQ(f.h.session->GetCustomerInfo().PlanFailedStations, "Old (not registered)");
    }
    {
        SetupFixture f;
        f.StartDirect(DIRECT_STATIONS_BROADCAST, "105");
        EXPECT_TRUE(f.h.session->IsIdle());
        const DatabaseRows rows = f.h.console.GetConfigDatabase().Query("SELECT FailureTarget FROM BroadcastLog");
        ASSERT_EQ(rows.size(), 1u);
        EXPECT_EQ(rows[0].Text(0), "Old (not registered)");
    }
}

// A sound file that cannot be used: a schedule of files calls nobody and
// its log row says why; a console or microphone broadcast goes out without
// the prompt, and the reports say which file and why.
TEST(BroadcastSetup, ASoundFileThatCannotBeReadFailsAScheduleButNotALiveBroadcast)
{
    {
        SetupFixture f;
        const std::string gone = f.h.folder.File("gone.wav");
        CallSessionCustomerInfo& info = Probe::CustomerInfo(*f.h.session);
        info.BroadcastKind = PLAN_STATIONS_BROADCAST;
        info.PlanTargetID = "101,104";
        info.PlanMusic = gone;
        Probe::SetFlow(*f.h.session, FLOW_PLAN_INVITING);

        f.h.Handle(START_BROADCAST_EVENT);

        EXPECT_TRUE(f.h.session->IsIdle());
        EXPECT_TRUE(f.h.console.SentDatagrams().empty());
        const DatabaseRows rows = f.h.console.GetConfigDatabase().Query("SELECT FailureTarget FROM BroadcastLog");
        ASSERT_EQ(rows.size(), 1u);
        EXPECT_EQ(rows[0].Text(0), "Hall,Yard; Sound file not played: " + gone + ": no such file");
        EXPECT_EQ(f.h.reports.Count("Sound file not played: " + gone + ": no such file"), 1);
        EXPECT_EQ(f.h.console.Information(),
                  std::vector<std::string>{"Sound file not played: " + gone + ": no such file"});
    }
    {
        SetupFixture f;
        const std::string gone = f.h.folder.File("prompt.wav");
        CallSessionCustomerInfo& info = Probe::CustomerInfo(*f.h.session);
        info.BroadcastKind = DIRECT_STATIONS_BROADCAST;
        Probe::SetFlow(*f.h.session, FLOW_DIRECT_INVITING);
        f.h.Handle(START_BROADCAST_EVENT, "104", gone, -1);

        EXPECT_EQ(f.h.session->GetLegState(0), CALL_OUT);
        EXPECT_EQ(f.h.reports.Count("Sound file not played: " + gone + ": no such file"), 1);
    }
}
