/*
 * Implements the auto-reset event with a mutex, a condition variable and a flag: Set raises the
 * flag and each Wait lowers it.
 */
#include "platform/AutoResetEvent.h"

#include <chrono>

namespace zelmora {

void AutoResetEvent::Set()
{
    {
        std::lock_guard guard(m_lock);
        m_signalled = true;
    }
    m_changed.notify_one();
}

bool AutoResetEvent::Wait(int timeoutMs)
{
    std::unique_lock guard(m_lock);
    bool signalled = true;
    if (timeoutMs < 0)
        m_changed.wait(guard, [this] { return m_signalled; });
    else
        signalled = m_changed.wait_for(guard, std::chrono::milliseconds(timeoutMs), [this] { return m_signalled; });
    // Cleared on time-out too, where it is already false.
    m_signalled = false;
    return signalled;
}

} // namespace zelmora
