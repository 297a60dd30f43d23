#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace zelmora {

// The sound system as the wave devices see it: a list of capture devices and
// streams of 16-bit mono samples at 8000 samples/s. The real one is ALSA;
// logic tests use a fake.

struct AudioDeviceInfo {
    std::string Name;        // the name the device is opened by
    std::string Description; // one line for people
};

class AudioCaptureStream {
public:
    virtual ~AudioCaptureStream() = default;
    // Blocks until `frames` samples have been read into `samples`. Returns the
    // number read (fewer only when the device fails) or a negative error code.
    virtual int Read(int16_t* samples, int frames) = 0;
};

class AudioPlaybackStream {
public:
    virtual ~AudioPlaybackStream() = default;
    // Queues samples for playback, blocking only while the device's buffer is
    // full. Returns the number queued or a negative error code.
    virtual int Write(const int16_t* samples, int frames) = 0;
    // Drops whatever is queued and not yet played.
    virtual void Stop() = 0;
};

class AudioBackend {
public:
    virtual ~AudioBackend() = default;
    virtual std::vector<AudioDeviceInfo> CaptureDevices() = 0;
    // `deviceIndex` indexes CaptureDevices(); -1 is the system's default
    // device. Null, with `error` set to a negative code, on failure.
    virtual std::unique_ptr<AudioCaptureStream> OpenCapture(int deviceIndex, int& error) = 0;
    // The system's default output device.
    virtual std::unique_ptr<AudioPlaybackStream> OpenPlayback(int& error) = 0;
};

} // namespace zelmora
