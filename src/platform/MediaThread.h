#pragma once

#include <functional>
#include <pthread.h>

namespace zelmora {

// A joinable thread for the media paths (one per RTP socket, so a server runs
// about a thousand) with a 256 KiB stack instead of the default 8 MiB. It
// runs at normal priority: below the real-time pacing threads and never above
// the SIP socket's thread, so a flood of datagrams at one port costs that
// port's leg and nothing else.
class MediaThread {
public:
    MediaThread() = default;
    ~MediaThread();
    MediaThread(const MediaThread&) = delete;
    MediaThread& operator=(const MediaThread&) = delete;

    // False when the thread could not be created. Only one body per object.
    bool Start(std::function<void()> body);
    // Waits for the body to return; does nothing when no thread runs, or
    // when called on the thread itself.
    void Join();

private:
    static void* Run(void* self);

    std::function<void()> m_body;
    pthread_t m_thread{};
    bool m_joinable = false;
};

} // namespace zelmora
