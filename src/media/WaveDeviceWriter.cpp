/*
 * Plays PCM on a playback stream that is opened on first use, and paces clips and batches by a
 * play slot. m_playEnd is the time by which the last accepted clip will have played; a writer
 * waits on m_changed until that time has passed before it takes the next slot. AddQueue counts
 * itself in m_callers around its work, so the destructor can clear Active, wake any waiters and
 * wait until no caller is inside before stopping the stream. m_lock guards Staging, Active,
 * m_playEnd and m_callers; m_deviceLock guards the stream and is taken only while m_lock is
 * released.
 */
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
    // The reserve is in samples, so the byte size is halved.
    Staging.reserve(WAVE_OUT_STAGING_SIZE / 2);
}

WaveDeviceWriter::~WaveDeviceWriter()
{
    SetActive(false);
    {
        std::unique_lock guard(m_lock);
        // Every AddQueue still in progress uses the stream and this object, so the destructor
        // waits for them all to leave.
        m_changed.wait(guard, [this] { return m_callers == 0; });
    }
    std::lock_guard device(m_deviceLock);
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
    // A null or empty input is never counted as a caller and never opens the device.
    if (samples == nullptr || length <= 0)
        return;
    {
        std::lock_guard guard(m_lock);
        ++m_callers;
    }
    try {
        // length / 2 turns bytes into 16-bit samples; an odd trailing byte is dropped.
        if (EnsureDevice())
            Queue(samples, length / 2, immediate);
    } catch (const std::exception& error) {
        DebugOut(error.what());
    }
    {
        std::lock_guard guard(m_lock);
        --m_callers;
    }
    m_changed.notify_all();
}

void WaveDeviceWriter::Queue(const int16_t* samples, int frames, bool immediate)
{
    std::vector<int16_t> batch;
    std::unique_lock guard(m_lock);
    if (!immediate) {
        Staging.insert(Staging.end(), samples, samples + frames);
        // Example with pieces of 160 bytes: 15 pieces make 2400 bytes, which still stage; the 16th
        // makes 2560, and the batch plays.
        if (static_cast<int>(Staging.size()) * 2 <= WAVE_OUT_BATCH_BYTES)
            return;
    }
    // The lock is released while this waits, so pieces added in the meantime join Staging and go
    // out in this batch.
    if (!WaitForPlayEnd(guard))
        return;
    if (!immediate) {
        // The swap also takes Staging's capacity, so it is reserved again.
        batch.swap(Staging);
        Staging.reserve(WAVE_OUT_STAGING_SIZE / 2);
        samples = batch.data();
        frames = static_cast<int>(batch.size());
    }
    // The slot is taken before the write, so that the next clip waits for
    // this one while the device is written without the lock.
    const auto started = std::chrono::steady_clock::now();
    // An idle device, with m_playEnd in the past, starts the slot now; otherwise the slot follows
    // the previous one. 1200 samples add 150 ms.
    m_playEnd = std::max(started, m_playEnd) + PlayTime(frames);
    guard.unlock();
    const int written = Play(samples, frames);
    if (written == frames)
        return;
    guard.lock();
    // Only the unwritten part is given back, and a negative result counts as nothing written.
    // Example: of 1200 frames, 400 are written, so 800 frames (100 ms) are taken off the slot.
    m_playEnd -= PlayTime(frames - std::max(written, 0));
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
        // Moving the play end to now ends any wait in WaitForPlayEnd at its next check.
        m_playEnd = std::chrono::steady_clock::now();
    }
    m_changed.notify_all();
    std::lock_guard device(m_deviceLock);
    if (m_stream)
        m_stream->Stop();
}

bool WaveDeviceWriter::EnsureDevice()
{
    std::lock_guard device(m_deviceLock);
    // The open is tried only once: after a failure, every later write returns without playing and
    // without reporting again.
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

int WaveDeviceWriter::Play(const int16_t* samples, int frames)
{
    std::lock_guard device(m_deviceLock);
    const int written = m_stream->Write(samples, frames);
    if (written < 0) {
        DebugOut("AddQueue waveOutWrite Error:" + std::to_string(written));
        return written;
    }
    DebugOut("AddQueue waveOutWrite Ticket:" + std::to_string(GetTickCount()));
    return written;
}

std::chrono::microseconds WaveDeviceWriter::PlayTime(int frames)
{
    // Example: 160 frames give 160 × 1000 / 8 = 20000 us.
    return std::chrono::microseconds(int64_t{frames} * 1000 / kSamplesPerMs);
}

void WaveDeviceWriter::DebugOut(const std::string& text) const
{
    if (Debug)
        WriteDebugOutput(text);
}

} // namespace zelmora
