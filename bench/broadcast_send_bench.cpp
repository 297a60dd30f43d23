// The broadcast send path at full load: five call sessions, each streaming a
// looped wave file to 200 connected station legs (1000 packets every 20 ms),
// received on 127.0.0.1 by a separate process that timestamps every arrival.
//
//   broadcast_send_bench [seconds] [flood]     (default 10 s; "flood": a
//   bounded stream of foreign RTP at leg 0 of seat 0 from 127.0.0.2)
//
// Reported: the server's CPU time per sent packet (user + system of this
// process only), the lateness of arrivals against each session's 20 ms
// schedule (median, 99th percentile, maximum), the peak resident memory, and
// the foreign datagrams dropped. Run under `taskset -c 0,1` for the figures
// of the README.

#include "media/RTPPacket.h"
#include "platform/MediaTimer.h"
#include "runtime/MiscellaneousInfo.h"
#include "runtime/ZoneTimeData.h"
#include "session/CallSession.h"
#include "sipstack/SipUaDialogState.h"
#include "media/UDPSource.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <signal.h>
#include <sys/epoll.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <memory>
#include <thread>
#include <vector>

namespace zelmora {

// The benchmark's hold on a session's legs, as the station-leg handlers
// leave them once every station has answered.
struct CallSessionProbe {
    static void Connect(CallSession& s, int leg, uint16_t port)
    {
        SipUaDialogState& dialog = *s.UaDialog[static_cast<size_t>(leg)];
        dialog.SetRemoteRtpAddress("127.0.0.1");
        dialog.SetRemoteRtpPort(port);
        s.UaState[static_cast<size_t>(leg)] = CONNECTED;
        s.RtpSource[static_cast<size_t>(leg)]->SetRecvEnabled(true);
        s.RtpSource[static_cast<size_t>(leg)]->SetSendEnabled(true);
    }
    static void Play(CallSession& s, const std::string& file) { s.StartCalledVoicePlayer(file, true, false); }
    static void Stop(CallSession& s) { s.StopCalledVoicePlayer(true); }
};

} // namespace zelmora

using namespace zelmora;

namespace {

constexpr int kSessions = 5;
constexpr int kLegs = MAX_CALLED_LEGS;
constexpr int kCallerBase = 31000;
constexpr int kCalledBase = 31010;
constexpr int kReceiverBase = 36000;
constexpr int kFloodPerSecond = 20000;

int64_t MonotonicNs()
{
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return int64_t{now.tv_sec} * 1'000'000'000 + now.tv_nsec;
}

int BoundSocket(const char* address, int port)
{
    const int fd = socket(AF_INET, SOCK_DGRAM | SOCK_NONBLOCK, 0);
    sockaddr_in local{};
    local.sin_family = AF_INET;
    local.sin_port = htons(static_cast<uint16_t>(port));
    inet_pton(AF_INET, address, &local.sin_addr);
    if (fd < 0 || bind(fd, reinterpret_cast<sockaddr*>(&local), sizeof local) != 0) {
        std::perror("bind");
        std::exit(2);
    }
    const int buffer = 1 << 20;
    setsockopt(fd, SOL_SOCKET, SO_RCVBUF, &buffer, sizeof buffer);
    return fd;
}

// One 16-bit mono 8 kHz wave file of a second of tone.
std::string WriteWave()
{
    const std::string path = "/tmp/broadcast_send_bench.wav";
    std::vector<int16_t> samples(8000);
    for (size_t i = 0; i < samples.size(); ++i)
        samples[i] = static_cast<int16_t>((i % 20) * 1000 - 10000);
    std::ofstream file(path, std::ios::binary);
    auto u32 = [&](uint32_t v) { file.write(reinterpret_cast<const char*>(&v), 4); };
    auto u16 = [&](uint16_t v) { file.write(reinterpret_cast<const char*>(&v), 2); };
    file.write("RIFF", 4);
    u32(36 + 16000);
    file.write("WAVEfmt ", 8);
    u32(16);
    u16(1);
    u16(1);
    u32(8000);
    u32(16000);
    u16(2);
    u16(16);
    file.write("data", 4);
    u32(16000);
    file.write(reinterpret_cast<const char*>(samples.data()), 16000);
    return path;
}

struct Arrival {
    int64_t ns;
    uint16_t sequence;
    uint16_t receiver;
};

// The receiving process: reads every datagram on 1000 sockets, notes when it
// came, and prints each session's lateness once the parent closes the pipe.
[[noreturn]] void RunReceivers(int readyPipe, int stopPipe, bool flood, int seconds)
{
    std::vector<int> sockets;
    const int epoll = epoll_create1(0);
    for (int r = 0; r < kSessions * kLegs; ++r) {
        sockets.push_back(BoundSocket("127.0.0.1", kReceiverBase + r));
        epoll_event event{EPOLLIN, {}};
        event.data.u32 = static_cast<uint32_t>(r);
        epoll_ctl(epoll, EPOLL_CTL_ADD, sockets.back(), &event);
    }
    epoll_event stopEvent{EPOLLIN, {}};
    stopEvent.data.u32 = UINT32_MAX;
    epoll_ctl(epoll, EPOLL_CTL_ADD, stopPipe, &stopEvent);
    std::vector<Arrival> arrivals;
    arrivals.reserve(static_cast<size_t>(seconds + 5) * 50 * kSessions * kLegs);

    std::thread flooder;
    std::atomic<bool> stopFlood{false};
    if (flood) {
        flooder = std::thread([&] {
            const int fd = BoundSocket("127.0.0.2", 0);
            sockaddr_in to{};
            to.sin_family = AF_INET;
            to.sin_port = htons(kCalledBase);
            inet_pton(AF_INET, "127.0.0.1", &to.sin_addr);
            uint8_t packet[172] = {0x80, 8};
            int64_t due = MonotonicNs();
            while (!stopFlood) {
                for (int i = 0; i < kFloodPerSecond / 1000; ++i)
                    sendto(fd, packet, sizeof packet, 0, reinterpret_cast<sockaddr*>(&to), sizeof to);
                due += 1'000'000;
                const timespec at{static_cast<time_t>(due / 1'000'000'000), static_cast<long>(due % 1'000'000'000)};
                clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &at, nullptr);
            }
            close(fd);
        });
    }
    const char ready = 'r';
    if (write(readyPipe, &ready, 1) != 1)
        std::exit(3);

