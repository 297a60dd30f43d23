// The broadcast send path at full load: five call sessions, each streaming a
// looped wave file to 200 connected station legs (1000 packets every 20 ms),
// received on 127.0.0.1 by a separate process that runs on the CPUs the
// server does not use and reads the kernel's arrival time stamp of every
// datagram.
//
//   broadcast_send_bench [seconds] [flood] [floor] [sweep]
//
// Default 10 s. "flood": a bounded stream of foreign RTP (20,000 datagrams/s
// from 127.0.0.2) at leg 0 of seat 0. "floor": no sessions; one thread sends
// the same datagrams from 1000 sockets on the same schedule, which is what
// the kernel's loopback delivery costs by itself. "sweep": the receivers
// poll their sockets instead of sleeping in epoll. On loopback the sender's
// system call also runs the receiving half of the delivery, waking a
// sleeping reader included; sweeping readers take that wake-up out, as
// stations on other hosts would.
//
// Reported: the machine's load average, the CPU time per sent packet of the
// server process (user + system; the receivers are another process), the
// lateness of each leg's arrivals against its own schedule, beyond its least
// delayed packet (median, 99th percentile, maximum), the peak resident memory,
// and the foreign datagrams dropped. Run under `taskset -c 0,1` for the
// figures of docs/performance.md.

#include "media/RTPPacket.h"
#include "platform/MediaTimer.h"
#include "runtime/MiscellaneousInfo.h"
#include "runtime/ZoneTimeData.h"
#include "session/CallSession.h"
#include "sipstack/SipUaDialogState.h"
#include "media/UDPSource.h"
#include "media/WaveFileReader.h"
#include "platform/RealTimePriority.h"
#include "platform/TickCount.h"

#include <arpa/inet.h>
#include <sched.h>
#include <netinet/in.h>
#include <signal.h>
#include <sys/epoll.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <memory>
#include <string>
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

int64_t Micros(const timeval& t)
{
    return int64_t{t.tv_sec} * 1'000'000 + t.tv_usec;
}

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
    int64_t ns; // the kernel's receive time stamp
    uint16_t sequence;
    uint16_t receiver;
};

