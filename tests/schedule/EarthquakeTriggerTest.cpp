#include "PollerHarness.h"

#include "config/IniFile.h"
#include "config/SettingsFile.h"
#include "schedule/EarthquakeAlarmFiles.h"
#include "session/BroadcastKind.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <numeric>

namespace zelmora::test {
namespace {

using std::chrono::seconds;

class EarthquakeTriggerTest : public ::testing::Test {
protected:
    EarthquakeTriggerTest()
    {
        std::filesystem::create_directory(alarmFolder);
        earthquake.Path = alarmFolder;
        earthquake.AlarmFile = "/sounds/alarm.wav";
        earthquake.GroupID = "03";
        earthquake.Active = true;
        earthquake.Day.fill(true);
        earthquake.OnTime = "00:00:00";
        earthquake.OffTime = "23:59:59";
        harness.console.SetEarthquake(earthquake);
        harness.console.SetIdlePlanSeat(1);
    }

    void Drop(const std::string& name) { std::ofstream(alarmFolder + "/" + name) << "<alert/>"; }
    void Tick(int second = 0) { harness.TickAt(kMonday8 + seconds(second)); }
    int Alarms() { return static_cast<int>(harness.console.PlanReservations().size()); }
    bool InProgress() { return harness.console.GetEarthquakeInProgress(); }
    // The session's alarm has ended.
    void AlarmEnds() { harness.console.SetEarthquakeInProgress(false); }