    epoll_event events[256];
    uint8_t buffer[2048];
    bool stop = false;
    while (!stop) {
        const int count = epoll_wait(epoll, events, 256, 1000);
        const int64_t now = MonotonicNs();
        for (int i = 0; i < count; ++i) {
            if (events[i].data.u32 == UINT32_MAX) {
                stop = true;
                continue;
            }
            const int fd = sockets[events[i].data.u32];
            for (;;) {
                const long length = recv(fd, buffer, sizeof buffer, 0);
                if (length < 12)
                    break;
                if (arrivals.size() < arrivals.capacity())
                    arrivals.push_back({now, static_cast<uint16_t>(buffer[2] << 8 | buffer[3]),
                                        static_cast<uint16_t>(events[i].data.u32)});
            }
        }
    }
    stopFlood = true;
    if (flooder.joinable())
        flooder.join();

    // Each session's packets share one sequence: packet k of a session is due
    // at base + k x 20 ms, base being the earliest arrival less its offset.
    std::vector<int64_t> lateness;
    std::vector<int64_t> legZero;
    std::vector<int64_t> spacing;
    for (int session = 0; session < kSessions; ++session) {
        std::vector<const Arrival*> own;
        for (const Arrival& arrival : arrivals)
            if (arrival.receiver / kLegs == session)
                own.push_back(&arrival);
        if (own.empty())
            continue;
        const uint16_t first = own.front()->sequence;
        int64_t base = INT64_MAX;
        for (const Arrival* arrival : own)
            base = std::min(base, arrival->ns - int64_t{static_cast<uint16_t>(arrival->sequence - first)} * 20'000'000);
        // Skip the first second: the players and sockets settle.
        for (const Arrival* arrival : own) {
            const int64_t k = static_cast<uint16_t>(arrival->sequence - first);
            if (k < 50)
                continue;
            const int64_t late = arrival->ns - (base + k * 20'000'000);
            lateness.push_back(late);
            if (session == 0 && arrival->receiver == 0)
                legZero.push_back(late);
        }
        // How far each packet of a leg comes from 20 ms after the one before
        // it: the pacing's jitter, free of any drift of the player's schedule.
        std::vector<int64_t> previous(kLegs, 0);
        for (const Arrival* arrival : own) {
            int64_t& last = previous[arrival->receiver % kLegs];
            if (last != 0)
                spacing.push_back(std::llabs(arrival->ns - last - 20'000'000));
            last = arrival->ns;
        }
    }
    auto report = [](const char* what, std::vector<int64_t> values) {
        if (values.empty()) {
            std::printf("%-34s no arrivals\n", what);
            return;
        }
        std::sort(values.begin(), values.end());
        const auto at = [&](size_t per) { return values[std::min(values.size() - 1, values.size() * per / 1000)]; };
        std::printf("%-34s n=%-8zu median %7.1f us  p99 %7.1f us  max %8.1f us\n", what, values.size(),
                    at(500) / 1000.0, at(990) / 1000.0, values.back() / 1000.0);
    };
    report("lateness, all legs", lateness);
    report("lateness, leg 0 of seat 0", legZero);
    report("|spacing - 20 ms|, all legs", spacing);
    std::fflush(stdout);
    std::_Exit(0);
}

} // namespace

