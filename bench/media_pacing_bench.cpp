// How late the media timer ticks and the wave players send, as the five
// sessions of a default installation run them: ten players (five on the
// adaptive schedule, five on the fixed one) looping 20 ms packets, all paced
// by one media timer that ticks every 2 ms and wakes each player when its
// packet is due.
//
//   media_pacing_bench [seconds]     (default 10)
//
// Lateness of a packet = the time it was handed over - the due time its
// player's schedule gave it, reported as median and 99th percentile in
// microseconds; besides, how often the timer ticked.

#include "media/WaveFileReader.h"
#include "platform/MediaTimer.h"
#include "platform/RealTimePriority.h"
#include "platform/TickCount.h"

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <thread>
#include <vector>

using namespace zelmora;

namespace {

constexpr int kPlayers = 10;
constexpr int kIntervalMs = 20;
constexpr int64_t kTickUs = 2000;

struct Player {
    std::unique_ptr<WaveFileReader> reader = std::make_unique<WaveFileReader>();
    std::vector<int64_t> sendTimes;
    bool fixed = false;
};

void PrintPercentiles(const char* what, std::vector<int64_t> lateness)
{
    if (lateness.empty()) {
        std::printf("%-28s no samples\n", what);
        return;
    }
    std::sort(lateness.begin(), lateness.end());
    const auto at = [&](size_t percent) { return lateness[std::min(lateness.size() - 1, lateness.size() * percent / 100)]; };
    std::printf("%-28s n=%-7zu median %5lld us   p99 %6lld us   max %6lld us\n", what, lateness.size(),
                static_cast<long long>(at(50)), static_cast<long long>(at(99)),
                static_cast<long long>(lateness.back()));
}

// Replays each player's schedule from its own send times.
std::vector<int64_t> PacketLateness(const std::vector<Player>& players, int64_t startedUs, bool fixed)
{
    std::vector<int64_t> lateness;
    for (const Player& player : players) {
        if (player.fixed != fixed || player.sendTimes.empty())
            continue;
        lateness.push_back(player.sendTimes[0] - startedUs);
        int64_t due = 0;
        for (size_t k = 0; k + 1 < player.sendTimes.size(); ++k) {
            due = WaveFileReader::NextDueTime(static_cast<int64_t>(k), due, player.sendTimes[k],
                                              int64_t{kIntervalMs} * 1000, fixed);
            lateness.push_back(player.sendTimes[k + 1] - due);
        }
    }
    return lateness;
}

} // namespace

int main(int argc, char** argv)
{
    // The same request the timer and the players make for themselves.
    const bool realTime = RequestRealTimePriority(RealTimeRank::Pacing);
    const int seconds = argc > 1 ? std::max(1, std::atoi(argv[1])) : 10;
    const size_t packetsPerPlayer = static_cast<size_t>(seconds) * 1000 / kIntervalMs + 10;

    // One second of A-law silence, looped.
    const std::vector<uint8_t> payload(8000, 0xD5);
    std::vector<Player> players(kPlayers);
    for (int i = 0; i < kPlayers; ++i) {
        Player& player = players[static_cast<size_t>(i)];
        player.fixed = i % 2 == 1;
        player.sendTimes.reserve(packetsPerPlayer);
        player.reader->OnSendWaveData = [&player](const uint8_t*, int) {
            if (player.sendTimes.size() < player.sendTimes.capacity())
                player.sendTimes.push_back(MonotonicMicroseconds());
        };
        player.reader->FixedPacing = player.fixed;
        player.reader->SetInterval(kIntervalMs);
        player.reader->PrepaidPayload(payload.data(), static_cast<int>(payload.size()));
        player.reader->SetLoop(true);
        player.reader->Resume();
    }

    std::atomic<int64_t> ticks{0};
    MediaTimer timer(kTickUs, [&] {
        ++ticks;
        int64_t wait = MediaTimer::NoEarlierTick;
        for (Player& player : players)
            wait = std::min(wait, player.reader->SetPaceEventIfDue());
        return wait;
    });
    timer.Start();

    const int64_t startedUs = MonotonicMicroseconds();
    for (Player& player : players)
        player.reader->Start();
    std::this_thread::sleep_for(std::chrono::seconds(seconds));
    for (Player& player : players)
        player.reader->Stop();
    timer.Stop();
    for (Player& player : players)
        player.reader.reset();

    std::printf("%d players, %d ms packets, %lld us media timer, %d s, %u CPUs, real-time priority %s\n", kPlayers,
                kIntervalMs, static_cast<long long>(kTickUs), seconds, std::thread::hardware_concurrency(),
                realTime ? "granted" : "refused");
    std::printf("media timer ticks per second: %lld\n", static_cast<long long>(ticks.load() / seconds));
    PrintPercentiles("packets, adaptive schedule", PacketLateness(players, startedUs, false));
    PrintPercentiles("packets, fixed schedule", PacketLateness(players, startedUs, true));
    return 0;
}
