#pragma once

#include "media/G711Codec.h"
#include "media/WaveEvents.h"
#include "platform/AlsaAudioBackend.h"

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

namespace zelmora {

class ReportErrorThread;

constexpr int CAPTURE_BUFFER_MS = 20;
constexpr int CAPTURE_BUFFER_COUNT = 10;

// Captures the operator's microphone (8 kHz, 16-bit, mono), applies the
// device's input volume and hands every 20 ms as 160 bytes of A-law to its
// owner, on its own capture thread.
//
// Frames never come faster than real time: one buffer per BufferMs on
// absolute deadlines, whatever the device does (ALSA's null and file devices
// return at once).
class WaveDeviceReader {
public:
    // The input volume in tenths (0 to 20, 10 = unchanged) for a device name.
    // Called on the capture thread for every buffer, so it must be thread-safe.
    using VolumeLookup = std::function<int(const std::string& deviceName)>;

    explicit WaveDeviceReader(AudioBackend& backend = AlsaAudioBackend::Instance());
    // Stops capturing: wakes the capture thread, joins it and closes the device.
    virtual ~WaveDeviceReader();
    WaveDeviceReader(const WaveDeviceReader&) = delete;
    WaveDeviceReader& operator=(const WaveDeviceReader&) = delete;

    // Opens DeviceID and starts capturing; a device that cannot be opened
    // leaves the reader silent, with one line on the debugger output.
    void Open();
    // The work for one filled buffer: gain, A-law, delivery while Started. A
    // length that is not a whole number of 10 ms granules is not delivered.
    void WaveInProc(int16_t* samples, int byteCount);
    void ApplyGain(int byteCount, int16_t* samples);

    // Set OnSendWaveData before Started; set the rest before Open.
    TWaveDataEvent OnSendWaveData;
    std::atomic<bool> Started{false};
    ReportErrorThread* ErrorReporter = nullptr;
    VolumeLookup MicrophoneVolume;
    int BufferMs = CAPTURE_BUFFER_MS;
    // An index into the backend's capture devices; -1 is the default device.
    int DeviceID = -1;
    // Filled by Open: the name the console lists the device under, the key of the volume look-up.
    std::string DeviceName;
    // The last volume applied, in tenths; written by the capture thread,
    // readable from any thread.
    std::atomic<float> Gain{10.0f};

private:
    void CaptureLoop();
    // Waits for the next buffer's deadline; false when the reader is closing.
    bool WaitForDeadline(std::chrono::steady_clock::time_point deadline);
    void Deliver(const uint8_t* frame, int length);

    AudioBackend& m_backend;
    G711Codec Codec;
    std::unique_ptr<AudioCaptureStream> m_stream;
    std::thread m_thread;
    std::mutex m_lock;
    std::condition_variable m_closing;
    bool m_close = false;
};

} // namespace zelmora