// When packet k of a stream is due, counted from packet 0, by the station
// player's adaptive schedule (a looped file goes on with the same schedule).
std::vector<int64_t> ScheduleOffsets(size_t packets)
{
    std::vector<int64_t> offsets(packets, 0);
    int64_t due = 0;
    for (size_t k = 0; k + 1 < packets; ++k) {
        due = WaveFileReader::NextDueTime(static_cast<int64_t>(k), due, 0, 20'000, false);
        offsets[k + 1] = due * 1000;
    }
    return offsets;
}

// The CPUs this process may run on and all the others that are online.
void SplitCpus(cpu_set_t& own, cpu_set_t& others)
{
    CPU_ZERO(&own);
    CPU_ZERO(&others);
    sched_getaffinity(0, sizeof own, &own);
    const long online = sysconf(_SC_NPROCESSORS_ONLN);
    for (int cpu = 0; cpu < online; ++cpu)
        if (!CPU_ISSET(cpu, &own))
            CPU_SET(cpu, &others);
}

std::string CpuList(const cpu_set_t& set)
{
    std::string text;
    for (int cpu = 0; cpu < CPU_SETSIZE; ++cpu)
        if (CPU_ISSET(cpu, &set))
            text += (text.empty() ? "" : ",") + std::to_string(cpu);
    return text.empty() ? "-" : text;
}

std::string LoadAverage()
{
    std::ifstream file("/proc/loadavg");
    std::string one, five, fifteen;
    file >> one >> five >> fifteen;
    return one + " " + five + " " + fifteen;
}

void Report(const char* what, std::vector<int64_t> values)
{
    if (values.empty()) {
        std::printf("%-34s no arrivals\n", what);
        return;
    }
    std::sort(values.begin(), values.end());
    const auto at = [&](size_t per) { return values[std::min(values.size() - 1, values.size() * per / 1000)]; };
    std::printf("%-34s n=%-8zu median %7.1f us  p99 %7.1f us  max %8.1f us\n", what, values.size(), at(500) / 1000.0,
                at(990) / 1000.0, values.back() / 1000.0);
}

// Reads every queued datagram of `fd` with the kernel's arrival time stamp
// (taken when the sender's system call delivered it, so the reader's own
// scheduling does not count).
void DrainSocket(int fd, uint16_t receiver, std::vector<Arrival>& arrivals)
{
    uint8_t buffer[2048];
    alignas(cmsghdr) char control[CMSG_SPACE(sizeof(timespec))];
    iovec io{buffer, sizeof buffer};
    for (;;) {
        msghdr message{};
        message.msg_iov = &io;
        message.msg_iovlen = 1;
        message.msg_control = control;
        message.msg_controllen = sizeof control;
        const long length = recvmsg(fd, &message, MSG_DONTWAIT);
        if (length < 0)
            return;
        if (length < 12)
            continue;
        const cmsghdr* header = CMSG_FIRSTHDR(&message);
        if (header == nullptr || header->cmsg_type != SCM_TIMESTAMPNS)
            continue;
        timespec stamp{};
        std::memcpy(&stamp, CMSG_DATA(header), sizeof stamp);
        if (arrivals.size() < arrivals.capacity())
            arrivals.push_back({int64_t{stamp.tv_sec} * 1'000'000'000 + stamp.tv_nsec,
                                static_cast<uint16_t>(buffer[2] << 8 | buffer[3]), receiver});
    }
}

// Sleeping readers: one thread waits in epoll for all 1000 sockets, so each
// burst's first datagram wakes it (the sender's system call pays for that).
void ReadWithEpoll(const std::vector<int>& sockets, int stopPipe, std::vector<Arrival>& arrivals)
{
    const int epoll = epoll_create1(0);
    for (size_t r = 0; r < sockets.size(); ++r) {
        epoll_event event{EPOLLIN, {}};
        event.data.u32 = static_cast<uint32_t>(r);
        epoll_ctl(epoll, EPOLL_CTL_ADD, sockets[r], &event);
    }
    epoll_event stopEvent{EPOLLIN, {}};
    stopEvent.data.u32 = UINT32_MAX;
    epoll_ctl(epoll, EPOLL_CTL_ADD, stopPipe, &stopEvent);
    epoll_event events[256];
    for (bool stop = false; !stop;) {
        const int count = epoll_wait(epoll, events, 256, 1000);
        for (int i = 0; i < count; ++i) {
            if (events[i].data.u32 == UINT32_MAX)
                stop = true;
            else
                DrainSocket(sockets[events[i].data.u32], static_cast<uint16_t>(events[i].data.u32), arrivals);
        }
    }
    close(epoll);
}

// Polling readers, as stations on other hosts would be: threads sweep their
// share of the sockets without ever waiting on one, so no reader is woken
// and the sender's system call does only the delivery itself.
void ReadBySweeping(const std::vector<int>& sockets, int stopPipe, std::vector<Arrival>& arrivals)
{
    constexpr size_t kReaders = 3;
    std::atomic<bool> stop{false};
    std::vector<std::vector<Arrival>> shares(kReaders);
    std::vector<std::thread> readers;
    for (size_t t = 0; t < kReaders; ++t) {
        shares[t].reserve(arrivals.capacity() / kReaders + 1);
        readers.emplace_back([&, t] {
            while (!stop.load(std::memory_order_relaxed))
                for (size_t r = t; r < sockets.size(); r += kReaders)
                    DrainSocket(sockets[r], static_cast<uint16_t>(r), shares[t]);
        });
    }
    char byte = 0;
    while (read(stopPipe, &byte, 1) > 0) {
    }
    stop = true;
    for (size_t t = 0; t < kReaders; ++t) {
        readers[t].join();
        arrivals.insert(arrivals.end(), shares[t].begin(), shares[t].end());
    }
}

// The receiving process, on the CPUs the server does not use: reads every
// datagram on the 1000 sockets and prints the lateness once the parent
// closes the pipe.
[[noreturn]] void RunReceivers(int readyPipe, int stopPipe, bool flood, bool sweep, int seconds)
{
    std::vector<int> sockets;
    for (int r = 0; r < kSessions * kLegs; ++r) {
        sockets.push_back(BoundSocket("127.0.0.1", kReceiverBase + r));
        const int on = 1;
        setsockopt(sockets.back(), SOL_SOCKET, SO_TIMESTAMPNS, &on, sizeof on);
    }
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

    if (sweep)
        ReadBySweeping(sockets, stopPipe, arrivals);
    else
        ReadWithEpoll(sockets, stopPipe, arrivals);
    stopFlood = true;
    if (flooder.joinable())
        flooder.join();
    // Each stream's arrivals in the order they came.
    std::stable_sort(arrivals.begin(), arrivals.end(),
                     [](const Arrival& a, const Arrival& b) { return a.ns < b.ns; });

    // Each leg is one stream and packet k of it is due at the schedule's
    // offset of k from packet 0. The stream's phase is unknown to the
    // receiver, so a packet's lateness is how much later it came, against
    // that schedule, than the leg's least delayed packet (which makes a late
    // first packet count against the others, not for them). The first second
    // is left out: the players and sockets settle.
    const std::vector<int64_t> offsets = ScheduleOffsets(65536);
    struct Stream {
        bool started = false;
        uint16_t first = 0;
        int64_t base = 0;
        int64_t last = 0;
        int64_t earliest = INT64_MAX;
    };
    struct Delay {
        int64_t ns;
        uint16_t receiver;
    };
    std::vector<Stream> streams(kSessions * kLegs);
    std::vector<Delay> delays;
    std::vector<int64_t> spacing;
    delays.reserve(arrivals.size());
    for (const Arrival& arrival : arrivals) {
        Stream& stream = streams[arrival.receiver];
        if (!stream.started)
            stream = {true, arrival.sequence, arrival.ns, 0, INT64_MAX};
        const auto k = static_cast<uint16_t>(arrival.sequence - stream.first);
        // How far each packet comes from 20 ms after the one before it.
        if (stream.last != 0 && k > 11)
            spacing.push_back(std::llabs(arrival.ns - stream.last - 20'000'000));
        stream.last = arrival.ns;
        if (k < 50)
            continue;
        const int64_t delay = arrival.ns - (stream.base + offsets[k]);
        stream.earliest = std::min(stream.earliest, delay);
        delays.push_back({delay, arrival.receiver});
    }
    std::vector<int64_t> lateness, legZero;
    for (const Delay& delay : delays)
        (delay.receiver == 0 ? legZero : lateness).push_back(delay.ns - streams[delay.receiver].earliest);
    Report(flood ? "lateness, the other 999 legs" : "lateness, legs 1 to 999", lateness);
    Report(flood ? "lateness, flooded leg 0" : "lateness, leg 0", legZero);
    Report("|spacing - 20 ms|, all legs", spacing);
    std::fflush(stdout);
    std::_Exit(0);
}
// The kernel's floor for the same traffic: one thread sends a 172-byte
// datagram from each of 1000 sockets to its receiver every frame, on the
// players' schedule, and nothing else.
int64_t RunBareSendLoop(int seconds, int64_t& sent)
{
    std::vector<int> sockets;
    for (int r = 0; r < kSessions * kLegs; ++r)
        sockets.push_back(BoundSocket("127.0.0.1", kCalledBase + r));
    std::vector<sockaddr_in> receivers(sockets.size());
    for (size_t r = 0; r < receivers.size(); ++r) {
        receivers[r].sin_family = AF_INET;
        receivers[r].sin_port = htons(static_cast<uint16_t>(kReceiverBase + r));
        inet_pton(AF_INET, "127.0.0.1", &receivers[r].sin_addr);
    }
    int64_t cpu = 0;
    std::thread sender([&] {
        RequestRealTimePriority(RealTimeRank::Pacing);
        uint8_t packet[172] = {0x80, 8};
        const int64_t started = MonotonicMicroseconds();
        const int64_t frames = int64_t{seconds + 1} * 50;
        int64_t due = 0;
        rusage before{}, after{};
        for (int64_t k = 0; k < frames; ++k) {
            if (k == 50)
                getrusage(RUSAGE_THREAD, &before);
            // As a player does: the next due time is set before the sends.
            due = WaveFileReader::NextDueTime(k, due, MonotonicMicroseconds() - started, 20'000, false);
            packet[2] = static_cast<uint8_t>(k >> 8);
            packet[3] = static_cast<uint8_t>(k);
            for (size_t r = 0; r < sockets.size(); ++r)
                sendto(sockets[r], packet, sizeof packet, 0, reinterpret_cast<const sockaddr*>(&receivers[r]),
                       sizeof receivers[r]);
            if (k >= 50)
                sent += static_cast<int64_t>(sockets.size());
            const int64_t at = started + due;
            const timespec wake{static_cast<time_t>(at / 1'000'000), static_cast<long>(at % 1'000'000) * 1000};
            clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &wake, nullptr);
        }
        getrusage(RUSAGE_THREAD, &after);
        cpu = Micros(after.ru_utime) - Micros(before.ru_utime) + Micros(after.ru_stime) - Micros(before.ru_stime);
    });
    sender.join();
    for (const int fd : sockets)
        close(fd);
    return cpu;
}

// Five sessions, every leg connected to its receiver, each streaming a
// looped file paced by the media timer. Returns the CPU time of the whole
// process while `seconds` pass, after one second of settling.
int64_t RunSessions(int seconds, int64_t& sent, int& foreign)
{
    const std::string wave = WriteWave();
    ZoneTimeData zone;
    MiscellaneousInfo misc;
    misc.SetSessionCount(kSessions);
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
    // The console's media timer paces every session's players.
    MediaTimer timer(2000, [&] {
        int64_t wait = MediaTimer::NoEarlierTick;
        for (auto& session : sessions)
            wait = std::min(wait, session->PacePlayers());
        return wait;
    });
    timer.Start();
    for (auto& session : sessions)
        CallSessionProbe::Play(*session, wave);

    const auto sentPackets = [&] {
        int64_t count = 0;
        for (auto& session : sessions)
            for (int leg = 0; leg < kLegs; ++leg)
                count += session->GetDialog(leg).GetSentPackets();
        return count;
    };
    rusage before{}, after{};
    std::this_thread::sleep_for(std::chrono::seconds(1));
    getrusage(RUSAGE_SELF, &before);
    const int64_t sentBefore = sentPackets();
    std::this_thread::sleep_for(std::chrono::seconds(seconds));
    getrusage(RUSAGE_SELF, &after);
    sent = sentPackets() - sentBefore;

    for (auto& session : sessions)
        CallSessionProbe::Stop(*session);
    timer.Stop();
    foreign = sessions[0]->GetForeignRtpCount(0);
    for (auto& session : sessions)
        session->Terminate();
    return Micros(after.ru_utime) - Micros(before.ru_utime) + Micros(after.ru_stime) - Micros(before.ru_stime);
}

} // namespace

