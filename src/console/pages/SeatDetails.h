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

    // The local ports are those the legs' sockets are bound to, which differ
    // from the planned ones when another program held a planned port.
    static SeatDetails Of(const SeatSnapshot& seat);
};

} // namespace zelmora
