#pragma once

#include "runtime/CallState.h"
#include "session/CallSession.h"

#include <cstdint>
#include <string>
#include <vector>

namespace zelmora {

// What the media lines of the seat monitor show of one leg's dialog.
struct DialogFigures {
    std::string RemoteRtpAddress;
    uint16_t RemoteRtpPort = 0;
    int32_t SentPackets = 0;
    int32_t ReceivedPackets = 0;
    uint8_t PayloadType = 255;
    uint16_t LocalRtpPort = 0; // the port the leg's socket is bound to
};

// One seat as the window reads it: each value copied from the session at
// once, every text through its own guarded getter, so the window works on a
// consistent copy and never holds a session's lock while it draws.
struct SeatSnapshot {
    CALL_STATE CallerState = IDLE;
    std::vector<CALL_STATE> CalledStates;       // station legs 0 .. legs - 1
    std::vector<std::string> CalledCustomerNOs; // the station of each leg's dialog
    int Flow = 0;
    CallSession::ShownInfo Shown;               // the voice-menu digits already masked
    DialogFigures CallerDialog;
    DialogFigures FirstCalledDialog;            // station leg 0

    // `legs` station legs, at most those the session has.
    static SeatSnapshot Take(const CallSession& session, int legs);
};

} // namespace zelmora
