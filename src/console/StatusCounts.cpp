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

bool IsConnected(const SessionStatus& session)
{
    return session.CallerState == CONNECTED &&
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
