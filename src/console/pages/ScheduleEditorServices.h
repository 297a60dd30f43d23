#pragma once

#include <chrono>
#include <string>
#include <vector>

namespace zelmora {

class ConfigDatabase;

// A schedule broadcast that a call session carries, as a snapshot of the
// session's shown fields.
struct RunningPlan {
    int Seat = 0;
    int PlanKind = -1;
    int PlanLogID = -1;
    int BroadcastKind = 0; // PLAN_GROUPS_BROADCAST or PLAN_STATIONS_BROADCAST while it plays
};

// What the schedule pages use of the console besides their tables: the
// system log, the clock, the capture devices and the running sessions.
// ConsoleScheduleServices is the console's; tests use a fake.
class ScheduleEditorServices {
public:
    virtual ~ScheduleEditorServices() = default;

    virtual ConfigDatabase& Database() = 0;
    virtual void WriteSystemLog(const std::string& text) = 0;
    virtual std::chrono::system_clock::time_point Now() const = 0;
    // The names of the capture devices, as the sessions enumerate them and
    // match a schedule's MicrophoneSource against them.
    virtual std::vector<std::string> CaptureDevices() = 0;
    // Every session in use that carries a schedule broadcast now.
    virtual std::vector<RunningPlan> RunningPlans() = 0;
    // Queues CALL_DISCONNECT_EVENT on the session of the seat.
    virtual void DisconnectSession(int seat) = 0;
};

} // namespace zelmora
