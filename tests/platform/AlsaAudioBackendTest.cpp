/*
 * Checks the ALSA backend under a test configuration: the capture devices it lists, the samples
 * read from one device, a refused device index and writes to a playback stream. Each test first
 * calls UseAlsaTestConfig, so devices and indices come from that configuration, not from the
 * machine's sound cards.
 */
#include "platform/AlsaAudioBackend.h"

#include "support/AlsaTestConfig.h"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>

using namespace zelmora;

TEST(AlsaAudioBackend, ListsTheConfiguredCaptureDevices)
{
    test::UseAlsaTestConfig();
    const std::vector<AudioDeviceInfo> devices = AlsaAudioBackend::Instance().CaptureDevices();
    std::vector<std::string> names;
    for (const AudioDeviceInfo& device : devices)
        names.push_back(device.Name);
    EXPECT_EQ(names, (std::vector<std::string>{"default", "null", "knownsignal"}));
    EXPECT_EQ(devices.front().Description, "No sound card");
}

TEST(AlsaAudioBackend, CapturesTheKnownSignal)
{
    test::UseAlsaTestConfig();
    // The index is looked up by name, so the test does not depend on the device's place in the
    // list.
    const int knownSignal = test::AlsaDeviceIndex("knownsignal");
    int error = 0;
    auto stream = AlsaAudioBackend::Instance().OpenCapture(knownSignal, error);
    ASSERT_NE(stream, nullptr) << error;

    std::vector<int16_t> captured(800);
    ASSERT_EQ(stream->Read(captured.data(), 800), 800);
    EXPECT_EQ(captured, test::KnownSignal(800));
}

TEST(AlsaAudioBackend, RefusesAnUnknownDeviceIndexAndPlaysToNull)
{
    test::UseAlsaTestConfig();
    int error = 0;
    // Only three devices are configured, so index 99 names none: a null stream and a negative
    // error.
    EXPECT_EQ(AlsaAudioBackend::Instance().OpenCapture(99, error), nullptr);
    EXPECT_LT(error, 0);

    auto playback = AlsaAudioBackend::Instance().OpenPlayback(error);
    ASSERT_NE(playback, nullptr) << error;
    const std::vector<int16_t> samples(1600, 1000);
    EXPECT_EQ(playback->Write(samples.data(), 1600), 1600);
    // After Stop the stream still takes all 160 samples.
    playback->Stop();
    EXPECT_EQ(playback->Write(samples.data(), 160), 160);
}
