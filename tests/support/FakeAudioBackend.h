#pragma once

// A sound system for logic tests: capture returns a ramp at once (as ALSA's
// null device would, without keeping time); playback records every write.

#include "platform/AudioBackend.h"

#include <atomic>
#include <chrono>
#include <functional>
#include <mutex>

namespace zelmora::test {

struct PlaybackRecord {
    std::chrono::steady_clock::time_point time;
    int frames;
};

class FakeAudioBackend final : public AudioBackend {
public:
    std::vector<AudioDeviceInfo> CaptureDevices() override
    {
        return {{"default", "Default"}, {"mic", "Microphone"}};
    }

    std::unique_ptr<AudioCaptureStream> OpenCapture(int deviceIndex, int& error) override
    {
        if (failOpen || deviceIndex >= 2) {
            error = -19;
            return nullptr;
        }
        return std::make_unique<Capture>();
    }

    std::unique_ptr<AudioPlaybackStream> OpenPlayback(int& error) override
    {
        if (onPlaybackCall)
            onPlaybackCall();
        ++playbackOpens;
        if (failOpen) {
            error = -16;
            return nullptr;
        }
        return std::make_unique<Playback>(*this);
    }

    std::vector<PlaybackRecord> Writes()
    {
        std::lock_guard guard(lock);
        return writes;
    }

    // Sample n of the capture ramp.
    static int16_t RampSample(int n) { return static_cast<int16_t>(n * 31 % 8000 - 4000); }

    bool failOpen = false;
    std::atomic<int> playbackOpens{0};
    // Runs at the start of every playback open and write (a test may block there).
    std::function<void()> onPlaybackCall;

private:
    class Capture final : public AudioCaptureStream {
    public:
        int Read(int16_t* samples, int frames) override
        {
            for (int i = 0; i < frames; ++i)
                samples[i] = RampSample(m_next++);
            return frames;
        }

    private:
        int m_next = 0;
    };

    class Playback final : public AudioPlaybackStream {
    public:
        explicit Playback(FakeAudioBackend& owner) : m_owner(owner) {}
        int Write(const int16_t*, int frames) override
        {
            if (m_owner.onPlaybackCall)
                m_owner.onPlaybackCall();
            std::lock_guard guard(m_owner.lock);
            m_owner.writes.push_back({std::chrono::steady_clock::now(), frames});
            return frames;
        }
        void Stop() override {}

    private:
        FakeAudioBackend& m_owner;
    };

    std::mutex lock;
    std::vector<PlaybackRecord> writes;
};

} // namespace zelmora::test