    PollerHarness harness;
    const std::string alarmFolder = harness.folder.File("alarms");
    EARTHQUAKE_WARNING earthquake;
};

TEST_F(EarthquakeTriggerTest, NewFileCutsOffEveryBroadcastPausesAndStartsTheAlarmToTheGroup)
{
    harness.console.SetLanguage(1);
    Tick();
    Drop("W123.xml");
    Tick(1);

    EXPECT_EQ(harness.console.CutOffCount(), 1);
    EXPECT_EQ(harness.sleeps, std::vector<int>{500});
    EXPECT_EQ(harness.console.PlanReservations(), std::vector<std::string>{"03"});
    EXPECT_TRUE(InProgress());
    EXPECT_EQ(harness.Queued(1), 1);
    const CallSessionCustomerInfo alarm = harness.Info(1);
    EXPECT_EQ(alarm.PlanLogID, 999999);
    EXPECT_EQ(alarm.BroadcastKind, PLAN_GROUPS_BROADCAST);
    EXPECT_EQ(alarm.PlanTargetID, "03");
    EXPECT_EQ(alarm.PlanDateTime, "2026/12/14 08:00:01");
    EXPECT_EQ(alarm.PlanKind, 5);
    EXPECT_EQ(alarm.PlanTypeText, "地震警報");
    EXPECT_EQ(alarm.PlaySource, 0);
    EXPECT_EQ(alarm.DelayPlayTime, 0);
    EXPECT_EQ(alarm.RepeatTime, 0);
    EXPECT_EQ(alarm.PlanPromptMusic, "");
    EXPECT_EQ(alarm.PlanMusic, "/sounds/alarm.wav");
    EXPECT_EQ(alarm.PlanMusic2, "");
    EXPECT_EQ(alarm.PlanEndMusic, "");
    EXPECT_EQ(alarm.PlayMicrophoneTime, 0);
    EXPECT_EQ(alarm.Volume, -1);
    EXPECT_TRUE(harness.console.GetSettingsFile().ReadEarthquakeFileSeen("W123.xml"));
}

TEST_F(EarthquakeTriggerTest, ThreeNewFilesInOneTickStartOneAlarmAndNoneStartsWhileItRuns)
{
    Drop("a.xml");
    Drop("b.XML");
    Drop("c.xml");
    Tick();
    EXPECT_EQ(Alarms(), 1);
    Drop("d.xml");
    Tick(1);
    EXPECT_EQ(Alarms(), 1);
    EXPECT_EQ(harness.console.CutOffCount(), 1);
    // Names that arrived during the alarm never start one later.
    AlarmEnds();
    Tick(2);
    EXPECT_EQ(Alarms(), 1);
    for (const char* name : {"a.xml", "b.XML", "c.xml", "d.xml"})
        EXPECT_TRUE(harness.console.GetSettingsFile().ReadEarthquakeFileSeen(name)) << name;
}

TEST_F(EarthquakeTriggerTest, OnlyNewXmlFilesOfTheFolderItselfCount)
{
    harness.console.GetSettingsFile().WriteEarthquakeFileSeen("old.xml");
    Drop("old.xml");
    Drop("notes.txt");
    Drop(".hidden.xml");
    std::filesystem::create_directory(alarmFolder + "/sub.xml");
    std::ofstream(alarmFolder + "/sub.xml/inner.xml") << "x";
    Tick();
    EXPECT_EQ(Alarms(), 0);
    EXPECT_EQ(EarthquakeAlarmFiles::ListAlarmFiles(alarmFolder), std::vector<std::string>{"old.xml"});
}

TEST_F(EarthquakeTriggerTest, NameSeenWhileTheAlarmCannotStartIsRecordedAndNeverStartsOneLater)
{
    struct Case {
        const char* name;
        std::function<void(EARTHQUAKE_WARNING&)> change;
    };
    const Case cases[] = {
        {"switched off", [](EARTHQUAKE_WARNING& e) { e.Active = false; }},
        {"no group", [](EARTHQUAKE_WARNING& e) { e.GroupID = ""; }},
        {"no sound", [](EARTHQUAKE_WARNING& e) { e.AlarmFile = ""; }},
        {"inactive day", [](EARTHQUAKE_WARNING& e) { e.Day[1] = false; }},
        {"outside the window", [](EARTHQUAKE_WARNING& e) { e.OnTime = "09:00:00"; }},
    };
    int tick = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EARTHQUAKE_WARNING changed = earthquake;
        c.change(changed);
        harness.console.SetEarthquake(changed);
        const std::string file = std::string(c.name) + ".xml";
        Drop(file);
        Tick(tick++);
        EXPECT_TRUE(harness.console.GetSettingsFile().ReadEarthquakeFileSeen(file));
        harness.console.SetEarthquake(earthquake);
        Tick(tick++);
        EXPECT_EQ(Alarms(), 0);
        EXPECT_EQ(harness.console.CutOffCount(), 0);
    }
}

TEST_F(EarthquakeTriggerTest, FolderCreatedWhileRunningCountsItsNamesAsNew)
{
    std::filesystem::remove(alarmFolder);
    Tick();
    std::filesystem::create_directory(alarmFolder);
    Drop("first.xml");
    Tick(1);
    EXPECT_EQ(Alarms(), 1);
}

// The cut-off's hang-ups may take longer than the pause (a loaded machine, a
// station that no longer answers): the alarm takes the first session freed.
TEST_F(EarthquakeTriggerTest, SessionFreedAfterThePauseStillTakesTheAlarm)
{
    harness.console.SetIdlePlanSeats({-1, -1, -1});
    Drop("a.xml");
    Tick();
    EXPECT_EQ(harness.sleeps, (std::vector<int>{500, 100, 100, 100}));
    EXPECT_EQ(Alarms(), 4);
    EXPECT_TRUE(InProgress());
    EXPECT_EQ(harness.Queued(1), 1);
    EXPECT_EQ(harness.Info(1).PlanLogID, 999999);
    EXPECT_EQ(harness.errors.Count("No seat for call setup"), 0);
}

TEST_F(EarthquakeTriggerTest, NoIdleSessionAfterTheCutOffIsReportedAndClearsTheAlarm)
{
    harness.console.SetIdlePlanSeat(-1);
    Drop("a.xml");
    Tick();
    EXPECT_EQ(harness.console.CutOffCount(), 1);
    // The pause, then ten seconds of asking again.
    EXPECT_EQ(harness.sleeps.size(), 101u);
    EXPECT_EQ(std::accumulate(harness.sleeps.begin(), harness.sleeps.end(), 0), 10500);
    EXPECT_FALSE(InProgress());
    EXPECT_EQ(harness.errors.Count("fn:GetPlanThread::GetEarthquakeData LN:410 No seat for call setup"), 1);
    Tick(1);
    EXPECT_EQ(harness.console.CutOffCount(), 1);
}

TEST_F(EarthquakeTriggerTest, NameTheSettingsFileCannotStoreStartsOneAlarmOnly)
{
    // "history.ini" cannot be written: a folder holds its name.
    std::filesystem::create_directory(harness.console.GetSettingsFile().FilePath());
    Drop("a.xml");
    Tick();
    EXPECT_EQ(Alarms(), 1);
    EXPECT_EQ(harness.errors.Count("fn:GetPlanThread::GetEarthquakeData LN:420 The alarm file could not be recorded "
                                   "as seen: a.xml"),
              1);
    AlarmEnds();
    for (int second = 1; second < 5; ++second)
        Tick(second);
    EXPECT_EQ(Alarms(), 1);
    EXPECT_EQ(harness.errors.Count("could not be recorded"), 1);
}

// [EARTHQUAKE_LIST] holds the names of the folder's files only: names of
// files gone are dropped whenever the folder is read whole, the rest of the
// file stays, and a folder that cannot be read forgets nothing (its old
// files would otherwise start an alarm when it comes back).
TEST_F(EarthquakeTriggerTest, NamesOfFilesGoneFromTheFolderAreDroppedFromTheList)
{
    const std::string ini = harness.console.GetSettingsFile().FilePath();
    std::ofstream(ini) << "[EARTHQUAKE_LIST]\nold-1.xml=1\nold-2.xml=1\nkept.xml=1\n\n[SNTP]\nActive=0\n";
    Drop("kept.xml");
    Drop("new.xml");
    EarthquakeAlarmFiles files(harness.console.GetSettingsFile());
    const auto listed = [&] {
        std::vector<std::string> names;
        for (const auto& [key, value] : IniFile(ini).ReadSection("EARTHQUAKE_LIST"))
            names.push_back(key + "=" + value);
        return names;
    };
    EXPECT_EQ(files.RecordNewFiles(alarmFolder).NewNames, std::vector<std::string>{"new.xml"});
    EXPECT_EQ(listed(), (std::vector<std::string>{"kept.xml=1", "new.xml=1"}));
    EXPECT_FALSE(IniFile(ini).ReadBool("SNTP", "Active", true));

    std::filesystem::remove(alarmFolder + "/kept.xml");
    EXPECT_TRUE(files.RecordNewFiles(alarmFolder).NewNames.empty());
    EXPECT_EQ(listed(), std::vector<std::string>{"new.xml=1"});

    std::filesystem::rename(alarmFolder, alarmFolder + "-away");
    EXPECT_TRUE(files.RecordNewFiles(alarmFolder).NewNames.empty());
    EXPECT_EQ(listed(), std::vector<std::string>{"new.xml=1"});
    std::filesystem::rename(alarmFolder + "-away", alarmFolder);
    EXPECT_TRUE(files.RecordNewFiles(alarmFolder).NewNames.empty());
    // A name whose file was gone is new when a file of that name comes again.
    Drop("kept.xml");
    EXPECT_EQ(files.RecordNewFiles(alarmFolder).NewNames, std::vector<std::string>{"kept.xml"});
    EXPECT_EQ(IniFile(ini).ReadSection("SNTP").size(), 1u);
}

} // namespace
} // namespace zelmora::test
