#pragma once

#include "runtime/MiscellaneousInfo.h"

namespace zelmora {

// Index of the caller leg in the tables that hold both kinds of leg; station
// legs use 0 .. MAX_CALLED_LEGS - 1.
inline constexpr int CALLER_INDEX = MAX_CALLED_LEGS;
// Entries of the tables that hold both kinds of leg.
inline constexpr int LEG_TABLE_SIZE = MAX_CALLED_LEGS + 1;

// Defaults of MiscellaneousInfo's RTP port bases. The sessions always take
// the bases from MiscellaneousInfo, so that tests can move them.
inline constexpr int CALLER_RTP_PORT_BASE = 13000;
inline constexpr int CALLED_RTP_PORT_BASE = 13050;
// The station-leg port block of one seat: two ports per leg (only the even
// one is bound) for MAX_CALLED_LEGS legs.
inline constexpr int RTP_PORTS_PER_SEAT = 2 * MAX_CALLED_LEGS;

// The caller leg of seat s binds base + 2 x s.
constexpr int CallerRtpPort(int callerBase, int seat)
{
    return callerBase + 2 * seat;
}

// Station leg n of seat s binds base + 2 x n + RTP_PORTS_PER_SEAT x s.
constexpr int CalledRtpPort(int calledBase, int seat, int leg)
{
    return calledBase + 2 * leg + RTP_PORTS_PER_SEAT * seat;
}

} // namespace zelmora
