// The wave devices on real ALSA, with the test configuration: "null" and
// "default" need no sound card; "knownsignal" captures a known file.

#include "media/G711Codec.h"
#include "media/WaveDeviceReader.h"
#include "media/WaveDeviceWriter.h"
#include "support/AlsaTestConfig.h"
#include "support/TempFolder.h"

#include <gtest/gtest.h>

#include <condition_variable>
#include <cstdlib>
#include <fstream>
#include <mutex>

using namespace zelmora;

namespace {

// Captures `count` frames from the device of that name, then closes it; the
// reader names the device as the console lists it, by `listedName`.
std::vector<std::vector<uint8_t>> CaptureFrames(const std::string& device, const std::string& listedName, size_t count)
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
        EXPECT_EQ(reader.DeviceName, listedName);
        std::unique_lock guard(lock);
        EXPECT_TRUE(arrived.wait_for(guard, std::chrono::seconds(5), [&] { return frames.size() >= count; }));
    } // the reader is closed and its thread joined here
    return frames;
}

} // namespace

TEST(AlsaWaveDevice, NullDeviceCapturesSilentFramesAndCloses)
{
    const auto frames = CaptureFrames("null", "Discards playback, captures silence", 3);
    ASSERT_EQ(frames.size(), 3u);
    for (const auto& frame : frames)
        EXPECT_EQ(frame, std::vector<uint8_t>(160, 0xD5)); // A-law silence
}

TEST(AlsaWaveDevice, FileDeviceDeliversTheKnownSignal)
{
    const auto frames = CaptureFrames("knownsignal", "Captures the known test signal", 5);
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
    test::TempFolder folder;
    const std::string copy = folder.File("played.raw");
    setenv("ZELMORA_PLAYBACK_FILE", copy.c_str(), 1);
    std::vector<int16_t> played;
    {
        WaveDeviceWriter writer;
        const std::vector<int16_t> frame(160, 1000);
        for (int n = 0; n < 8; ++n)
            writer.AddQueue(frame.data(), 320, false);
        const std::vector<int16_t> clip(160, -1000);
        writer.AddQueue(clip.data(), 320, true);
        writer.SetActive(false);
    } // closed here, so the copy is complete
    unsetenv("ZELMORA_PLAYBACK_FILE");
    std::ifstream file(copy, std::ios::binary);
    for (uint8_t bytes[2]; file.read(reinterpret_cast<char*>(bytes), 2);)
        played.push_back(static_cast<int16_t>(bytes[0] | bytes[1] << 8));
    // The batch of eight frames, then the clip.
    ASSERT_EQ(played.size(), 9u * 160u);
    EXPECT_EQ(played.front(), 1000);
    EXPECT_EQ(played[8 * 160 - 1], 1000);
    EXPECT_EQ(played[8 * 160], -1000);
    EXPECT_EQ(played.back(), -1000);
}
