// The schedule poller of a whole console engine on 127.0.0.1, wired as
// start-up stage two wires it, with SIPp stations and sound files made by
// sox: schedule rows reach the stations and leave their log rows, and a new
// alarm file in the watched folder cuts running schedules off for the
// earthquake alarm.

#include "GroupStations.h"

#include "config/SettingsRecords.h"
#include "media/G711Codec.h"
#include "platform/DateTimeText.h"
#include "support/SoxWave.h"
#include "runtime/ReportCapture.h"
#include "schedule/GetPlanThread.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <set>
#include <string>
#include <thread>
#include <vector>

using namespace zelmora;
using namespace zelmora::test;

namespace {

// Long enough that only the cut-off can end it within the test.
constexpr int kLessonSeconds = 120;

// A schedule reaches its stations within a second of falling due. A
// sanitizer build runs the engine several times slower: there the bound only
// keeps a failing run short.
#if defined(__SANITIZE_THREAD__) || defined(__SANITIZE_ADDRESS__)
constexpr std::chrono::seconds kWithinASecond{10};
#else
constexpr std::chrono::seconds kWithinASecond{1};
#endif

// The packets a station received that carry sound rather than silence.
size_t SoundingPackets(const RtpReceiver& receiver)
{
    G711Codec codec;
    codec.Law = G711_ALAW;
    size_t sounding = 0;
    for (const RtpReceiver::Packet& packet : receiver.Packets()) {
        if (packet.bytes.size() != 172)
            continue;
        int16_t samples[160];
        int length = sizeof samples;
        if (codec.Decode(packet.bytes.data() + 12, 160, samples, length) != 0)
            continue;
        const auto loudest = std::max_element(samples, samples + 160, [](int16_t a, int16_t b) {
            return std::abs(a) < std::abs(b);
        });
        sounding += std::abs(*loudest) > 4000 ? 1 : 0;
    }
    return sounding;
}

// How many RTP streams (by SSRC) reached a station.
size_t Streams(const RtpReceiver& receiver)
{
    std::set<std::vector<uint8_t>> ssrcs;
    for (const RtpReceiver::Packet& packet : receiver.Packets()) {
        if (packet.bytes.size() >= 12)
            ssrcs.insert(std::vector<uint8_t>(packet.bytes.begin() + 8, packet.bytes.begin() + 12));
    }
    return ssrcs.size();
}

class ScheduleLoopback : public GroupStations {
public:
    explicit ScheduleLoopback(int callsEach) : GroupStations(callsEach)
    {
        engine.errorInfo.SetSendToDebugOutput(true);
        GetPlanThread::Wiring wiring;
        wiring.Console = &engine.core;
        wiring.ErrorReporter = &engine.errorReporter;
        wiring.MiscInfo = &engine.core.GetMiscInfo();
        poller = std::make_unique<GetPlanThread>(wiring);
        poller->Start();
    }

    // Wave files in the test's folder, made by sox: a tone, or silence.
    std::string MakeTone(const std::string& name, int seconds)
    {
        return MakeWave(name, {"synth", std::to_string(seconds), "sine", "440"});
    }
    std::string MakeSilence(const std::string& name, int seconds)
    {
        return MakeWave(name, {"trim", "0", std::to_string(seconds)});
    }

    // A run-now row to the group, as the run-now page inserts it; its LogID.
    int InsertRunNow(const std::string& music)
    {
        DatabaseConnection connection = engine.core.GetConfigDatabase().Open();
        connection.Execute("INSERT INTO PlanNow (PlanName,TargetType,TargetID,PromptMusic,PlanMusic,EndMusic,"
                           "NoteText,Volume,DefaultVolume,DelayPlayTime,RepeatTime,PlaySource,MicrophoneSource,"
                           "PlayMicrophoneTime,PlanMusic2,PlanMusic3) VALUES('Bell',0,?,'',?,'','',35,'true',0,0,0,"
                           "'',30,'','')",
                           {kGroupID, music});
        return connection.Query("select last_insert_rowid()").front().Integer(0);
    }

