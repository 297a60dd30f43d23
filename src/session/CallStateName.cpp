/*
 * Maps a call-state number to the name the session's log lines show, by indexing a fixed table of
 * fourteen names.
 */
#include "session/CallStateName.h"

#include <array>
#include <cstddef>

namespace zelmora {

const char* CallStateName(int state)
{
    static constexpr std::array<const char*, 14> names = {
        "IDLE",       "CALL_OUT",  "INCOMING",   "PROCEEDING", "PROGRESS",   "ALERTING",      "CALL_ERROR",
        "CANCELLING", "CANCELED",  "TERMINATED", "CONNECTING", "CONNECTED",  "DISCONNECTING", "REGISTING",
    };
    // Negative and too-large values both give "", never an out-of-range read.
    if (state < 0 || state >= static_cast<int>(names.size()))
        return "";
    return names[static_cast<size_t>(state)];
}

} // namespace zelmora
