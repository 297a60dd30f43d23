#include "schedule/GetPlanThread.h"

#include "config/ConsoleServices.h"
#include "config/SettingsRecords.h"
#include "schedule/PlanBroadcast.h"

namespace zelmora {

void GetPlanThread::GetEarthquakeData(const PlanTick& tick)
{
    ConsoleServices& console = *m_wiring.Console;
    const EARTHQUAKE_WARNING earthquake = console.GetEarthquake();
    const EarthquakeAlarmFiles::Recorded recorded = m_alarmFiles.RecordNewFiles(earthquake.Path);
    for (const std::string& name : recorded.UnstoredNames) {
        ReportError("GetPlanThread::GetEarthquakeData", EarthquakeListLine,
                    "The alarm file could not be recorded as seen: " + name);
    }
    if (!earthquake.Active || earthquake.GroupID.empty() || earthquake.AlarmFile.empty() ||
        recorded.NewNames.empty() || !IsEarthquakeWarningTime(earthquake, tick) ||
        console.GetEarthquakeInProgress())
        return;

    // Queues the disconnects here; the console has the microphone pages reset on the window thread.
    console.CutOffAllBroadcasts();
    Pause(kCutOffPauseMs);

    console.SetEarthquakeInProgress(true);
    const int seat = ReserveAlarmSession(earthquake.GroupID);
    if (seat < 0 ||
        !StartBroadcast(seat, PlanBroadcast::EarthquakeAlarm(earthquake, tick, console.GetLanguage()))) {
        ReportError("GetPlanThread::GetEarthquakeData", EarthquakeNoSeatLine, "No seat for call setup");
        console.SetEarthquakeInProgress(false);
    }
}

// A session is free again once its stations have answered the cut-off's
// hang-up, which can take longer than the pause: on a loaded machine, or
// with a station that no longer answers, whose leg is given up only after
// its retransmissions. The alarm waits for a session that long instead of
// being lost.
int GetPlanThread::ReserveAlarmSession(const std::string& groupID)
{
    for (int waitedMs = 0;; waitedMs += kAlarmSeatRetryMs) {
        const int seat = m_wiring.Console->FindIdleHandleForPlanBroadcast(groupID);
        if (seat >= 0 || waitedMs >= kAlarmSeatWaitMs || StopRequested())
            return seat;
        Pause(kAlarmSeatRetryMs);
    }
}

bool GetPlanThread::IsEarthquakeWarningTime(const EARTHQUAKE_WARNING& earthquake, const PlanTick& tick)
{
    if (tick.WeekDay < 1 || tick.WeekDay > 7)
        return false;
    // Day holds Sunday first; WeekDay counts from Monday.
    if (!earthquake.Day[static_cast<size_t>(tick.WeekDay % 7)])
        return false;
    const std::string& time = tick.TimeText;
    if (earthquake.OnTime > earthquake.OffTime)
        return (earthquake.OnTime <= time && time <= "23:59:59") || ("00:00:00" <= time && time <= earthquake.OffTime);
    return earthquake.OnTime <= time && time <= earthquake.OffTime;
}

} // namespace zelmora