    // A specific-date row to the group, as its page inserts it; its LogID.
    int InsertSpecificDate(const std::string& planDateTime, const std::string& music)
    {
        DatabaseConnection connection = engine.core.GetConfigDatabase().Open();
        connection.Execute("INSERT INTO PlanOne (PlanName,PlanDateTime,TargetType,TargetID,UseState,PromptMusic,"
                           "PlanMusic,EndMusic,NoteText,Volume,DefaultVolume,DelayPlayTime,RepeatTime,PlaySource,"
                           "MicrophoneSource,PlayMicrophoneTime,PlanMusic2,PlanMusic3) VALUES('Bell',?,0,?,'true','',"
                           "?,'','',35,'true',0,0,0,'',30,'','')",
                           {planDateTime, kGroupID, music});
        return connection.Query("select last_insert_rowid()").front().Integer(0);
    }

    // The earthquake alarm on for the group all day, every day, with an
    // alarm sound of the given length; the watched folder, empty.
    std::string SwitchAlarmOn(int alarmSeconds = 1)
    {
        EARTHQUAKE_WARNING earthquake;
        earthquake.Path = engine.folder.File("alarms");
        std::filesystem::create_directory(earthquake.Path);
        earthquake.FolderPresent = true;
        earthquake.AlarmFile = MakeTone("alarm.wav", alarmSeconds);
        earthquake.GroupID = kGroupID;
        earthquake.Active = true;
        earthquake.Day.fill(true);
        earthquake.OnTime = "00:00:00";
        earthquake.OffTime = "23:59:59";
        engine.core.SetEarthquake(earthquake);
        return earthquake.Path;
    }

    // Every station receives the sound of `schedules` sessions: the
    // schedules have loaded their files and play.
    bool SchedulesPlay(int schedules)
    {
        if (SessionsPlaying() != schedules)
            return false;
        for (const Station& station : stations) {
            if (Streams(*station.rtp) < static_cast<size_t>(schedules))
                return false;
        }
        return true;
    }

    // How many sessions have every station leg connected.
    int SessionsPlaying()
    {
        int playing = 0;
        for (int seat = 0; seat < ConsoleEngine::kSessions; ++seat) {
            bool connected = true;
            for (int leg = 0; leg < ConsoleEngine::kStationLegs; ++leg)
                connected = connected && engine.Session(seat).GetLegState(leg) == CONNECTED;
            playing += connected ? 1 : 0;
        }
        return playing;
    }

    // Waits at most `limit` until every station has received `count` requests of the method.
    bool EveryStationReceived(const std::string& method, int count, std::chrono::milliseconds limit)
    {
        return WaitFor(
            [&] {
                return std::all_of(stations.begin(), stations.end(),
                                   [&](const Station& station) { return station.Received(method) >= count; });
            },
            limit);
    }

    // Waits for every station's first INVITE and checks when SIPp stamped it:
    // at or after `from`, and within kWithinASecond of it. The stamp, not when
    // the test looks: a loaded machine may look late.
    void ExpectEveryStationInvitedWithinASecondOf(std::chrono::system_clock::time_point from, const char* what)
    {
        ASSERT_TRUE(EveryStationReceived("INVITE", 1, std::chrono::seconds(30))) << what << ": no INVITE";
        for (const Station& station : stations) {
            const auto reached = station.ReceivedAt("INVITE").front();
            EXPECT_GE(reached, from) << station.number << ": " << what << " came early";
            EXPECT_LT(reached, from + kWithinASecond) << station.number << ": " << what << " came late";
        }
    }

    DatabaseRows LogRows()
    {
        return engine.core.GetConfigDatabase().Query(
            "SELECT BroadcastDateTime,BroadcastType,BroadcastTarget,FailureTarget FROM BroadcastLog ORDER BY LogID");
    }

    std::string MakeWave(const std::string& name, const std::vector<std::string>& effects)
    {
        const std::string path = engine.folder.File(name);
        MakeSoxWave(path, effects, engine.folder.File(name + ".sox.log"));
        return path;
    }

