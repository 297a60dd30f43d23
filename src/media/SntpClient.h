#pragma once

// One SNTP exchange (RFC 4330) with one time server over UDP: a client
// request, and the offset of the local clock measured from the four
// timestamps of the reply. A reply counts only when it comes from the
// address and port asked, echoes the request's transmit time, is a server
// reply (mode 4) from a synchronised server (stratum 1 to 15, leap
// indicator not 3) and carries a transmit time; any other datagram is
// skipped and the wait goes on.

#include <chrono>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>

namespace zelmora {

class SntpClient {
public:
    using WallClock = std::function<std::chrono::system_clock::time_point()>;
    using StopCheck = std::function<bool()>;

    static constexpr size_t kPacketSize = 48;

    // `clock` gives the local times of request and reply; `stopRequested`
    // cuts a wait short when it turns true.
    SntpClient(WallClock clock, StopCheck stopRequested);

    // The server's time minus the local time, or nothing when the server
    // name does not resolve or no valid reply came within `timeoutMs`.
    std::optional<std::chrono::nanoseconds> QueryOffset(const std::string& server, int port, int timeoutMs) const;

    // A local time as a 64-bit NTP timestamp (seconds since 1900 in the high
    // 32 bits, the fraction in the low 32).
    static uint64_t ToNtpTimestamp(std::chrono::system_clock::time_point when);

private:
    std::optional<std::chrono::nanoseconds> AwaitReply(int socket, uint32_t serverAddress, int port,
                                                       uint64_t transmitted, int timeoutMs) const;

    const WallClock m_clock;
    const StopCheck m_stopRequested;
};

} // namespace zelmora
