#pragma once

#include "console/pages/SeatSnapshot.h"

#include <string>
#include <vector>

namespace zelmora {

// The four detail lists of the seat chosen in the seat monitor's grid:
// caller, called side, caller-leg media and station-leg-0 media.
struct SeatDetails {
    std::vector<std::string> Caller;
    std::vector<std::string> Called;
    std::vector<std::string> CallerMedia;
    std::vector<std::string> CalledMedia;

    // `sessionIndex` is the seat number − 1; the local ports follow from the engine's RTP port bases.
    static SeatDetails Of(const SeatSnapshot& seat, int sessionIndex, int callerRtpPortBase, int calledRtpPortBase);
};

} // namespace zelmora
