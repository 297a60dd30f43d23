#pragma once

#include <atomic>
#include <functional>
#include <mutex>
#include <pthread.h>

namespace zelmora {

// A joinable thread for the media paths (one per RTP socket, so a server runs
// about a thousand): a 256 KiB stack instead of the default 8 MiB, and
// real-time round-robin scheduling when the system grants it. Without the
// privilege the thread simply runs at normal priority.
//
// The thread owns its body; it never touches the MediaThread object, so the
// object may go away while the body still runs (see Join).
class MediaThread {
public:
    MediaThread() = default;
    ~MediaThread();
    MediaThread(const MediaThread&) = delete;
    MediaThread& operator=(const MediaThread&) = delete;

    // False when the thread could not be created. Only one body per object.
    bool Start(std::function<void()> body);
    // Waits for the body to return; does nothing when no thread runs. Safe
    // from several threads at once (one joins, the others wait for it).
    // Called on the thread itself it cannot wait: the thread is released
    // instead, and the body must then touch nothing that its caller frees.
    void Join();

private:
    enum class State { Idle, Running, Released };

    static void* Run(void* body);

    std::mutex m_joinLock;
    pthread_t m_thread{};
    std::atomic<State> m_state{State::Idle};
};

} // namespace zelmora
