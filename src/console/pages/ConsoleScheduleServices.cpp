/*
 * Gives the schedule editor pages the console core's config database, system log and capture
 * device names, plus the wall clock. RunningPlans scans every seat for a session that carries a
 * plan log ID. DisconnectSession ends a seat's call by dispatching a disconnect event record to
 * its session, and does nothing for a seat without one.
 */
#include "console/pages/ConsoleScheduleServices.h"

#include "console/ConsoleCore.h"
#include "platform/AudioBackend.h"
#include "runtime/CallSessionEventData.h"
#include "runtime/SessionEventCodes.h"
#include "session/CallSession.h"

namespace zelmora {

ConfigDatabase& ConsoleScheduleServices::Database()
{
    return m_core.GetConfigDatabase();
}

void ConsoleScheduleServices::WriteSystemLog(const std::string& text)
{
    m_core.WriteSystemLog(text);
}

std::chrono::system_clock::time_point ConsoleScheduleServices::Now() const
{
    // The system clock follows wall-clock adjustments, matching the calendar times that schedules
    // are set in.
    return std::chrono::system_clock::now();
}

std::vector<std::string> ConsoleScheduleServices::CaptureDevices()
{
    std::vector<std::string> names;
    // Only the device names are kept, in the order the backend lists them.
    for (const AudioDeviceInfo& device : m_core.GetAudioBackend().CaptureDevices())
        names.push_back(device.Name);
    return names;
}

std::vector<RunningPlan> ConsoleScheduleServices::RunningPlans()
{
    std::vector<RunningPlan> running;
    // Seats run from 0 to the session count minus one, and seats without a session are skipped.
    const int count = m_core.GetMiscInfo().GetSessionCount();
    for (int seat = 0; seat < count; ++seat) {
        CallSession* session = m_core.GetCallSession(seat);
        if (session == nullptr)
            continue;
        // A copy taken under the session's lock: the session thread resets these fields when the call ends.
        const CallSession::ShownInfo shown = session->GetShownInfo();
        // A PlanLogID of -1 means the seat runs no plan. Any other seat is reported with its plan
        // kind, log ID and broadcast kind.
        if (shown.CustomerInfo.PlanLogID != -1)
            running.push_back({seat, shown.CustomerInfo.PlanKind, shown.CustomerInfo.PlanLogID,
                               shown.CustomerInfo.BroadcastKind});
    }
    return running;
}

void ConsoleScheduleServices::DisconnectSession(int seat)
{
    CallSession* session = m_core.GetCallSession(seat);
    if (session == nullptr)
        return;
    // The disconnect record carries no key, only the event type.
    auto record = std::make_unique<CallSessionEventData>();
    record->SetEventType(CALL_DISCONNECT_EVENT);
    session->DispatchNewMem(std::move(record));
}

} // namespace zelmora
