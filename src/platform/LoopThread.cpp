#include "platform/LoopThread.h"

#include "platform/DebugTrace.h"

#include <stdexcept>
#include <string>

namespace zelmora {

LoopThread::LoopThread(int tickMs) : m_tickMs(tickMs) {}

LoopThread::~LoopThread()
{
    Stop();
}

void LoopThread::Start()
{
    if (m_thread.joinable())
        return;
    m_stop = false;
    m_thread = std::thread([this] { Loop(); });
}

void LoopThread::Stop()
{
    m_stop = true;
    m_wake.Set();
    if (m_thread.joinable() && m_thread.get_id() != std::this_thread::get_id())
        m_thread.join();
}

void LoopThread::Wake()
{
    m_wake.Set();
}

bool LoopThread::IsRunning() const
{
    return m_thread.joinable() && !m_stop;
}

bool LoopThread::StopRequested() const
{
    return m_stop;
}

void LoopThread::OnPassException(const std::exception& error)
{
    WriteDebugOutput(std::string("LoopThread pass failed: ") + error.what());
}

void LoopThread::Loop()
{
    OnThreadStart();
    while (!m_stop) {
        m_wake.Wait(m_tickMs);
        if (m_stop)
            break;
        try {
            RunPass();
        } catch (const std::exception& error) {
            OnPassException(error);
        } catch (...) {
            OnPassException(std::runtime_error("unknown exception"));
        }
    }
}

} // namespace zelmora
