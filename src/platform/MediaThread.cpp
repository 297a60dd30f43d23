#include "platform/MediaThread.h"

#include "platform/RealTimePriority.h"

#include <memory>
#include <sched.h>

namespace zelmora {
namespace {

constexpr size_t kStackBytes = 256 * 1024;

} // namespace

MediaThread::~MediaThread()
{
    Join();
}

bool MediaThread::Start(std::function<void()> body)
{
    std::lock_guard guard(m_joinLock);
    if (m_state != State::Idle)
        return false;
    auto owned = std::make_unique<std::function<void()>>(std::move(body));
    pthread_attr_t attributes;
    pthread_attr_init(&attributes);
    pthread_attr_setstacksize(&attributes, kStackBytes);
    const bool created = pthread_create(&m_thread, &attributes, &MediaThread::Run, owned.get()) == 0;
    pthread_attr_destroy(&attributes);
    if (!created)
        return false;
    owned.release(); // the thread frees it
    m_state = State::Running;
    return true;
}

void MediaThread::Join()
{
    // The thread itself never takes the lock: another thread may hold it
    // while it waits for this one to end.
    if (m_state == State::Running && pthread_equal(m_thread, pthread_self())) {
        State running = State::Running;
        if (m_state.compare_exchange_strong(running, State::Released))
            pthread_detach(m_thread);
        return;
    }
    std::lock_guard guard(m_joinLock);
    State running = State::Running;
    if (!m_state.compare_exchange_strong(running, State::Released))
        return;
    // The thread may get here itself before Start has published its state.
    if (pthread_equal(m_thread, pthread_self()))
        pthread_detach(m_thread);
    else
        pthread_join(m_thread, nullptr);
}

void* MediaThread::Run(void* body)
{
    const std::unique_ptr<std::function<void()>> owned(static_cast<std::function<void()>*>(body));
    RequestRealTimePriority(RealTimeRank::Receive);
    (*owned)();
    return nullptr;
}

} // namespace zelmora
