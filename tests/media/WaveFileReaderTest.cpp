#include "media/WaveFileReader.h"

#include "media/G711Codec.h"
#include "platform/AutoResetEvent.h"
#include "platform/DebugTrace.h"
#include "platform/MediaTimer.h"
#include "runtime/ReportErrorInfo.h"
#include "runtime/ReportErrorThread.h"
#include "support/BoundedRun.h"
#include "support/WaveBytes.h"

#include <gtest/gtest.h>

#include <chrono>
#include <future>
#include <thread>
#include <stdexcept>

using namespace zelmora;
using namespace zelmora::test;

namespace {

struct Packet {
    int64_t time;
    std::vector<uint8_t> bytes;
};

// A reader that is never resumed: the test sets its clock and runs its
// passes, as the media timer would every 2 ms.
class WaveFileReaderTest : public ::testing::Test {
protected:
    WaveFileReaderTest() : reader([this] { return now; })
    {
        info.SetSendToDebugOutput(true);
        errors.SetInfo(&info);
        reader.OnSendWaveData = [this](const uint8_t* data, int length) {
            packets.push_back({now, std::vector<uint8_t>(data, data + length)});
        };
        reader.OnWavePlayDone = [this] { ++playDone; };
        reader.SetInterval(20);
    }

    void LoadFile(const std::vector<uint8_t>& bytes)
    {
        reader.FileName = WriteTempFile("player.wav", bytes);
        reader.PrepaidPayload();
    }

    // A ready payload whose packet n is filled with the byte n.
    void LoadPackets(int count)
    {
        std::vector<uint8_t> payload;
        for (int n = 0; n < count; ++n)
            payload.insert(payload.end(), 160, static_cast<uint8_t>(n));
        reader.PrepaidPayload(payload.data(), static_cast<int>(payload.size()));
    }

