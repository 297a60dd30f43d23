#pragma once

#include <atomic>
#include <mutex>
#include <thread>

namespace zelmora {

// The re-entrant lock around every access to the configuration database (the
// console's m_dbLock), which also knows whether the calling thread holds it
// once only. An access that meets another program's lock on the file waits
// for it with this lock let go, so that the other threads' accesses go on
// meanwhile; it can let the lock go only when no caller further out holds it
// as well.
class DatabaseMutex {
public:
    void lock();
    bool try_lock();
    void unlock();

    // True when the calling thread holds the lock exactly once.
    bool HeldOnceByThisThread() const;

private:
    // Counts one more hold by the calling thread, which has just taken m_mutex.
    void Entered();

    std::recursive_mutex m_mutex;
    // Who holds it; read by any thread, so that only the holder reads m_depth.
    std::atomic<std::thread::id> m_holder{};
    // How often the holder holds it; touched only by the holder.
    int m_depth = 0;
};

} // namespace zelmora
