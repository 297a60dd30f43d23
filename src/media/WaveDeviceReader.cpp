#include "media/WaveDeviceReader.h"

#include "platform/DateTimeText.h"
#include "platform/DebugTrace.h"
#include "runtime/ReportErrorThread.h"

#include <algorithm>
#include <cstdlib>
#include <exception>
#include <vector>

namespace zelmora {

namespace {

constexpr int kFrameBufferBytes = 240;
// After a stall the device hands over what it kept; no more than this may
// then go out faster than real time.
constexpr int kMaxCatchUpBuffers = CAPTURE_BUFFER_COUNT;
constexpr int kBytesPerMs = 16;

// |s| × factor in single precision, truncated toward zero and limited to `limit`.
int ScaledMagnitude(int sample, float factor, float limit)
{
    const float scaled = static_cast<float>(std::abs(sample)) * factor;
    return static_cast<int>(scaled > limit ? limit : scaled);
}

} // namespace

WaveDeviceReader::WaveDeviceReader(AudioBackend& backend) : m_backend(backend)
{
    Codec.Law = G711_ALAW;
}

WaveDeviceReader::~WaveDeviceReader()
{
    Started = false;
    {
        std::lock_guard guard(m_lock);
        m_close = true;
    }
    m_closing.notify_all();
    if (m_thread.joinable())
        m_thread.join();
    if (m_stream) {
        m_stream.reset();
        WriteDebugOutput("WIM_CLOSE");
    }
}

void WaveDeviceReader::Open()
{
    if (m_stream)
        return;
    DeviceName.clear();
    const std::vector<AudioDeviceInfo> devices = m_backend.CaptureDevices();
    // The volume is keyed by the name the console lists the device under (its
    // description), so the reader takes that name. The default device takes
    // its name (and so its volume) from the first device.
    const int named = DeviceID == -1 ? 0 : DeviceID;
    if (named >= 0 && static_cast<size_t>(named) < devices.size())
        DeviceName = devices[static_cast<size_t>(named)].Description;

    int error = 0;
    m_stream = m_backend.OpenCapture(DeviceID, error);
    if (!m_stream) {
        WriteDebugOutput("waveInOpen Error:" + std::to_string(error));
        return;
    }
    WriteDebugOutput("WIM_OPEN");
    m_thread = std::thread([this] { CaptureLoop(); });
}

void WaveDeviceReader::CaptureLoop()
{
    const int frames = BufferMs * kBytesPerMs / 2;
    std::vector<int16_t> buffer(static_cast<size_t>(frames > 0 ? frames : 0));
    const auto bufferTime = std::chrono::milliseconds(BufferMs);
    auto deadline = std::chrono::steady_clock::now();
    while (!buffer.empty()) {
        const int got = m_stream->Read(buffer.data(), frames);
        if (got < 0) {
            WriteDebugOutput("WIM_DATA:waveInAddBuffer Error!");
            return;
        }
        deadline = std::max(deadline + bufferTime, std::chrono::steady_clock::now() - kMaxCatchUpBuffers * bufferTime);
        if (!WaitForDeadline(deadline))
            return;
        WaveInProc(buffer.data(), got * 2);
    }
}

bool WaveDeviceReader::WaitForDeadline(std::chrono::steady_clock::time_point deadline)
{
    std::unique_lock guard(m_lock);
    return !m_closing.wait_until(guard, deadline, [this] { return m_close; });
}

void WaveDeviceReader::WaveInProc(int16_t* samples, int byteCount)
{
    if (!Started || !OnSendWaveData)
        return;
    ApplyGain(byteCount, samples);
    uint8_t frame[kFrameBufferBytes];
    int length = kFrameBufferBytes;
    if (Codec.Encode(samples, byteCount, frame, length) == 0)
        Deliver(frame, length);
}

void WaveDeviceReader::Deliver(const uint8_t* frame, int length)
{
    // This runs on the capture thread: nothing may escape it.
    try {
        OnSendWaveData(frame, length);
    } catch (const std::exception& error) {
        if (ErrorReporter != nullptr)
            ErrorReporter->ReportErrorThreadSafe(ReportTimeText(), "WaveDeviceReader::WaveInProc", __LINE__,
                                                 error.what());
        else
            WriteDebugOutput(std::string("WaveDeviceReader::WaveInProc: ") + error.what());
    }
}

void WaveDeviceReader::ApplyGain(int byteCount, int16_t* samples)
{
    const float gain = static_cast<float>(MicrophoneVolume ? MicrophoneVolume(DeviceName) : 10);
    Gain = gain;
    if (gain == 10.0f)
        return;
    const float factor = 0.1f * gain;
    const int count = byteCount / 2;
    for (int i = 0; i < count; ++i) {
        const int sample = samples[i];
        if (factor >= 1.0f) {
            // Amplifying leaves the noise floor alone.
            if (sample > 300)
                samples[i] = static_cast<int16_t>(ScaledMagnitude(sample, factor, 32767.0f));
            else if (sample < -300)
                samples[i] = static_cast<int16_t>(-ScaledMagnitude(sample, factor, 32768.0f));
        } else if (sample > 0) {
            samples[i] = static_cast<int16_t>(ScaledMagnitude(sample, factor, 32767.0f));
        } else if (sample < 0) {
            samples[i] = static_cast<int16_t>(-ScaledMagnitude(sample, factor, 32768.0f));
        }
    }
}

} // namespace zelmora
