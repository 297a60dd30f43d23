#pragma once

#include "platform/AutoResetEvent.h"

#include <atomic>
#include <exception>
#include <memory>
#include <mutex>
#include <thread>

namespace zelmora {

// The shape of every engine thread: wait on an auto-reset event with a fixed
// time-out as the tick, then run one pass. Wake() cuts the wait short,
// Stop() wakes the thread at once and joins it.
//
// An exception escaping a pass goes to OnPassException() and the loop goes on
// with the next pass: a thread never dies silently.
//
// Who may stop and delete what, from where:
// - Stop() may be called from any thread, more than once, and by several
//   threads at once; one of them joins, the others wait until it has.
// - Stop() on the loop's own thread (inside a pass) only asks the loop to end
//   after this pass; the thread is joined by the next Stop() from another
//   thread, or by the destructor.
// - The owner deletes the object from any other thread. Deleting it from its
//   own pass is safe as well, once Start() has returned: the thread is then
//   released instead of joined, and the loop ends without touching the object
//   again. The pass that deletes it must not touch it afterwards either.
class LoopThread {
public:
    explicit LoopThread(int tickMs);
    virtual ~LoopThread();
    LoopThread(const LoopThread&) = delete;
    LoopThread& operator=(const LoopThread&) = delete;

    void Start();
    void Stop();
    void Wake();
    bool IsRunning() const;
    bool StopRequested() const;

protected:
    virtual void RunPass() = 0;
    virtual void OnThreadStart() {}
    virtual void OnPassException(const std::exception& error);
    // How long the next wait may last before a pass runs anyway, in
    // milliseconds; negative: until Wake() or Stop(). The tick by default.
    virtual int NextWaitMs() const { return m_tickMs; }
    // Waits up to `milliseconds` inside a pass and ends at once when the loop
    // is told to stop, so that a pass which has to wait does not hold up
    // Stop(). False when the loop was told to stop.
    bool PauseUnlessStopped(int milliseconds);
    // Derived classes must call Stop() in their own destructor, before their
    // members go away; the base destructor only joins a thread already told to stop.

private:
    // What the loop itself reads between passes. Shared with the thread, so
    // that a loop whose object was deleted during a pass can still see that
    // it has to end.
    struct Control {
        AutoResetEvent wake;
        std::atomic<bool> stop{false};
    };

    static void Loop(LoopThread* self, std::shared_ptr<Control> control);
    bool OnOwnThread() const;

    const int m_tickMs;
    const std::shared_ptr<Control> m_control = std::make_shared<Control>();
    // Serialises Start and the join, so that two stopping threads never join
    // the same thread. Never taken on the loop's own thread.
    mutable std::mutex m_threadLock;
    std::thread m_thread;
    std::atomic<std::thread::id> m_threadId{};
};

} // namespace zelmora