    // Runs 2 ms passes until the play ends or `limit` passes have run.
    void PlayToEnd(int limit = 100'000)
    {
        for (int pass = 0; pass < limit && playDone == 0; ++pass) {
            reader.RunPass();
            now += 2000;
        }
    }

    // Pins the next packet's due time: nothing goes out 1 us before
    // `gap` has passed since the previous packet, one packet goes out at it.
    void ExpectNextPacketAfter(int64_t gap, size_t index)
    {
        now = packets.back().time + gap - 1;
        reader.RunPass();
        ASSERT_EQ(packets.size(), index) << "packet " << index << " went out early";
        now += 1;
        reader.RunPass();
        ASSERT_EQ(packets.size(), index + 1) << "packet " << index << " did not go out on time";
    }

    ~WaveFileReaderTest() override
    {
        if (m_capturing)
            SetDebugOutputSink(m_previousSink);
    }

    // Sends the reader's error reports to `reported` for the rest of the test.
    void CaptureReports()
    {
        reader.ErrorReporter = &errors;
        m_previousSink = SetDebugOutputSink([this](const std::string& line) { reported.push_back(line); });
        m_capturing = true;
    }

    int64_t now = 1'000'000;
    ReportErrorInfo info;
    ReportErrorThread errors;
    std::vector<std::string> reported;
    WaveFileReader reader;
    std::vector<Packet> packets;
    int playDone = 0;

private:
    bool m_capturing = false;
    DebugOutputSink m_previousSink;
};

std::vector<int16_t> Ramp(size_t count)
{
    std::vector<int16_t> samples(count);
    for (size_t i = 0; i < count; ++i)
        samples[i] = static_cast<int16_t>(i * 37 % 20000 - 10000);
    return samples;
}

} // namespace

TEST_F(WaveFileReaderTest, TwoSecondFilePlaysAsHundredALawPacketsAndEnds)
{
    const std::vector<int16_t> samples = Ramp(16000);
    LoadFile(PcmWave(samples));
    reader.Start();
    EXPECT_TRUE(reader.IsActive());
    PlayToEnd();

    ASSERT_EQ(packets.size(), 100u);
    EXPECT_EQ(playDone, 1);
    EXPECT_FALSE(reader.IsActive());
    G711Codec alaw;
    alaw.Law = G711_ALAW;
    std::vector<uint8_t> expected(160);
    int length = 160;
    ASSERT_EQ(alaw.Encode(samples.data() + 99 * 160, 320, expected.data(), length), 0);
    EXPECT_EQ(packets.back().bytes, expected);
}

TEST_F(WaveFileReaderTest, PacketCountsFollowDataSizeAndInterval)
{
    const struct {
        const char* name;
        size_t dataBytes;
        int intervalMs;
        size_t packets;
        size_t packetBytes;
    } cases[] = {
        {"500 bytes: one packet, the last 80 codes never sent", 500, 20, 1, 160},
        {"exactly 10 ms is too little for a 20 ms packet", 160, 20, 0, 0},
        {"10 ms interval", 1600, 10, 10, 80},
        {"25 ms interval still packs 160 bytes", 3200, 25, 10, 160},
    };
    for (const auto& c : cases) {
        packets.clear();
        playDone = 0;
        reader.SetInterval(c.intervalMs);
        LoadFile(PcmWave(Ramp(c.dataBytes / 2)));
        reader.Start();
        PlayToEnd();
        EXPECT_EQ(packets.size(), c.packets) << c.name;
        if (!packets.empty())
            EXPECT_EQ(packets.front().bytes.size(), c.packetBytes) << c.name;
        EXPECT_EQ(playDone, 1) << c.name;
    }
}

TEST_F(WaveFileReaderTest, UnusableFilesLeaveNothingToPlay)
{
    const struct {
        const char* name;
        std::vector<uint8_t> bytes;
    } cases[] = {
        {"159 data bytes", PcmWave(Ramp(79))},
        {"stereo", PcmWave(Ramp(1600), FormatBody(1, 2, 8000, 16))},
        {"11025 Hz", PcmWave(Ramp(1600), FormatBody(1, 1, 11025, 16))},
        {"8-bit", PcmWave(Ramp(1600), FormatBody(1, 1, 8000, 8))},
        {"not PCM", PcmWave(Ramp(1600), FormatBody(3, 1, 8000, 16))},
        {"cut short", std::vector<uint8_t>(40, 'R')},
    };
    for (const auto& c : cases) {
        WaveFileReader fresh([this] { return now; });
        int done = 0;
        fresh.OnWavePlayDone = [&] { ++done; };
        fresh.FileName = WriteTempFile("unusable.wav", c.bytes);
        fresh.PrepaidPayload();
        // With nothing loaded, Start reports the end before it returns.
        fresh.Start();
        EXPECT_EQ(done, 1) << c.name;
        EXPECT_FALSE(fresh.IsActive()) << c.name;
    }
}

TEST_F(WaveFileReaderTest, FailedLoadAfterAnEarlierPayloadEndsAtTheFirstPass)
{
    LoadPackets(3);
    reader.Start();
    PlayToEnd();
    ASSERT_EQ(playDone, 1);

    reader.FileName = ::testing::TempDir() + "missing.wav";
    reader.PrepaidPayload();
    reader.Start();
    EXPECT_EQ(playDone, 1);
    reader.RunPass();
    EXPECT_EQ(playDone, 2);
    EXPECT_EQ(packets.size(), 3u);
}

TEST_F(WaveFileReaderTest, AdaptiveScheduleRunsFifteenMillisecondsAheadAtPacketTen)
{
    LoadPackets(1600);
    reader.Start();
    reader.RunPass();
    ASSERT_EQ(packets.size(), 1u); // packet 0 at the first pass
    for (size_t n = 1; n < 1600; ++n) {
        const int64_t gap = n == 11 ? 5000 : n <= 1500 ? 19'998 : 20'000;
        ExpectNextPacketAfter(gap, n);
        if (HasFatalFailure())
            return;
    }
}

// What the media timer learns from the player: when to wake it next. An idle
// player wants no tick; a new play wants its first pass at once; after a
// packet the wait runs to the next due time, and a due packet is woken for.
TEST_F(WaveFileReaderTest, PaceEventIfDueTellsTheWaitUntilTheNextPacket)
{
    EXPECT_EQ(WaveFileReader::NothingDue, reader.SetPaceEventIfDue()) << "nothing loaded";
    LoadPackets(3);
    EXPECT_EQ(WaveFileReader::NothingDue, reader.SetPaceEventIfDue()) << "loaded, not started";
    reader.Start();
    EXPECT_EQ(WaveFileReader::NothingDue, reader.SetPaceEventIfDue()) << "the first packet is due at once";
    reader.RunPass();
    ASSERT_EQ(1u, packets.size());
    EXPECT_EQ(19'998, reader.SetPaceEventIfDue());
    now += 19'997;
    EXPECT_EQ(1, reader.SetPaceEventIfDue());
    now += 1;
    EXPECT_EQ(WaveFileReader::NothingDue, reader.SetPaceEventIfDue()) << "due now: woken";
    reader.Stop();
    EXPECT_EQ(WaveFileReader::NothingDue, reader.SetPaceEventIfDue()) << "stopped";
}

// A player with a start phase sends a play's first packet at the next moment
// the clock stands at that phase of the interval (at once when it stands
// there already), and its schedule runs on from that packet. A restart looks
// for the phase again.
TEST_F(WaveFileReaderTest, StartPhasePlacesTheFirstPacketInTheInterval)
{
    struct Case {
        int64_t phase;
        int64_t startedAt;
        int64_t firstAt;
    };
    const Case cases[] = {
        {4000, 1'001'000, 1'004'000},  // later in this interval
        {4000, 1'006'000, 1'024'000},  // passed: the next interval's
        {4000, 1'004'000, 1'004'000},  // on the phase: at once
        {24'000, 1'001'000, 1'004'000}, // taken modulo the interval
        {-1, 1'001'000, 1'001'000},    // no phase: at once
    };
    for (const Case& c : cases) {
        packets.clear();
        reader.Stop();
        reader.StartPhase = c.phase;
        LoadPackets(5);
        now = c.startedAt;
        reader.Start();
        if (c.firstAt > now) {
            EXPECT_EQ(c.firstAt - now, reader.SetPaceEventIfDue()) << c.phase << " " << c.startedAt;
            now = c.firstAt - 1;
            reader.RunPass();
            EXPECT_TRUE(packets.empty()) << c.phase << " " << c.startedAt;
            now = c.firstAt;
        }
        reader.RunPass();
        ASSERT_EQ(packets.size(), 1u) << c.phase << " " << c.startedAt;
        EXPECT_EQ(packets[0].time, c.firstAt);
        ExpectNextPacketAfter(19'998, 1);
    }
}

TEST_F(WaveFileReaderTest, FixedScheduleKeepsTheIntervalAndCatchesUpLatePasses)
{
    reader.FixedPacing = true;
    LoadPackets(40);
    reader.Start();
    reader.RunPass();
    for (size_t n = 1; n < 20; ++n) {
        ExpectNextPacketAfter(20'000, n);
        if (HasFatalFailure())
            return;
    }
    // A pass 100 ms late: the due times stay, so the five packets owed go out
    // one a pass and the sixth waits for its own due time.
    const int64_t last = packets.back().time;
    now = last + 100'000;
    for (int pass = 0; pass < 6; ++pass)
        reader.RunPass();
    EXPECT_EQ(packets.size(), 25u);
    now = last + 120'000;
    reader.RunPass();
    EXPECT_EQ(packets.size(), 26u);
}

TEST_F(WaveFileReaderTest, LoopingStaysOnScheduleAcrossTenLoops)
{
    for (const bool fixed : {true, false}) {
        SCOPED_TRACE(fixed ? "fixed" : "adaptive");
        packets.clear();
        reader.FixedPacing = fixed;
        LoadPackets(5);
        reader.SetLoop(true);
        reader.Start();
        reader.RunPass();
        for (size_t n = 1; n < 50; ++n) {
            const int64_t gap = fixed ? 20'000 : n == 11 ? 5000 : 19'998;
            ExpectNextPacketAfter(gap, n);
            if (HasFatalFailure())
                return;
            EXPECT_EQ(packets.back().bytes.front(), n % 5);
        }
        EXPECT_EQ(playDone, 0);
        EXPECT_TRUE(reader.IsActive());
        reader.Stop();
        EXPECT_FALSE(reader.IsActive());
    }
}

TEST_F(WaveFileReaderTest, StopRewindsAndStartPlaysFromTheFirstPacket)
{
    reader.FixedPacing = true;
    LoadPackets(10);
    reader.Start();
    for (int pass = 0; pass < 8; ++pass) {
        reader.RunPass();
        now += 20'000;
    }
    ASSERT_EQ(packets.size(), 8u);
    reader.Stop();
    reader.RunPass();
    EXPECT_EQ(packets.size(), 8u);
    EXPECT_EQ(playDone, 0);

    reader.Start();
    reader.RunPass();
    ASSERT_EQ(packets.size(), 9u);
    EXPECT_EQ(packets.back().bytes.front(), 0);

    // Start while playing restarts from the first packet as well.
    reader.Start();
    reader.RunPass();
    EXPECT_EQ(packets.back().bytes.front(), 0);

    reader.FreeResource();
    reader.Start();
    EXPECT_EQ(playDone, 1);
}

TEST_F(WaveFileReaderTest, AnExceptionInThePassIsReportedAndThePacketSentAgain)
{
    CaptureReports();
    bool failOnce = true;
    reader.OnSendWaveData = [&](const uint8_t* data, int) {
        if (failOnce) {
            failOnce = false;
            throw std::runtime_error("send failed");
        }
        packets.push_back({now, {data[0]}});
    };
    reader.FixedPacing = true;
    LoadPackets(2);
    reader.Start();
    PlayToEnd();

    ASSERT_EQ(packets.size(), 2u);
    EXPECT_EQ(packets[0].bytes.front(), 0);
    EXPECT_EQ(playDone, 1);
    ASSERT_EQ(reported.size(), 1u);
    EXPECT_NE(reported[0].find("fn:WaveFileReader::Execute"), std::string::npos) << reported[0];
    EXPECT_NE(reported[0].find("send failed"), std::string::npos) << reported[0];
}

TEST_F(WaveFileReaderTest, AFailingSendIsReportedOnceThenCounted)
{
    CaptureReports();
    reader.OnSendWaveData = [](const uint8_t*, int) { throw std::runtime_error("socket gone"); };
    LoadPackets(2);
    reader.Start();
    PlayToEnd(1000);
    ASSERT_EQ(reported.size(), 1u);
    EXPECT_NE(reported[0].find("socket gone"), std::string::npos) << reported[0];
}

// The callbacks run without the player's lock: they may ask the player
// anything, and stopping never waits for a send in progress.
TEST_F(WaveFileReaderTest, CallbacksMayUseThePlayerAndStopDoesNotWaitForThem)
{
    bool activeDuringSend = false;
    bool activeAtEnd = true;
    reader.OnSendWaveData = [&](const uint8_t*, int) { activeDuringSend = reader.IsActive(); };
    reader.OnWavePlayDone = [&] { activeAtEnd = reader.IsActive(); };
    LoadPackets(1);
    reader.Start();
    RunWithin(std::chrono::seconds(10), "a pass whose callbacks ask the player", [&] { PlayToEnd(10); });
    EXPECT_TRUE(activeDuringSend);
    EXPECT_FALSE(activeAtEnd);

    std::promise<void> sending;
    std::promise<void> release;
    std::shared_future<void> released = release.get_future().share();
    reader.OnSendWaveData = [&](const uint8_t*, int) {
        sending.set_value();
        released.wait();
    };
    reader.Stop();
    reader.Start();
    std::thread pass([&] { reader.RunPass(); });
    sending.get_future().wait();
    RunWithin(std::chrono::seconds(10), "Stop during a send", [&] { reader.Stop(); });
    release.set_value();
    pass.join();
    EXPECT_FALSE(reader.IsActive());
}

TEST_F(WaveFileReaderTest, AFinishedPlayPlaysAgainAfterStop)
{
    LoadPackets(2);
    reader.Start();
    PlayToEnd();
    ASSERT_EQ(packets.size(), 2u);
    reader.Start(); // nothing left to play: the end is reported at once
    EXPECT_EQ(playDone, 2);
    reader.Stop();
    playDone = 0;
    reader.Start();
    PlayToEnd();
    ASSERT_EQ(packets.size(), 4u);
    EXPECT_EQ(packets[2].bytes.front(), 0);
    EXPECT_EQ(playDone, 1);
}

// The one real-time check: paced by the real media timer, the 50 packets of
// a one-second file arrive in about one second.
// With the media timer, and without one: a started player then paces itself
// by its wait time-out (an idle one sleeps until Start wakes it).
TEST(WaveFileReaderRealTime, OneSecondFileTakesAboutOneSecond)
{
    for (const bool withTimer : {true, false}) {
        std::atomic<int> sent{0};
        AutoResetEvent done;
        // Declared after what its callbacks touch, so that it is joined first.
        WaveFileReader reader;
        reader.OnSendWaveData = [&](const uint8_t*, int) { ++sent; };
        reader.OnWavePlayDone = [&] { done.Set(); };
        reader.SetInterval(20);
        reader.FileName = WriteTempFile("one-second.wav", PcmWave(std::vector<int16_t>(8000, 100)));
        reader.PrepaidPayload();
        reader.Resume();
        MediaTimer timer(2000, [&] { return reader.SetPaceEventIfDue(); });
        if (withTimer)
            timer.Start();
        // Long enough for the idle thread to settle into its wait.
        std::this_thread::sleep_for(std::chrono::milliseconds(50));

        const auto started = std::chrono::steady_clock::now();
        reader.Start();
        ASSERT_TRUE(done.Wait(5000)) << withTimer;
        const auto elapsed = std::chrono::steady_clock::now() - started;
        timer.Stop();

        EXPECT_EQ(sent.load(), 50) << withTimer;
        // Packet 49 is due 49 intervals, less the adaptive lead, after packet 0.
        EXPECT_GE(elapsed, std::chrono::milliseconds(940)) << withTimer;
        EXPECT_LE(elapsed, std::chrono::milliseconds(1300)) << withTimer;
    }
}