int main(int argc, char** argv)
{
    const int seconds = argc > 1 ? std::max(2, std::atoi(argv[1])) : 10;
    bool flood = false, floor = false, sweep = false;
    for (int i = 2; i < argc; ++i) {
        const std::string word = argv[i];
        flood |= word == "flood";
        floor |= word == "floor";
        sweep |= word == "sweep";
    }
    rlimit files{};
    getrlimit(RLIMIT_NOFILE, &files);
    files.rlim_cur = files.rlim_max;
    setrlimit(RLIMIT_NOFILE, &files);
    cpu_set_t own, others;
    SplitCpus(own, others);
    const std::string loadBefore = LoadAverage();

    int ready[2], stop[2];
    if (pipe(ready) != 0 || pipe(stop) != 0)
        return 2;
    const pid_t receivers = fork();
    if (receivers == 0) {
        close(stop[1]);
        if (CPU_COUNT(&others) > 0)
            sched_setaffinity(0, sizeof others, &others);
        RunReceivers(ready[1], stop[0], flood, sweep, seconds);
    }
    close(stop[0]);
    char byte = 0;
    if (read(ready[0], &byte, 1) != 1)
        return 3;

    int64_t sent = 0;
    int foreign = 0;
    const int64_t cpu = floor ? RunBareSendLoop(seconds, sent) : RunSessions(seconds, sent, foreign);

    std::printf("%s, %d s%s; server on CPUs %s, %s receivers on CPUs %s\n",
                floor ? "bare sendto loop from 1000 sockets" : "5 sessions x 200 legs", seconds,
                flood ? ", foreign RTP flood at seat 0 leg 0" : "", CpuList(own).c_str(), sweep ? "sweeping" : "epoll",
                CPU_COUNT(&others) > 0 ? CpuList(others).c_str() : CpuList(own).c_str());
    std::printf("load average before %s, after %s\n", loadBefore.c_str(), LoadAverage().c_str());
    std::printf("sent packets %lld (%.0f/s), %s CPU %.3f s, %.2f us per sent packet\n", static_cast<long long>(sent),
                static_cast<double>(sent) / seconds, floor ? "sending thread" : "server", cpu / 1e6,
                sent > 0 ? static_cast<double>(cpu) / static_cast<double>(sent) : 0.0);
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    std::printf("peak RSS %ld MB; foreign datagrams dropped at seat 0 leg 0: %d\n", usage.ru_maxrss / 1024, foreign);
    std::fflush(stdout);
    close(stop[1]);
    int status = 0;
    waitpid(receivers, &status, 0);
    return 0;
}
