#include "GroupStations.h"

#include "console/StatusCounts.h"
#include "session/BroadcastKind.h"
#include "support/ALawCodes.h"
#include "support/AlsaTestConfig.h"
#include "support/WaveBytes.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <fstream>
#include <functional>

using namespace zelmora;
using namespace zelmora::test;

namespace {

// A second of a rising tone: no packet of it looks like another or like silence.
std::vector<int16_t> Sweep()
{
    std::vector<int16_t> samples(8000);
    double phase = 0.0;
    for (size_t i = 0; i < samples.size(); ++i) {
        phase += 2.0 * M_PI * (200.0 + 3000.0 * static_cast<double>(i) / 8000.0) / 8000.0;
        samples[i] = static_cast<int16_t>(12000.0 * std::sin(phase));
    }
    return samples;
}

// A run-now schedule played to the group's stations, started by hand as the
// schedule poller starts it.
class BroadcastLoopback : public GroupStations {
public:
    explicit BroadcastLoopback(AudioBackend* soundCard = nullptr) : GroupStations(2, soundCard) {}

    // Each station's SIPp has ended with success (the volume MESSAGE, the
    // INVITE it answered, the ACK and the closing BYE), the session is idle
    // again, and each station received RTP payload type 8 at 50 packets a
    // second that holds `audio` (A-law); one BroadcastLog row names the group.
    void ExpectBroadcastTo(int seat, const std::vector<uint8_t>& audio)
    {
        ExpectEveryStationDone();
        ASSERT_TRUE(WaitFor([&] { return engine.Session(seat).IsIdle(); }));
        mediaTimer.Stop();
        for (Station& station : stations) {
            SCOPED_TRACE(station.number);
            ExpectStream(station.rtp->Packets(), audio);
        }
        const DatabaseRows rows = engine.core.GetConfigDatabase().Query(
            "SELECT BroadcastType,BroadcastTarget,FailureTarget FROM BroadcastLog", {});
        ASSERT_EQ(1u, rows.size());
        EXPECT_EQ("", rows[0].Text(2));
        EXPECT_NE(std::string::npos, rows[0].Text(1).find("Lobby")) << rows[0].Text(1);
    }

    // Starts the schedule with a music file of the samples; the seat, or -1.
    int StartPlayingFile(const std::vector<int16_t>& samples)
    {
        const std::string music = WriteMusic("played.wav", samples);
        return StartPlanBroadcast([&](CallSessionCustomerInfo& info) {
            info.PlaySource = 0;
            info.PlanMusic = music;
        });
    }

private:
    static void ExpectStream(const std::vector<RtpReceiver::Packet>& packets, const std::vector<uint8_t>& expected)
    {
        ASSERT_GE(packets.size(), expected.size() / 160);
        std::vector<uint8_t> audio;
        for (size_t i = 0; i < packets.size(); ++i) {
            const std::vector<uint8_t>& bytes = packets[i].bytes;
            ASSERT_GT(bytes.size(), 12u);
            EXPECT_EQ(8, bytes[1] & 0x7F) << "packet " << i;
            EXPECT_EQ(172u, bytes.size()) << "packet " << i;
            if (i > 0) {
                const std::vector<uint8_t>& previous = packets[i - 1].bytes;
                const uint16_t step = static_cast<uint16_t>(((bytes[2] << 8) | bytes[3]) -
                                                            ((previous[2] << 8) | previous[3]));
                EXPECT_EQ(1, step) << "packet " << i;
            }
            audio.insert(audio.end(), bytes.begin() + 12, bytes.end());
        }
        EXPECT_NE(std::search(audio.begin(), audio.end(), expected.begin(), expected.end()), audio.end())
            << "the expected A-law bytes are not in the " << audio.size() << " bytes received";
        // 20 ms a packet: the whole stream takes its length in time, give or
        // take the scheduling of a loaded machine.
        const double seconds =
            std::chrono::duration<double>(packets.back().arrival - packets.front().arrival).count();
        const double rate = static_cast<double>(packets.size() - 1) / seconds;
        EXPECT_GT(rate, 40.0);
        EXPECT_LT(rate, 60.0);
    }
};

} // namespace

TEST(BroadcastLoopback, AWaveFileReachesEveryStationAsPcmaAtFiftyPacketsASecond)
{
    BroadcastLoopback f;
    const std::vector<int16_t> samples = Sweep();
    const int seat = f.StartPlayingFile(samples);
    ASSERT_GE(seat, 0);

    f.ExpectBroadcastTo(seat, EncodeALaw(samples));
}

// A schedule has no caller on the line: while its stations listen, the status
// bar counts its session as connected, not as in progress.
TEST(BroadcastLoopback, TheStatusBarCountsAPlayingScheduleAsConnected)
{
    BroadcastLoopback f;
    const std::vector<int16_t> samples = Sweep();
    const int seat = f.StartPlayingFile(samples);
    ASSERT_GE(seat, 0);
    StatusSnapshot playing;
    ASSERT_TRUE(WaitFor([&] {
        playing = f.engine.core.GetStatusSnapshot();
        const std::vector<CALL_STATE>& legs = playing.Sessions.at(static_cast<size_t>(seat)).CalledStates;
        return std::find(legs.begin(), legs.end(), CONNECTED) != legs.end();
    }));
    const StatusCounts counts = StatusCounts::Count(playing);
    EXPECT_EQ(counts.Connected, 1);
    EXPECT_EQ(counts.Progress, 0);
    EXPECT_EQ(counts.Idle, static_cast<int>(playing.Sessions.size()) - 1);
    EXPECT_TRUE(counts.ScheduleBroadcasting);

    f.ExpectBroadcastTo(seat, EncodeALaw(samples));
}

// The capture device plays a known signal from a file: its first half second.
TEST(BroadcastLoopback, TheMicrophoneReachesEveryStationAsPcmaAtFiftyPacketsASecond)
{
    UseAlsaTestConfig();
    BroadcastLoopback f(&AlsaAudioBackend::Instance());

    const int seat = f.StartPlanBroadcast([&](CallSessionCustomerInfo& info) {
        info.PlaySource = 1;
        info.MicrophoneSource = "knownsignal";
        // Long enough that the stations are connected and capture is running
        // before the time is up on a slow (sanitizer) build; the check below
        // looks only at the signal's start.
        info.PlayMicrophoneTime = 3;
    });
    ASSERT_GE(seat, 0);

    const std::vector<int16_t> signal = KnownSignal(2400);
    f.ExpectBroadcastTo(seat, EncodeALaw(std::vector<int16_t>(signal.begin() + 800, signal.end())));
}
