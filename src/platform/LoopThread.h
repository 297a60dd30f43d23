#pragma once

#include "platform/AutoResetEvent.h"

#include <atomic>
#include <exception>
#include <thread>

namespace zelmora {

// The shape of every engine thread: wait on an auto-reset event with a fixed
// time-out as the tick, then run one pass. Wake() cuts the wait short,
// Stop() wakes the thread at once and joins it.
//
// An exception escaping a pass goes to OnPassException() and the loop goes on
// with the next pass: a thread never dies silently.
class LoopThread {
public:
    explicit LoopThread(int tickMs);
    virtual ~LoopThread();
    LoopThread(const LoopThread&) = delete;
    LoopThread& operator=(const LoopThread&) = delete;

    void Start();
    // Safe to call more than once, and from any thread but the loop's own.
    void Stop();
    void Wake();
    bool IsRunning() const;
    bool StopRequested() const;

protected:
    virtual void RunPass() = 0;
    virtual void OnThreadStart() {}
    virtual void OnPassException(const std::exception& error);
    // Derived classes must call Stop() in their own destructor, before their
    // members go away; the base destructor only joins a thread already told to stop.

private:
    void Loop();

    const int m_tickMs;
    AutoResetEvent m_wake;
    std::atomic<bool> m_stop{false};
    std::thread m_thread;
};

} // namespace zelmora