    // Every error report so far ("... fn:<method> LN:<line> <message>"),
    // one a line; the debug channel also carries the SIP trace.
    std::string Reported()
    {
        std::string lines;
        for (const std::string& line : reports.Debug()) {
            if (line.find(" fn:") != std::string::npos)
                lines += line + "\n";
        }
        return lines;
    }

    ReportCapture reports;
    std::unique_ptr<GetPlanThread> poller;
};

} // namespace

TEST(ScheduleLoopback, ARunNowRowReachesTheStationsWithinASecondAndLeavesItsLogRow)
{
    ScheduleLoopback f(2);
    const std::string bell = f.MakeTone("bell.wav", 1);

    const auto inserted = std::chrono::system_clock::now();
    const int logID = f.InsertRunNow(bell);
    f.ExpectEveryStationInvitedWithinASecondOf(inserted, "the run-now row's INVITE");

    f.ExpectEveryStationDone();
    ASSERT_TRUE(WaitFor([&] { return f.engine.EverySessionIdle(); })) << "a session stayed busy";
    for (const Station& station : f.stations)
        EXPECT_EQ(1, station.Received("INVITE")) << station.number;

    const DatabaseRows marked =
        f.engine.core.GetConfigDatabase().Query("SELECT RunDateTime FROM PlanNow WHERE LogID=?", {logID});
    ASSERT_EQ(1u, marked.size());
    const std::string runDateTime = marked[0].Text(0);
    EXPECT_EQ(19u, runDateTime.size()) << runDateTime;

    const DatabaseRows rows = f.LogRows();
    ASSERT_EQ(1u, rows.size());
    EXPECT_EQ(runDateTime, rows[0].Text(0));
    EXPECT_EQ("Immediately Schedule", rows[0].Text(1));
    EXPECT_EQ(GroupStations::kGroupName, rows[0].Text(2));
    EXPECT_EQ("", rows[0].Text(3));
    EXPECT_EQ("", f.Reported());
}

// A schedule whose music file is gone since it was saved, or is no sound
// file at all, calls nobody: its log row names every station as failed and
// says which file and why, and so do the reports.
TEST(ScheduleLoopback, ARunNowRowWhoseMusicCannotBeReadCallsNoStationAndItsLogRowSaysWhy)
{
    ScheduleLoopback f(2);
    const std::string notSound = f.engine.folder.File("notes.wav");
    std::ofstream(notSound) << "not a wave file";
    const struct {
        std::string music;
        std::string why;
    } cases[] = {{f.engine.folder.File("gone.wav"), "no such file"}, {notSound, "not a sound file"}};
    for (size_t index = 0; index < std::size(cases); ++index) {
        SCOPED_TRACE(cases[index].music);
        f.InsertRunNow(cases[index].music);
        ASSERT_TRUE(WaitFor([&] { return f.LogRows().size() == index + 1; }, std::chrono::seconds(10)));
        ASSERT_TRUE(WaitFor([&] { return f.engine.EverySessionIdle(); })) << "a session stayed busy";

        const DatabaseRows rows = f.LogRows();
        EXPECT_EQ("Immediately Schedule", rows[index].Text(1));
        EXPECT_EQ(GroupStations::kGroupName, rows[index].Text(2));
        const std::string failed = rows[index].Text(3);
        for (const char* name : {"Station 701", "Station 702", "Station 703"})
            EXPECT_NE(std::string::npos, failed.find(name)) << failed;
        EXPECT_NE(std::string::npos,
                  failed.find("; Sound file not played: " + cases[index].music + ": " + cases[index].why))
            << failed;
        EXPECT_NE(std::string::npos, f.Reported().find("Sound file not played: " + cases[index].music));
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(300)); // a late request would show
    for (const Station& station : f.stations) {
        EXPECT_EQ(0, station.Received("MESSAGE")) << station.number;
        EXPECT_EQ(0, station.Received("INVITE")) << station.number;
    }
    const std::string temp = f.engine.folder.File("temp");
    EXPECT_TRUE(!std::filesystem::exists(temp) || std::filesystem::is_empty(temp)) << "converted copies were left";
}

