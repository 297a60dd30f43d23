/*
 * Implements the audio backend on ALSA with 16-bit little-endian mono streams at 8000 samples/s.
 * Each stream owns its PCM through PcmHandle, which drops pending frames and closes the device
 * when the stream is destroyed, and both directions move samples through TransferAll. OpenCapture
 * maps a device index by listing the devices again, so an index matches only a list taken
 * recently.
 */
#include "platform/AlsaAudioBackend.h"

#include <alsa/asoundlib.h>

#include <cerrno>

namespace zelmora {

namespace {

constexpr unsigned kSampleRate = 8000;
// Ten 20 ms capture buffers, as many as a sound card keeps queued for us.
constexpr unsigned kCaptureLatencyUs = 200'000;
// Room for the largest batch a session plays at once (a 201 ms tone).
constexpr unsigned kPlaybackLatencyUs = 500'000;

snd_pcm_t* OpenPcm(const std::string& name, snd_pcm_stream_t direction, unsigned latencyUs, int& error)
{
    // Through the plug layer, which converts our one format to whatever the
    // device takes.
    const std::string plugName = "plug:'" + name + "'";
    snd_pcm_t* pcm = nullptr;
    error = snd_pcm_open(&pcm, plugName.c_str(), direction, 0);
    if (error < 0)
        return nullptr;
    // Mono and interleaved, with software resampling allowed; at 8000 Hz the 200 ms capture
    // latency is 1600 frames.
    error = snd_pcm_set_params(pcm, SND_PCM_FORMAT_S16_LE, SND_PCM_ACCESS_RW_INTERLEAVED, 1, kSampleRate, 1,
                               latencyUs);
    // A handle whose parameters could not be set is closed here, and `error` keeps ALSA's negative
    // code.
    if (error < 0) {
        snd_pcm_close(pcm);
        return nullptr;
    }
    return pcm;
}

std::string HintText(void* hint, const char* id)
{
    // ALSA returns a malloc'd copy, or null for a missing field; the copy goes into a std::string
    // and is then freed.
    char* value = snd_device_name_get_hint(hint, id);
    if (value == nullptr)
        return {};
    std::string text(value);
    free(value);
    return text;
}

struct PcmCloser {
    void operator()(snd_pcm_t* pcm) const
    {
        snd_pcm_drop(pcm);
        snd_pcm_close(pcm);
    }
};
using PcmHandle = std::unique_ptr<snd_pcm_t, PcmCloser>;

// Moves all `frames` through snd_pcm_readi or snd_pcm_writei. An overrun or
// underrun (we were late, or a batch ended) and a suspend are recovered;
// anything else ends the transfer.
template <typename Samples, typename Transfer>
int TransferAll(snd_pcm_t* pcm, Samples* samples, int frames, Transfer transfer)
{
    int done = 0;
    while (done < frames) {
        const snd_pcm_sframes_t moved = transfer(pcm, samples + done, static_cast<snd_pcm_uframes_t>(frames - done));
        if (moved >= 0) {
            done += static_cast<int>(moved);
            continue;
        }
        // After a recovered xrun or suspend, the loop retries the remaining frames. A failed
        // recovery returns the frames already moved, or the error when none were moved.
        const int recovered = snd_pcm_recover(pcm, static_cast<int>(moved), 1);
        if (recovered < 0)
            return done > 0 ? done : recovered;
    }
    return done;
}

class AlsaCaptureStream final : public AudioCaptureStream {
public:
    explicit AlsaCaptureStream(snd_pcm_t* pcm) : m_pcm(pcm) {}

    int Read(int16_t* samples, int frames) override { return TransferAll(m_pcm.get(), samples, frames, snd_pcm_readi); }

private:
    PcmHandle m_pcm;
};

class AlsaPlaybackStream final : public AudioPlaybackStream {
public:
    explicit AlsaPlaybackStream(snd_pcm_t* pcm) : m_pcm(pcm) {}

    int Write(const int16_t* samples, int frames) override
    {
        return TransferAll(m_pcm.get(), samples, frames, snd_pcm_writei);
    }

    void Stop() override
    {
        snd_pcm_drop(m_pcm.get());
        // Drop leaves the PCM stopped; preparing it again lets the next Write start playback.
        snd_pcm_prepare(m_pcm.get());
    }

private:
    PcmHandle m_pcm;
};

} // namespace

AlsaAudioBackend& AlsaAudioBackend::Instance()
{
    // Created on first use and shared for the rest of the process.
    static AlsaAudioBackend backend;
    return backend;
}

std::vector<AudioDeviceInfo> AlsaAudioBackend::CaptureDevices()
{
    std::vector<AudioDeviceInfo> devices;
    void** hints = nullptr;
    if (snd_device_name_hint(-1, "pcm", &hints) < 0)
        return devices;
    for (void** hint = hints; *hint != nullptr; ++hint) {
        const std::string direction = HintText(*hint, "IOID");
        // Entries without IOID serve both directions, so only those marked for another direction
        // are skipped.
        if (!direction.empty() && direction != "Input")
            continue;
        AudioDeviceInfo device;
        device.Name = HintText(*hint, "NAME");
        const std::string description = HintText(*hint, "DESC");
        // Keeps the description's first line; with no line break, find gives npos and all of it
        // stays.
        device.Description = description.substr(0, description.find('\n'));
        if (!device.Name.empty())
            devices.push_back(device);
    }
    snd_device_name_free_hint(hints);
    return devices;
}

std::unique_ptr<AudioCaptureStream> AlsaAudioBackend::OpenCapture(int deviceIndex, int& error)
{
    std::string name = "default";
    // A negative index keeps the ALSA default. An index at or past the end of the list fails with
    // -ENODEV, e.g. index 3 with three devices.
    if (deviceIndex >= 0) {
        const std::vector<AudioDeviceInfo> devices = CaptureDevices();
        if (static_cast<size_t>(deviceIndex) >= devices.size()) {
            error = -ENODEV;
            return nullptr;
        }
        name = devices[static_cast<size_t>(deviceIndex)].Name;
    }
    snd_pcm_t* pcm = OpenPcm(name, SND_PCM_STREAM_CAPTURE, kCaptureLatencyUs, error);
    if (pcm == nullptr)
        return nullptr;
    return std::make_unique<AlsaCaptureStream>(pcm);
}

std::unique_ptr<AudioPlaybackStream> AlsaAudioBackend::OpenPlayback(int& error)
{
    snd_pcm_t* pcm = OpenPcm("default", SND_PCM_STREAM_PLAYBACK, kPlaybackLatencyUs, error);
    if (pcm == nullptr)
        return nullptr;
    return std::make_unique<AlsaPlaybackStream>(pcm);
}

} // namespace zelmora
