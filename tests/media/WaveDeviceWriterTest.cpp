/*
 * Tests a wave-output writer that opens the backend's playback device on its first write and plays
 * 16-bit PCM. Frames queued without the clip flag are staged and played in batches of eight. Clips
 * are written one at a time, each waiting until the previous one has had time to play. Stop and
 * SetActive(false) drop what is playing and release a waiting writer, and the owner's calls must
 * not block behind a slow device.
 */
#include "media/WaveDeviceWriter.h"

#include "support/BoundedRun.h"
#include "support/FakeAudioBackend.h"

#include <gtest/gtest.h>

#include <future>
#include <thread>

using namespace zelmora;
using namespace zelmora::test;
using namespace std::chrono;

// Each 320-byte frame is 160 samples. Seven frames stage 2240 bytes without playing; the eighth
// plays all 8 × 160 = 1280 sample frames in one write.
TEST(WaveDeviceWriter, EighthStagedFramePlaysTheWholeBatch)
{
    FakeAudioBackend backend;
    WaveDeviceWriter writer(backend);
    EXPECT_EQ(backend.playbackOpens, 0) << "opened before the first write";
    const std::vector<int16_t> frame(160, 500);

    for (int n = 0; n < 7; ++n)
        writer.AddQueue(frame.data(), 320, false);
    EXPECT_EQ(backend.playbackOpens, 1);
    EXPECT_TRUE(backend.Writes().empty()) << "2240 staged bytes played";

    writer.AddQueue(frame.data(), 320, false);
    ASSERT_EQ(backend.Writes().size(), 1u);
    EXPECT_EQ(backend.Writes()[0].frames, 1280);

    // Staging starts again empty; ClearBuffer empties it too.
    for (int n = 0; n < 7; ++n)
        writer.AddQueue(frame.data(), 320, false);
    // ClearBuffer drops the seven staged frames, so the next frame starts a new batch and nothing
    // plays.
    writer.ClearBuffer();
    writer.AddQueue(frame.data(), 320, false);
    EXPECT_EQ(backend.Writes().size(), 1u);
}

TEST(WaveDeviceWriter, NextClipWaitsUntilThePreviousHasPlayed)
{
    FakeAudioBackend backend;
    WaveDeviceWriter writer(backend);
    const std::vector<int16_t> clip(200, 500); // 25 ms
    writer.AddQueue(clip.data(), 400, true);
    writer.AddQueue(clip.data(), 400, true);
    const std::vector<PlaybackRecord> writes = backend.Writes();
    ASSERT_EQ(writes.size(), 2u);
    // The second write comes at least the first clip's 25 ms of playing time after the first.
    EXPECT_GE(writes[1].time - writes[0].time, milliseconds(25));

    // Stop drops what plays: the next clip goes out at once.
    writer.Stop();
    writer.AddQueue(clip.data(), 400, true);
    EXPECT_EQ(backend.Writes().size(), 3u);
}

// A second one-second clip waits for the first to play. SetActive(false) must wake it without
// writing, and while the writer is inactive later clips are not played either.
TEST(WaveDeviceWriter, ClearingActiveReleasesAWaitingWriterWithoutPlaying)
{
    FakeAudioBackend backend;
    WaveDeviceWriter writer(backend);
    const std::vector<int16_t> second(8000, 500);
    writer.AddQueue(second.data(), 16000, true);

    const auto started = steady_clock::now();
    std::thread waiting([&] { writer.AddQueue(second.data(), 16000, true); });
    std::this_thread::sleep_for(milliseconds(20)); // let it reach the wait; either order passes
    writer.SetActive(false);
    waiting.join();

    // 900 ms is under the 1000 ms that 8000 samples take to play, so passing means the waiting
    // writer was released rather than left to wait out the clip.
    EXPECT_LT(steady_clock::now() - started, milliseconds(900)) << "the waiting writer was not released";
    EXPECT_EQ(backend.Writes().size(), 1u);
    writer.AddQueue(second.data(), 320, true);
    EXPECT_EQ(backend.Writes().size(), 1u);
}

// Opening the device and writing to it may block; the owner's calls on the
// writer's state must not wait for that.
TEST(WaveDeviceWriter, ASlowDeviceDoesNotHoldUpTheOwner)
{
    // The first call into the device is the open, the second the write.
    FakeAudioBackend backend;
    // One pair per blocked backend call: entered signals that the call has begun, and leave lets
    // it return.
    std::promise<void> entered[2];
    std::promise<void> leave[2];
    const std::shared_future<void> mayLeave[2] = {leave[0].get_future().share(), leave[1].get_future().share()};
    std::atomic<int> calls{0};
    // Runs inside every playback call. The first two calls, the open and the write, stay blocked
    // until the test lets them go.
    backend.onPlaybackCall = [&] {
        const int call = calls++;
        if (call < 2) {
            entered[call].set_value();
            mayLeave[call].wait();
        }
    };
    WaveDeviceWriter writer(backend);
    const std::vector<int16_t> clip(160, 500);
    std::thread writing([&] { writer.AddQueue(clip.data(), 320, true); });
    for (int call = 0; call < 2; ++call) {
        entered[call].get_future().wait();
        // While the device call is held, ClearBuffer and SetActive(true) on this thread must
        // finish within 10 seconds.
        RunWithin(std::chrono::seconds(10), "ClearBuffer and SetActive beside a blocked device", [&] {
            writer.ClearBuffer();
            writer.SetActive(true);
        });
        leave[call].set_value();
    }
    writing.join();
    EXPECT_EQ(backend.Writes().size(), 1u);
}

// A failing open is tried once. The later clip and frame both return without retrying and without
// writing.
TEST(WaveDeviceWriter, UnopenableDeviceIsTriedOnceAndEveryWriteReturns)
{
    FakeAudioBackend backend;
    backend.failOpen = true;
    WaveDeviceWriter writer(backend);
    const std::vector<int16_t> clip(1600, 500);
    writer.AddQueue(clip.data(), 3200, true);
    writer.AddQueue(clip.data(), 3200, false);
    EXPECT_EQ(backend.playbackOpens, 1);
    EXPECT_TRUE(backend.Writes().empty());
}
