#pragma once

#include <cstdint>
#include <iterator>

namespace zelmora {

// The state of one call leg, of a registrar worker and of the PBX client.
// The names are also the texts of the session's log lines.
enum CALL_STATE : uint8_t {
    IDLE = 0,
    CALL_OUT = 1,
    INCOMING = 2,
    PROCEEDING = 3,
    PROGRESS = 4,
    ALERTING = 5,
    CALL_ERROR = 6,
    CANCELLING = 7,
    CANCELED = 8,
    TERMINATED = 9,
    CONNECTING = 10,
    CONNECTED = 11,
    DISCONNECTING = 12,
    REGISTING = 13,
};

// The state's name as the event lines print it; "" for a value outside the list.
inline const char* CallStateName(CALL_STATE state)
{
    static constexpr const char* kNames[] = {"IDLE",       "CALL_OUT",  "INCOMING",      "PROCEEDING", "PROGRESS",
                                             "ALERTING",   "CALL_ERROR", "CANCELLING",   "CANCELED",   "TERMINATED",
                                             "CONNECTING", "CONNECTED", "DISCONNECTING", "REGISTING"};
    return state < std::size(kNames) ? kNames[state] : "";
}

// A station leg that was invited and has no final answer yet.
inline bool IsInvitingState(int state)
{
    return state == CALL_OUT || state == PROCEEDING || state == PROGRESS || state == ALERTING;
}

} // namespace zelmora
