#include "console/StatusCounts.h"

#include "session/FlowState.h"

#include <algorithm>

namespace zelmora {

namespace {

bool IsIdle(const SessionStatus& session)
{
    return session.CallerState == IDLE &&
           std::all_of(session.CalledStates.begin(), session.CalledStates.end(),
                       [](CALL_STATE state) { return state == IDLE; });
}

// A microphone, schedule or alarm broadcast has no caller on the line: the
// console's own side stays CALL_OUT for the whole broadcast, so its stations
// alone tell whether it is connected.
bool IsConnected(const SessionStatus& session)
{
    return (session.CallerState == CONNECTED || session.CallerState == CALL_OUT) &&
           std::any_of(session.CalledStates.begin(), session.CalledStates.end(),
                       [](CALL_STATE state) { return state == CONNECTED; });
}

} // namespace

StatusCounts StatusCounts::Count(const StatusSnapshot& snapshot)
{
    StatusCounts counts;
    for (const SessionStatus& session : snapshot.Sessions) {
        if (IsIdle(session))
            ++counts.Idle;
        else if (IsConnected(session))
            ++counts.Connected;
        else
            ++counts.Progress;
        if (session.Flow >= FLOW_IVR_PASSWORD && session.Flow <= FLOW_P2P_END_MUSIC)
            counts.DialInBroadcasting = true;
        if (session.Flow >= FLOW_PLAN_INVITING && session.Flow <= FLOW_PLAN_END_MUSIC)
            counts.ScheduleBroadcasting = true;
    }
    counts.Login = static_cast<int>(std::count(snapshot.RegisterStates.begin(), snapshot.RegisterStates.end(), REGISTING));
    counts.EarthquakeInProgress = snapshot.EarthquakeInProgress;
    return counts;
}

} // namespace zelmora
