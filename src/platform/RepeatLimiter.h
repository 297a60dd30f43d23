#pragma once

#include <cstdint>
#include <functional>
#include <mutex>
#include <optional>
#include <string>

namespace zelmora {

// Keeps one kind of log entry that outside input can repeat at will (an
// oversized datagram, a failing send) from filling the disk or the journal:
// the first entry is written, and after it at most one a period (a minute),
// which carries how many were held back since the last one written. A run
// that stops leaves its count to the next entry of the kind. Thread-safe.
class RepeatLimiter {
public:
    // Milliseconds on a monotonic clock.
    using Clock = std::function<int64_t()>;

    static constexpr int64_t DefaultPeriodMs = 60'000;

    explicit RepeatLimiter(int64_t periodMs = DefaultPeriodMs, Clock clock = {});

    // For one occurrence: the entry to write now (with the count of those
    // held back appended when there were any), or nothing.
    std::optional<std::string> Admit(const std::string& entry);

private:
    const int64_t m_periodMs;
    const Clock m_clock;
    std::mutex m_lock;
    bool m_writtenOnce = false;
    int64_t m_lastWritten = 0;
    int64_t m_heldBack = 0;
};

} // namespace zelmora
