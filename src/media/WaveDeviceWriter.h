#pragma once

#include "platform/AlsaAudioBackend.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace zelmora {

class ReportErrorThread;

constexpr int WAVE_OUT_STAGING_SIZE = 16'000;
constexpr int WAVE_OUT_BATCH_BYTES = 2400;

// Plays 8 kHz 16-bit mono PCM on the default output device: a clip at once,
// or small pieces gathered into batches of more than 150 ms. At most one
// clip or batch plays at a time: the next one waits, on the caller's thread,
// until the previous one has played, so playback never runs ahead of real
// time even on a device that swallows samples at once.
//
// The device is opened by the first write, not at construction, because
// several sessions opening a hardware device at once fail on ALSA.
//
// Two locks: one for the writer's state (staging, play slot, Active), never
// held across a device call, so SetActive and ClearBuffer never wait for the
// sound system; and one that keeps the device's open, writes and stop one at
// a time. Stop therefore waits for a write in progress, which blocks at most
// while the device's buffer is full.
class WaveDeviceWriter {
public:
    explicit WaveDeviceWriter(AudioBackend& backend = AlsaAudioBackend::Instance());
    // Releases any writer still waiting (it returns without playing), waits
    // for it to leave, then stops and closes the device.
    virtual ~WaveDeviceWriter();
    WaveDeviceWriter(const WaveDeviceWriter&) = delete;
    WaveDeviceWriter& operator=(const WaveDeviceWriter&) = delete;

    // `length` in bytes. Immediate: play the samples once the previous clip
    // or batch has played. Otherwise gather them; once more than
    // WAVE_OUT_BATCH_BYTES are gathered, play them all the same way.
    void AddQueue(const int16_t* samples, int length, bool immediate);
    void ClearBuffer();
    // Drops what is playing; a writer waiting for it goes on at once.
    void Stop();
    // Clearing Active releases a waiting writer and makes every write return
    // without playing; the owner clears it before deleting the writer.
    void SetActive(bool active);

    // Diagnostic lines reach the debugger output only while set.
    std::atomic<bool> Debug{false};
    // Where a failure to open the device goes; the debugger output without one.
    ReportErrorThread* ErrorReporter = nullptr;

private:
    bool EnsureDevice();
    // Stages or plays `frames` samples, as AddQueue describes.
    void Queue(const int16_t* samples, int frames, bool immediate);
    // Waits until the previous clip or batch has played; false when Active was cleared.
    bool WaitForPlayEnd(std::unique_lock<std::mutex>& guard);
    // Writes to the device; the frames queued, or a negative error code.
    int Play(const int16_t* samples, int frames);
    static std::chrono::microseconds PlayTime(int frames);
    void DebugOut(const std::string& text) const;

    AudioBackend& m_backend;
    std::mutex m_lock;
    std::condition_variable m_changed;
    // Guards the stream and its opening; taken without m_lock held.
    std::mutex m_deviceLock;
    std::unique_ptr<AudioPlaybackStream> m_stream;
    bool m_openTried = false;
    bool Active = true;
    int m_callers = 0;
    std::chrono::steady_clock::time_point m_playEnd;
    std::vector<int16_t> Staging;
};

} // namespace zelmora
