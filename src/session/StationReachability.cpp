#include "session/StationReachability.h"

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
    if (m_sentSinceFailure.exchange(0, std::memory_order_relaxed) > kSendsThatClear) {
        m_failures.store(1, std::memory_order_relaxed);
        return;
    }
    if (m_failures.load(std::memory_order_relaxed) < kFailuresToName)
        m_failures.fetch_add(1, std::memory_order_relaxed);
}

bool StationReachability::KeptFailing() const
{
    return m_failures.load(std::memory_order_relaxed) >= kFailuresToName &&
           m_sentSinceFailure.load(std::memory_order_relaxed) <= kSendsThatClear;
}

void StationReachability::Clear()
{
    m_failures.store(0, std::memory_order_relaxed);
    m_sentSinceFailure.store(0, std::memory_order_relaxed);
}

} // namespace zelmora
