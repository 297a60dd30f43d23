// The wave devices on real ALSA, with the test configuration: "null" and
// "default" need no sound card; "knownsignal" captures a known file.

#include "media/G711Codec.h"
#include "media/WaveDeviceReader.h"
#include "media/WaveDeviceWriter.h"
#include "support/AlsaTestConfig.h"

#include <gtest/gtest.h>

#include <condition_variable>
#include <mutex>

using namespace zelmora;

namespace {

// Captures `count` frames from the device of that name, then closes it.
std::vector<std::vector<uint8_t>> CaptureFrames(const std::string& device, size_t count)
{
    test::UseAlsaTestConfig();
    std::mutex lock;
    std::condition_variable arrived;
    std::vector<std::vector<uint8_t>> frames;
    {
        WaveDeviceReader reader;
        reader.DeviceID = test::AlsaDeviceIndex(device);
        EXPECT_GE(reader.DeviceID, 0) << device;
        reader.OnSendWaveData = [&](const uint8_t* data, int length) {
            std::lock_guard guard(lock);
            if (frames.size() < count)
                frames.emplace_back(data, data + length);
            arrived.notify_all();
        };
        reader.Started = true;
        reader.Open();
        EXPECT_EQ(reader.DeviceName, device);
        std::unique_lock guard(lock);
        EXPECT_TRUE(arrived.wait_for(guard, std::chrono::seconds(5), [&] { return frames.size() >= count; }));
    } // the reader is closed and its thread joined here
    return frames;
}

} // namespace

TEST(AlsaWaveDevice, NullDeviceCapturesSilentFramesAndCloses)
{
    const auto frames = CaptureFrames("null", 3);
    ASSERT_EQ(frames.size(), 3u);
    for (const auto& frame : frames)
        EXPECT_EQ(frame, std::vector<uint8_t>(160, 0xD5)); // A-law silence
}

TEST(AlsaWaveDevice, FileDeviceDeliversTheKnownSignal)
{
    const auto frames = CaptureFrames("knownsignal", 5);
    ASSERT_EQ(frames.size(), 5u);
    const std::vector<int16_t> signal = test::KnownSignal(800);
    G711Codec codec;
    codec.Law = G711_ALAW;
    for (size_t n = 0; n < frames.size(); ++n) {
        std::vector<uint8_t> expected(160);
        int length = 160;
        codec.Encode(signal.data() + n * 160, 320, expected.data(), length);
        EXPECT_EQ(frames[n], expected) << "frame " << n;
    }
}

TEST(AlsaWaveDevice, WriterPlaysBatchesToTheDefaultDevice)
{
    test::UseAlsaTestConfig();
    WaveDeviceWriter writer;
    const std::vector<int16_t> frame(160, 1000);
    for (int n = 0; n < 8; ++n)
        writer.AddQueue(frame.data(), 320, false);
    writer.AddQueue(frame.data(), 320, true);
    writer.SetActive(false);
}