int main(int argc, char** argv)
{
    const int seconds = argc > 1 ? std::max(2, std::atoi(argv[1])) : 10;
    const bool flood = argc > 2 && std::strcmp(argv[2], "flood") == 0;
    rlimit files{};
    getrlimit(RLIMIT_NOFILE, &files);
    files.rlim_cur = files.rlim_max;
    setrlimit(RLIMIT_NOFILE, &files);
    const std::string wave = WriteWave();

    int ready[2], stop[2];
    if (pipe(ready) != 0 || pipe(stop) != 0)
        return 2;
    const pid_t receivers = fork();
    if (receivers == 0) {
        close(stop[1]);
        RunReceivers(ready[1], stop[0], flood, seconds);
    }
    close(stop[0]);
    char byte = 0;
    if (read(ready[0], &byte, 1) != 1)
        return 3;

    ZoneTimeData zone;
    MiscellaneousInfo misc;
    misc.SetCalledLegCount(kLegs);
    misc.SetCallerRtpPortBase(kCallerBase);
    misc.SetCalledRtpPortBase(kCalledBase);
    std::vector<std::unique_ptr<CallSession>> sessions;
    for (int seat = 0; seat < kSessions; ++seat) {
        CallSession::Wiring wiring;
        wiring.Seat = seat;
        wiring.ZoneTime = &zone;
        wiring.MiscInfo = &misc;
        sessions.push_back(std::make_unique<CallSession>(wiring));
        sessions.back()->Resume();
        for (int leg = 0; leg < kLegs; ++leg)
            CallSessionProbe::Connect(*sessions.back(), leg, static_cast<uint16_t>(kReceiverBase + seat * kLegs + leg));
    }
    // The console's 2 ms media timer paces every session's players.
    MediaTimer timer(2000, [&] {
        for (auto& session : sessions)
            session->PacePlayers();
    });
    timer.Start();
    for (auto& session : sessions)
        CallSessionProbe::Play(*session, wave);

    rusage before{}, after{};
    std::this_thread::sleep_for(std::chrono::seconds(1));
    getrusage(RUSAGE_SELF, &before);
    int64_t sentBefore = 0;
    for (auto& session : sessions)
        for (int leg = 0; leg < kLegs; ++leg)
            sentBefore += session->GetDialog(leg).GetSentPackets();
    std::this_thread::sleep_for(std::chrono::seconds(seconds));
    getrusage(RUSAGE_SELF, &after);
    int64_t sentAfter = 0;
    for (auto& session : sessions)
        for (int leg = 0; leg < kLegs; ++leg)
            sentAfter += session->GetDialog(leg).GetSentPackets();

    for (auto& session : sessions)
        CallSessionProbe::Stop(*session);
    timer.Stop();
    const int foreign = sessions[0]->GetForeignRtpCount(0);
    for (auto& session : sessions)
        session->Terminate();

    const auto micros = [](const timeval& t) { return int64_t{t.tv_sec} * 1'000'000 + t.tv_usec; };
    const int64_t cpu = micros(after.ru_utime) - micros(before.ru_utime) + micros(after.ru_stime) - micros(before.ru_stime);
    const int64_t sent = sentAfter - sentBefore;
    std::printf("%d sessions x %d legs, %d s%s, %u CPUs online\n", kSessions, kLegs, seconds,
                flood ? ", foreign RTP flood at seat 0 leg 0" : "", std::thread::hardware_concurrency());
    std::printf("sent packets %lld (%.0f/s), server CPU %.3f s, %.2f us per sent packet\n",
                static_cast<long long>(sent), static_cast<double>(sent) / seconds, cpu / 1e6,
                sent > 0 ? static_cast<double>(cpu) / static_cast<double>(sent) : 0.0);
    std::printf("peak RSS %ld MB; foreign datagrams dropped at seat 0 leg 0: %d\n", after.ru_maxrss / 1024, foreign);
    std::fflush(stdout);
    close(stop[1]);
    int status = 0;
    waitpid(receivers, &status, 0);
    return 0;
}
