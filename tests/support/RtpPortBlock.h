#pragma once

// A block of RTP ports for sessions under test, leased for the test's
// lifetime, so that test programs running side by side never meet on the
// engine's fixed ports nor on each other's.

#include "session/SessionConstants.h"
#include "support/PortLease.h"

#include <unistd.h>

#include <chrono>
#include <ctime>
#include <random>
#include <thread>
#include <vector>

namespace zelmora::test {

// The ports the sessions of seats 0 .. seats - 1 bind with `legs` station
// legs each: every caller port and every station-leg port.
inline std::vector<int> SessionPorts(int callerBase, int calledBase, int legs, int seats = 1)
{
    std::vector<int> ports;
    for (int seat = 0; seat < seats; ++seat) {
        ports.push_back(CallerRtpPort(callerBase, seat));
        for (int leg = 0; leg < legs; ++leg)
            ports.push_back(CalledRtpPort(calledBase, seat, leg));
    }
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

struct RtpPortBlock {
    int callerBase = 0;
    int calledBase = 0;
    PortLease lease;
};

// Leases every port of a block for `seats` sessions with `legs` legs each.
// The block lies below the kernel's ephemeral range (32768 up), so the
// sockets that SIPp and the tests let the kernel number never take one.
inline bool LeaseRtpPorts(RtpPortBlock& block, int legs, int seats = 1)
{
    constexpr int kLowest = 20000;
    constexpr int kEphemeralStart = 32768;
    const int callerSpan = 2 * seats;
    const int span = callerSpan + RTP_PORTS_PER_SEAT * (seats - 1) + 2 * legs;
    std::mt19937 random(static_cast<unsigned>(getpid()) ^ static_cast<unsigned>(time(nullptr)));
    std::uniform_int_distribution<int> start(0, (kEphemeralStart - kLowest - span) / 2 - 1);
    // With many whole-program tests running side by side every block may be
    // taken for a while: wait for one to come free rather than fail.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(120);
    do {
        for (int attempt = 0; attempt < 500; ++attempt) {
            const int callerBase = kLowest + 2 * start(random);
            const int calledBase = callerBase + callerSpan;
            if (block.lease.TryTake(SessionPorts(callerBase, calledBase, legs, seats))) {
                block.callerBase = callerBase;
                block.calledBase = calledBase;
                return true;
            }
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
    } while (std::chrono::steady_clock::now() < deadline);
    return false;
}

} // namespace zelmora::test
