#include "platform/LoopThread.h"

#include "platform/DebugTrace.h"

#include <chrono>
#include <stdexcept>
#include <string>

namespace zelmora {

LoopThread::LoopThread(int tickMs) : m_tickMs(tickMs) {}

LoopThread::~LoopThread()
{
    m_control->stop = true;
    m_control->wake.Set();
    if (OnOwnThread()) {
        // Deleted from its own pass: nobody can join it now. The loop ends
        // on its own after this pass, holding only the shared control.
        m_thread.detach();
        return;
    }
    Stop();
}

void LoopThread::Start()
{
    std::lock_guard guard(m_threadLock);
    if (m_thread.joinable())
        return;
    m_control->stop = false;
    m_thread = std::thread(&LoopThread::Loop, this, m_control);
    m_threadId = m_thread.get_id();
}

void LoopThread::Stop()
{
    m_control->stop = true;
    m_control->wake.Set();
    if (OnOwnThread())
        return;
    std::lock_guard guard(m_threadLock);
    // Checked again here: a first pass may stop its loop before Start has
    // published the thread's identity.
    if (m_thread.joinable() && m_thread.get_id() != std::this_thread::get_id()) {
        m_thread.join();
        m_threadId = std::thread::id();
    }
}

void LoopThread::Wake()
{
    m_control->wake.Set();
}

bool LoopThread::IsRunning() const
{
    return m_threadId.load() != std::thread::id() && !m_control->stop;
}

bool LoopThread::StopRequested() const
{
    return m_control->stop;
}

void LoopThread::OnPassException(const std::exception& error)
{
    WriteDebugOutput(std::string("LoopThread pass failed: ") + error.what());
}

bool LoopThread::PauseUnlessStopped(int milliseconds)
{
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(milliseconds);
    bool woken = false;
    while (!m_control->stop) {
        const auto left =
            std::chrono::ceil<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now()).count();
        if (left <= 0)
            break;
        woken = m_control->wake.Wait(static_cast<int>(left)) || woken;
    }
    // A Wake() that came during the pause still runs the next pass at once.
    if (woken && !m_control->stop)
        m_control->wake.Set();
    return !m_control->stop;
}

bool LoopThread::OnOwnThread() const
{
    return m_threadId.load() == std::this_thread::get_id();
}

void LoopThread::Loop(LoopThread* self, std::shared_ptr<Control> control)
{
    self->OnThreadStart();
    while (!control->stop) {
        // `self` is alive here: a pass that deleted it has set the stop,
        // and any other thread deleting it joins this one first.
        control->wake.Wait(self->NextWaitMs());
        if (control->stop)
            break;
        // After a pass `self` may be gone (deleted by the pass): only the
        // control is read before the next one.
        try {
            self->RunPass();
        } catch (const std::exception& error) {
            if (!control->stop)
                self->OnPassException(error);
        } catch (...) {
            if (!control->stop)
                self->OnPassException(std::runtime_error("unknown exception"));
        }
    }
}

} // namespace zelmora
