#pragma once

#include "runtime/CallState.h"

#include <vector>

namespace zelmora {

// The leg states and flow of one call session, as the status bar reads them.
struct SessionStatus {
    CALL_STATE CallerState = IDLE;
    std::vector<CALL_STATE> CalledStates; // station legs 0 .. legs - 1
    int Flow = 0;
};

// Everything the status bar shows, copied from the engine in one go.
struct StatusSnapshot {
    std::vector<SessionStatus> Sessions;
    std::vector<CALL_STATE> RegisterStates;
    bool EarthquakeInProgress = false;
};

// The status bar's counts: every session adds one to exactly one of Idle,
// Connected and Progress. A session is connected when a station leg is and
// its caller leg is too, or is the console's own (CALL_OUT).
struct StatusCounts {
    int Idle = 0;
    int Login = 0; // registrar workers handling a REGISTER
    int Auth = 0;  // nothing counts it
    int Connected = 0;
    int Progress = 0;
    bool DialInBroadcasting = false;   // a voice-menu, peer-host or ATA flow
    bool ScheduleBroadcasting = false; // a schedule flow
    bool EarthquakeInProgress = false;

    static StatusCounts Count(const StatusSnapshot& snapshot);
};

} // namespace zelmora
