#include "media/WaveDeviceWriter.h"

#include "platform/DateTimeText.h"
#include "platform/DebugTrace.h"
#include "platform/TickCount.h"
#include "runtime/ReportErrorThread.h"

#include <algorithm>
#include <exception>

namespace zelmora {

namespace {

constexpr int kSamplesPerMs = 8;

} // namespace

WaveDeviceWriter::WaveDeviceWriter(AudioBackend& backend) : m_backend(backend)
{
    Staging.reserve(WAVE_OUT_STAGING_SIZE / 2);
}

WaveDeviceWriter::~WaveDeviceWriter()
{
    SetActive(false);
    std::unique_lock guard(m_lock);
    m_changed.wait(guard, [this] { return m_callers == 0; });
    if (m_stream)
        m_stream->Stop();
}

void WaveDeviceWriter::SetActive(bool active)
{
    {
        std::lock_guard guard(m_lock);
        Active = active;
    }
    m_changed.notify_all();
}

void WaveDeviceWriter::AddQueue(const int16_t* samples, int length, bool immediate)
{
    if (samples == nullptr || length <= 0)
        return;
    std::unique_lock guard(m_lock);
    ++m_callers;
    try {
        const int frames = length / 2;
        if (EnsureDevice()) {
            if (immediate) {
                if (WaitForPlayEnd(guard))
                    Play(samples, frames);
            } else {
                Staging.insert(Staging.end(), samples, samples + frames);
                if (static_cast<int>(Staging.size()) * 2 > WAVE_OUT_BATCH_BYTES && WaitForPlayEnd(guard)) {
                    Play(Staging.data(), static_cast<int>(Staging.size()));
                    Staging.clear();
                }
            }
        }
    } catch (const std::exception& error) {
        DebugOut(error.what());
    }
    --m_callers;
    guard.unlock();
    m_changed.notify_all();
}

void WaveDeviceWriter::ClearBuffer()
{
    std::lock_guard guard(m_lock);
    Staging.clear();
}

void WaveDeviceWriter::Stop()
{
    {
        std::lock_guard guard(m_lock);
        if (m_stream)
            m_stream->Stop();
        m_playEnd = std::chrono::steady_clock::now();
    }
    m_changed.notify_all();
}

bool WaveDeviceWriter::EnsureDevice()
{
    if (!m_openTried) {
        m_openTried = true;
        int error = 0;
        m_stream = m_backend.OpenPlayback(error);
        if (!m_stream) {
            const std::string message = "waveOutOpen Error:" + std::to_string(error);
            if (ErrorReporter != nullptr)
                ErrorReporter->ReportErrorThreadSafe(ReportTimeText(), "WaveDeviceWriter::AddQueue", __LINE__, message);
            else
                WriteDebugOutput(message);
        }
    }
    return m_stream != nullptr;
}

bool WaveDeviceWriter::WaitForPlayEnd(std::unique_lock<std::mutex>& guard)
{
    // Wakes early only for Stop (m_playEnd moves) or for a cleared Active.
    while (Active && std::chrono::steady_clock::now() < m_playEnd)
        m_changed.wait_until(guard, m_playEnd);
    return Active;
}

void WaveDeviceWriter::Play(const int16_t* samples, int frames)
{
    const auto started = std::chrono::steady_clock::now();
    const int written = m_stream->Write(samples, frames);
    if (written < 0) {
        DebugOut("AddQueue waveOutWrite Error:" + std::to_string(written));
        return;
    }
    DebugOut("AddQueue waveOutWrite Ticket:" + std::to_string(GetTickCount()));
    m_playEnd = std::max(started, m_playEnd) + std::chrono::microseconds(int64_t{written} * 1000 / kSamplesPerMs);
}

void WaveDeviceWriter::DebugOut(const std::string& text) const
{
    if (Debug)
        WriteDebugOutput(text);
}

} // namespace zelmora
