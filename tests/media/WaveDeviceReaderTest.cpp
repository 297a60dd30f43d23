/*
 * Tests a wave-input reader that takes 16-bit PCM buffers from an audio backend, scales them by
 * the device's microphone volume, A-law encodes them and hands them to OnSendWaveData.
 * FakeAudioBackend supplies a sample ramp, a device name and an optional open failure. Delivery
 * needs Started to be set. After Open, buffers arrive on a capture thread, so tests read frames
 * and Gain across threads.
 */
#include "media/WaveDeviceReader.h"

#include "support/ALawCodes.h"
#include "support/FakeAudioBackend.h"

#include <gtest/gtest.h>

#include <condition_variable>
#include <mutex>
#include <thread>

using namespace zelmora;
using namespace zelmora::test;

// The factor is volume/10 in single precision, and results are truncated toward zero and clipped
// to int16: at volume 5, 301 gives 150 and -7 gives -3. Above volume 10, samples within ±300 are
// left as they are (at volume 20, 300 stays 300 but 301 becomes 602).
TEST(WaveDeviceReader, GainFollowsTheDeviceVolumeInSinglePrecision)
{
    const std::vector<int16_t> input{0, 7, -7, 300, -300, 301, 1000, -1000, 20000, -20000, 32767, -32768};
    const struct {
        int volume;
        std::vector<int16_t> expected;
    } cases[] = {
        {10, input},
        {20, {0, 7, -7, 300, -300, 602, 2000, -2000, 32767, -32768, 32767, -32768}},
        {5, {0, 3, -3, 150, -150, 150, 500, -500, 10000, -10000, 16383, -16384}},
        {0, {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}},
        // 0.7 is not exact: single precision gives 700 where double would give 699.
        {7, {0, 4, -4, 210, -210, 210, 700, -700, 14000, -14000, 22936, -22937}},
    };
    FakeAudioBackend backend;
    for (const auto& c : cases) {
        WaveDeviceReader reader(backend);
        std::string askedFor = "unasked";
        reader.DeviceName = "USB Mic";
        reader.MicrophoneVolume = [&](const std::string& name) {
            askedFor = name;
            return c.volume;
        };
        std::vector<int16_t> samples = input;
        // The length is in bytes, two per sample.
        reader.ApplyGain(static_cast<int>(samples.size() * 2), samples.data());
        EXPECT_EQ(samples, c.expected) << "volume " << c.volume;
        // Gain holds the raw volume (7 for volume 7), not the factor.
        EXPECT_EQ(reader.Gain, static_cast<float>(c.volume));
        EXPECT_EQ(askedFor, "USB Mic");
    }
}

// At 8 kHz a 10 ms granule is 80 samples, or 160 bytes. So 320 and 480 bytes pass and 300 does
// not. Each sample becomes one A-law byte, so 480 bytes give 240.
TEST(WaveDeviceReader, DeliversWholeGranulesOnlyWhileStarted)
{
    FakeAudioBackend backend;
    WaveDeviceReader reader(backend);
    std::vector<std::vector<uint8_t>> frames;
    reader.OnSendWaveData = [&](const uint8_t* data, int length) { frames.emplace_back(data, data + length); };

    std::vector<int16_t> samples(240);
    for (size_t i = 0; i < samples.size(); ++i)
        samples[i] = FakeAudioBackend::RampSample(static_cast<int>(i));

    std::vector<int16_t> buffer = samples;
    // Started is still false, so this buffer is dropped.
    reader.WaveInProc(buffer.data(), 320);
    EXPECT_TRUE(frames.empty()) << "delivered before Started";

    reader.Started = true;
    reader.WaveInProc(buffer.data(), 320);
    ASSERT_EQ(frames.size(), 1u);
    // Only the first 160 of the 240 samples are encoded, because the length given was 320 bytes.
    EXPECT_EQ(frames[0], EncodeALaw(std::vector<int16_t>(samples.begin(), samples.begin() + 160)));

    reader.WaveInProc(buffer.data(), 300);
    EXPECT_EQ(frames.size(), 1u) << "a length that is not a whole 10 ms was delivered";

    // A 30 ms buffer still fits the frame buffer.
    reader.WaveInProc(buffer.data(), 480);
    ASSERT_EQ(frames.size(), 2u);
    EXPECT_EQ(frames[1].size(), 240u);
}

// The capture thread writes Gain for every buffer; the console reads it.
TEST(WaveDeviceReader, GainIsReadableWhileCapturing)
{
    FakeAudioBackend backend;
    WaveDeviceReader reader(backend);
    // The loop below polls Gain on this thread while the capture thread writes it.
    reader.MicrophoneVolume = [](const std::string&) { return 14; };
    reader.OnSendWaveData = [](const uint8_t*, int) {};
    reader.Started = true;
    reader.Open();
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (reader.Gain != 14.0f && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    EXPECT_EQ(reader.Gain, 14.0f) << "no buffer was captured within 10 s";
}

// After Open, DeviceName comes from the backend. Leaving the inner block destroys the reader,
// which must stop delivering before the captured lock and vector are read below.
TEST(WaveDeviceReader, CapturesConsecutiveFramesAndStopsWhenDestroyed)
{
    FakeAudioBackend backend;
    std::mutex lock;
    std::condition_variable arrived;
    std::vector<std::vector<uint8_t>> frames;
    {
        WaveDeviceReader reader(backend);
        reader.DeviceID = 1;
        reader.Open();
        EXPECT_EQ(reader.DeviceName, "Microphone");
        reader.OnSendWaveData = [&](const uint8_t* data, int length) {
            std::lock_guard guard(lock);
            frames.emplace_back(data, data + length);
            arrived.notify_all();
        };
        reader.Started = true;
        std::unique_lock guard(lock);
        // The callback takes the same lock, so frames is only read between deliveries.
        ASSERT_TRUE(arrived.wait_for(guard, std::chrono::seconds(5), [&] { return frames.size() >= 3; }));
    }
    std::lock_guard guard(lock);
    ASSERT_GE(frames.size(), 3u);
    // Buffers captured before Started are dropped, so find the first frame in
    // the ramp; the next two must follow it without a gap.
    auto chunk = [](int index) {
        std::vector<int16_t> samples(160);
        for (int i = 0; i < 160; ++i)
            samples[static_cast<size_t>(i)] = FakeAudioBackend::RampSample(index * 160 + i);
        return EncodeALaw(samples);
    };
    // Frames captured before Started are dropped, so search up to 50 ramp chunks for the place
    // where the first delivered frame starts.
    int first = 0;
    while (first < 50 && chunk(first) != frames[0])
        ++first;
    ASSERT_LT(first, 50);
    EXPECT_EQ(frames[1], chunk(first + 1));
    EXPECT_EQ(frames[2], chunk(first + 2));
}

// When the backend cannot open, the reader keeps the name "Default" and never delivers, even with
// Started set.
TEST(WaveDeviceReader, UnopenableDeviceStaysSilent)
{
    FakeAudioBackend backend;
    backend.failOpen = true;
    WaveDeviceReader reader(backend);
    reader.OnSendWaveData = [](const uint8_t*, int) { FAIL() << "delivered from a device that did not open"; };
    reader.Started = true;
    reader.Open();
    EXPECT_EQ(reader.DeviceName, "Default");
}