// A member whose registration has run out hears nothing: the log row names
// it among the failed stations, marked as not registered.
TEST(ScheduleLoopback, AMemberThatIsNotRegisteredIsNamedAmongTheFailedStations)
{
    ScheduleLoopback f(2);
    ConfigDatabase& db = f.engine.core.GetConfigDatabase();
    db.Execute("INSERT INTO DeviceLists (CustomerNO,UserInfo,HostInfo,HostPort,RecvAddr,RecvPort,LocalIP,LocalPort,"
               "Volume,UserName,UseState,ETime) VALUES ('704','704','127.0.0.1','5999','','','127.0.0.1','0','30',"
               "'Porch','true','2000/01/01 00:00:00')");
    db.Execute("INSERT INTO DeviceGroup (GroupID,CustomerNO,UseState) VALUES (?,'704','true')",
               {GroupStations::kGroupID});

    f.InsertRunNow(f.MakeTone("bell.wav", 1));
    f.ExpectEveryStationDone();
    ASSERT_TRUE(WaitFor([&] { return f.engine.EverySessionIdle() && f.LogRows().size() == 1; }));

    EXPECT_EQ("Porch (not registered)", f.LogRows()[0].Text(3));
}

// The poller's clock is the system's: a row due a few seconds ahead, in the
// local time its page writes, starts in its second.
TEST(ScheduleLoopback, ASpecificDateRowStartsInItsSecondByTheSystemClock)
{
    ScheduleLoopback f(2);
    const std::string bell = f.MakeTone("bell.wav", 1);
    const auto due = std::chrono::ceil<std::chrono::seconds>(std::chrono::system_clock::now()) + std::chrono::seconds(3);
    const std::string planDateTime = FormatDateTime("yyyy/mm/dd hh:nn:ss", due);

    f.InsertSpecificDate(planDateTime, bell);
    f.ExpectEveryStationInvitedWithinASecondOf(due, "the row's INVITE");

    f.ExpectEveryStationDone();
    ASSERT_TRUE(WaitFor([&] { return f.engine.EverySessionIdle(); })) << "a session stayed busy";
    const DatabaseRows rows = f.LogRows();
    ASSERT_EQ(1u, rows.size());
    EXPECT_EQ(planDateTime, rows[0].Text(0));
    EXPECT_EQ("Fixed Date Schedule", rows[0].Text(1));
    EXPECT_EQ("", f.Reported());
}

// Each station: the schedule's MESSAGE and INVITE, the cut-off's BYE, then
// the alarm's MESSAGE and INVITE, ended by a BYE when the alarm has played.
TEST(ScheduleLoopback, ANewAlarmFileCutsTheRunningScheduleOffAndStartsTheAlarm)
{
    ScheduleLoopback f(4);
    const std::string alarms = f.SwitchAlarmOn();
    // Silence, so that the alarm's tone is told apart by its sound.
    f.InsertRunNow(f.MakeSilence("lesson.wav", kLessonSeconds));
    ASSERT_TRUE(WaitFor([&] { return f.SchedulesPlay(1); })) << "the schedule never played";

    std::ofstream(alarms + "/warning-0001.xml").close();

    ASSERT_TRUE(f.EveryStationReceived("BYE", 1, std::chrono::seconds(20))) << "the schedule was not cut off";
    ASSERT_TRUE(f.EveryStationReceived("INVITE", 2, std::chrono::seconds(20))) << "the alarm did not start";
    f.ExpectEveryStationDone();
    ASSERT_TRUE(WaitFor([&] { return f.engine.EverySessionIdle(); })) << "a session stayed busy";
    EXPECT_FALSE(f.engine.core.GetEarthquakeInProgress());
    // The alarm's second of tone: 50 packets.
    for (const Station& station : f.stations)
        EXPECT_GE(SoundingPackets(*station.rtp), 50u) << station.number;

    const DatabaseRows rows = f.LogRows();
    ASSERT_EQ(2u, rows.size());
    EXPECT_EQ("Immediately Schedule", rows[0].Text(1));
    EXPECT_EQ("Earthquake warning", rows[1].Text(1));
    for (size_t row = 0; row < rows.size(); ++row) {
        EXPECT_EQ(GroupStations::kGroupName, rows[row].Text(2)) << row;
        EXPECT_EQ("", rows[row].Text(3)) << row;
    }
    EXPECT_TRUE(f.engine.core.GetSettingsFile().ReadEarthquakeFileSeen("warning-0001.xml"));
    EXPECT_EQ("", f.Reported());
}

