/*
 * Writes one entry of a kind per period and counts the rest under a mutex; the next entry written
 * carries that count.
 */
#include "platform/RepeatLimiter.h"

#include "platform/TickCount.h"

namespace zelmora {

RepeatLimiter::RepeatLimiter(int64_t periodMs, Clock clock)
    : m_periodMs(periodMs), m_clock(clock ? std::move(clock) : Clock([] { return MonotonicMicroseconds() / 1000; }))
{
}

std::optional<std::string> RepeatLimiter::Admit(const std::string& entry)
{
    const int64_t now = m_clock();
    std::lock_guard guard(m_lock);
    // With a period of 60000: entries at 0, 10 s and 20 s write one and hold two back, and one at
    // 65 s is written with "2 more".
    if (m_writtenOnce && now - m_lastWritten < m_periodMs) {
        ++m_heldBack;
        return std::nullopt;
    }
    std::string text = entry;
    if (m_heldBack > 0)
        text += " (" + std::to_string(m_heldBack) + " more of this kind were not written.)";
    m_writtenOnce = true;
    m_lastWritten = now;
    m_heldBack = 0;
    return text;
}

} // namespace zelmora
