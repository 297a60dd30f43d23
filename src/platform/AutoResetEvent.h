#pragma once

#include <condition_variable>
#include <mutex>

namespace zelmora {

// An event that releases one waiter and then resets itself. Setting it while
// nobody waits leaves it signalled until the next wait.
class AutoResetEvent {
public:
    void Set();
    // Waits up to timeoutMs (a negative time-out: until signalled); true
    // when the event was signalled.
    bool Wait(int timeoutMs);

private:
    std::mutex m_lock;
    std::condition_variable m_changed;
    bool m_signalled = false;
};

} // namespace zelmora
