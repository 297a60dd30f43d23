#include "session/StationReachability.h"

#include <algorithm>

namespace zelmora {

// Nothing to count until something failed: a healthy leg costs one load a frame.
void StationReachability::Sent()
{
    if (m_failures.load(std::memory_order_relaxed) == 0 ||
        m_sentSinceFailure.load(std::memory_order_relaxed) > kSendsThatClear)
        return;
    m_sentSinceFailure.fetch_add(1, std::memory_order_relaxed);
}

// A failure after a long spell of good sends starts a new run.
void StationReachability::Failed()
{
    const int spell = m_sentSinceFailure.exchange(0, std::memory_order_relaxed);
    if (spell > kSendsThatClear) {
        m_failures.store(1, std::memory_order_relaxed);
        m_longestSpell.store(0, std::memory_order_relaxed);
        return;
    }
    if (spell > m_longestSpell.load(std::memory_order_relaxed))
        m_longestSpell.store(spell, std::memory_order_relaxed);
    if (m_failures.load(std::memory_order_relaxed) < kFailuresToName)
        m_failures.fetch_add(1, std::memory_order_relaxed);
}

bool StationReachability::KeptFailing() const
{
    const int sendsThatClear =
        std::clamp(2 * m_longestSpell.load(std::memory_order_relaxed), kFewestSendsThatClear, kSendsThatClear);
    return m_failures.load(std::memory_order_relaxed) >= kFailuresToName &&
           m_sentSinceFailure.load(std::memory_order_relaxed) <= sendsThatClear;
}

void StationReachability::Clear()
{
    m_failures.store(0, std::memory_order_relaxed);
    m_sentSinceFailure.store(0, std::memory_order_relaxed);
    m_longestSpell.store(0, std::memory_order_relaxed);
}

} // namespace zelmora