// Five schedules hold all five sessions when the warning comes: the cut-off
// frees them in the pause before the alarm, which takes one of them.
TEST(ScheduleLoopback, WithEverySessionBusyTheCutOffFreesOneForTheAlarm)
{
    constexpr int kSchedules = ConsoleEngine::kSessions;
    ScheduleLoopback f(2 * kSchedules + 2);
    const std::string alarms = f.SwitchAlarmOn();
    const std::string lesson = f.MakeTone("lesson.wav", kLessonSeconds);
    for (int schedule = 0; schedule < kSchedules; ++schedule)
        f.InsertRunNow(lesson);
    ASSERT_TRUE(WaitFor([&] { return f.SchedulesPlay(kSchedules); })) << "the schedules never played";

    std::ofstream(alarms + "/warning-0001.xml").close();

    ASSERT_TRUE(f.EveryStationReceived("INVITE", kSchedules + 1, std::chrono::seconds(20)))
        << "the alarm did not start\n" << f.Reported();
    f.ExpectEveryStationDone();
    ASSERT_TRUE(WaitFor([&] { return f.engine.EverySessionIdle(); })) << "a session stayed busy";
    for (const Station& station : f.stations)
        EXPECT_EQ(kSchedules, station.Received("BYE") - 1) << station.number; // and the alarm's own
    // The schedules' rows, written at the cut-off, and the alarm's at its
    // end; a session's thread may come to its cut-off late on a loaded machine.
    std::multiset<std::string> types;
    for (const DatabaseRow& row : f.LogRows())
        types.insert(row.Text(1));
    EXPECT_EQ(static_cast<size_t>(kSchedules), types.count("Immediately Schedule"));
    EXPECT_EQ(1u, types.count("Earthquake warning"));
    EXPECT_EQ(static_cast<size_t>(kSchedules + 1), types.size());
    EXPECT_EQ("", f.Reported());
}

// While the alarm runs, a schedule that falls due is marked run and refused
// by the session it was given: only the alarm reaches the stations, and
// every session is free again afterwards.
TEST(ScheduleLoopback, AScheduleDueWhileTheAlarmRunsIsRefused)
{
    ScheduleLoopback f(2);
    const std::string alarms = f.SwitchAlarmOn(4);
    const std::string bell = f.MakeTone("bell.wav", 1);
    std::ofstream(alarms + "/warning-0001.xml").close();
    ASSERT_TRUE(WaitFor([&] { return f.SessionsPlaying() == 1; })) << "the alarm did not start";
    ASSERT_TRUE(f.engine.core.GetEarthquakeInProgress());

    const int logID = f.InsertRunNow(bell);
    ASSERT_TRUE(WaitFor([&] {
        const DatabaseRows rows =
            f.engine.core.GetConfigDatabase().Query("SELECT RunDateTime FROM PlanNow WHERE LogID=?", {logID});
        return !rows.empty() && !rows[0].IsNull(0);
    })) << "the row was never taken";

    f.ExpectEveryStationDone();
    ASSERT_TRUE(WaitFor([&] { return f.engine.EverySessionIdle(); })) << "a session stayed busy";
    for (const Station& station : f.stations)
        EXPECT_EQ(1, station.Received("INVITE")) << station.number;
    EXPECT_FALSE(f.engine.core.GetEarthquakeInProgress());
    const DatabaseRows rows = f.LogRows();
    ASSERT_EQ(1u, rows.size());
    EXPECT_EQ("Earthquake warning", rows[0].Text(1));
    EXPECT_EQ("", f.Reported());
}
