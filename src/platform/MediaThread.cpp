#include "platform/MediaThread.h"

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
    if (m_joinable)
        return false;
    m_body = std::move(body);
    pthread_attr_t attributes;
    pthread_attr_init(&attributes);
    pthread_attr_setstacksize(&attributes, kStackBytes);
    m_joinable = pthread_create(&m_thread, &attributes, &MediaThread::Run, this) == 0;
    pthread_attr_destroy(&attributes);
    return m_joinable;
}

void MediaThread::Join()
{
    if (!m_joinable || pthread_equal(m_thread, pthread_self()))
        return;
    pthread_join(m_thread, nullptr);
    m_joinable = false;
}

void* MediaThread::Run(void* self)
{
    static_cast<MediaThread*>(self)->m_body();
    return nullptr;
}

} // namespace zelmora
