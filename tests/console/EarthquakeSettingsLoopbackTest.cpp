// The alarm page's Save on a whole console engine on 127.0.0.1 with SIPp
// stations: the saved group hears the alarm when a warning file arrives,
// and the warnings already in a newly saved folder alarm nobody.

#include "GroupStations.h"

#include "config/SettingsRecords.h"
#include "schedule/GetPlanThread.h"
#include "support/SoxWave.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <memory>
#include <thread>

using namespace zelmora;
using namespace zelmora::test;

namespace {

class AlarmSettingsLoopback : public GroupStations {
public:
    AlarmSettingsLoopback() : GroupStations(2)
    {
        // Wired as stage two wires it: the poller shares the console's seen names.
        GetPlanThread::Wiring wiring;
        wiring.Console = &engine.core;
        wiring.MiscInfo = &engine.core.GetMiscInfo();
        wiring.AlarmFiles = &engine.core.GetAlarmFiles();
        poller = std::make_unique<GetPlanThread>(wiring);
        poller->Start();
        std::filesystem::create_directory(alarms);
    }
    ~AlarmSettingsLoopback() { poller->Stop(); }

    // What the alarm page saves: the group on, all day, every day.
    bool SaveAlarmFor(const std::string& groupID)
    {
        EARTHQUAKE_WARNING settings;
        settings.Path = alarms;
        const std::string tone = engine.folder.File("alarm.wav");
        MakeSoxWave(tone, {"synth", "1", "sine", "440"}, engine.folder.File("alarm.sox.log"));
        settings.AlarmFile = tone;
        settings.GroupID = groupID;
        settings.Active = true;
        settings.Day.fill(true);
        settings.OnTime = "00:00:00";
        settings.OffTime = "23:59:59";
        return engine.core.SaveEarthquakeSettings(settings);
    }
    void Drop(const std::string& name) { std::ofstream(alarms + "/" + name).close(); }
    bool AnyStationReceived(const std::string& method)
    {
        for (const Station& station : stations)
            if (station.Received(method) > 0)
                return true;
        return false;
    }

    const std::string alarms = engine.folder.File("alarms");
    std::unique_ptr<GetPlanThread> poller;
};

TEST(AlarmSettingsLoopback, ANewWarningAfterSavingAlarmsTheSavedGroup)
{
    AlarmSettingsLoopback f;
    ASSERT_TRUE(f.SaveAlarmFor(GroupStations::kGroupID));
    f.Drop("warning-0001.xml");

    EXPECT_TRUE(WaitFor(
        [&] {
            for (const Station& station : f.stations)
                if (station.Received("INVITE") < 1)
                    return false;
            return true;
        },
        std::chrono::seconds(20)))
        << "the saved group was not alarmed";
    f.ExpectEveryStationDone();
    EXPECT_TRUE(WaitFor([&] { return f.engine.EverySessionIdle(); })) << "a session stayed busy";
}

TEST(AlarmSettingsLoopback, WarningsAlreadyInANewlySavedFolderAlarmNobody)
{
    AlarmSettingsLoopback f;
    f.Drop("old-0001.xml");
    f.Drop("OLD-0002.XML");
    ASSERT_TRUE(f.SaveAlarmFor(GroupStations::kGroupID));

    // Many poller ticks go by.
    std::this_thread::sleep_for(std::chrono::milliseconds(1500));
    EXPECT_FALSE(f.AnyStationReceived("MESSAGE"));
    EXPECT_FALSE(f.AnyStationReceived("INVITE"));

    // The alarm itself works: the next warning is heard, once.
    f.Drop("warning-0003.xml");
    f.ExpectEveryStationDone();
    for (const Station& station : f.stations)
        EXPECT_EQ(station.Received("INVITE"), 1) << station.number;
}

} // namespace
