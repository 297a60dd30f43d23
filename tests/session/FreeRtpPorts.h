#pragma once

// A free block of RTP ports for a session under test, so that test programs
// running side by side never meet on the fixed default ports.

#include "session/SessionConstants.h"
#include "support/PortProbe.h"

#include <unistd.h>

#include <ctime>
#include <random>
#include <utility>
#include <vector>

namespace zelmora::test {

// The ports a seat-0 session binds: the caller's and one per station leg.
inline std::vector<int> SessionPorts(int callerBase, int calledBase, int legs)
{
    std::vector<int> ports{CallerRtpPort(callerBase, 0)};
    for (int leg = 0; leg < legs; ++leg)
        ports.push_back(CalledRtpPort(calledBase, 0, leg));
    return ports;
}

inline bool AllBindable(const std::vector<int>& ports)
{
    for (int port : ports) {
        if (!CanBind(port))
            return false;
    }
    return true;
}

// A free block of ports for the whole plan of one seat, so that parallel
// test programs do not meet on the fixed default ports.
inline std::pair<int, int> FreeBases(int legs)
{
    std::mt19937 random(static_cast<unsigned>(getpid()) ^ static_cast<unsigned>(time(nullptr)));
    std::uniform_int_distribution<int> block(0, 199);
    for (int attempt = 0; attempt < 50; ++attempt) {
        const int callerBase = 20000 + 200 * block(random);
        const int calledBase = callerBase + 10;
        if (AllBindable(SessionPorts(callerBase, calledBase, legs)))
            return {callerBase, calledBase};
    }
    return {0, 0};
}

} // namespace zelmora::test
