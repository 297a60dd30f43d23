#pragma once

#include "media/G711Codec.h"
#include "media/WaveEvents.h"
#include "platform/LoopThread.h"
#include "platform/RepeatLimiter.h"

#include <atomic>
#include <cstdint>
#include <functional>
#include <mutex>
#include <string>
#include <vector>

namespace zelmora {

class ReportErrorThread;
class ReportWarningThread;
class ReportEventThread;

// A player that hands an A-law payload to its owner as equal packets at a
// fixed interval, on its own thread. It keeps no time by itself: the media
// timer wakes it (SetPaceEventIfDue) when its next packet is due, and each
// pass sends that packet once the microsecond clock has reached its due time.
//
// The payload comes from an 8 kHz 16-bit mono PCM wave file, converted when it
// is loaded, or from a ready A-law buffer. A lock keeps a pass and the owner's
// changes apart, but the callbacks run with it released: each packet is
// copied out first, so OnSendWaveData may ask the player anything, and Stop,
// a new load or FreeResource never wait for a send in progress (that packet
// may still go out just after Stop returns). A packet whose send throws goes
// again at its next due time; the failures are reported, the first one and
// then a count once a minute.
//
// A play that has ended is played again after Stop (which rewinds) or a new
// load; Start alone on a finished player reports the end at once, as it does
// when nothing is loaded.
class WaveFileReader : private LoopThread {
public:
    // Microseconds on a monotonic clock.
    using Clock = std::function<int64_t()>;

    // Without a clock the reader reads the monotonic clock, so that readers
    // of one process share their time and can keep their phases apart.
    explicit WaveFileReader(Clock clock = {});
    ~WaveFileReader() override;

    // Starts the thread (the reader is created suspended).
    void Resume();
    // Wakes the thread for one pass.
    void SetPaceEvent();
    // The media timer's call: wakes the thread when a pass has work (the
    // next packet is due, or a new play or a failed load waits for its first
    // pass) and returns NothingDue; otherwise returns the microseconds until
    // the next packet is due, or NothingDue when nothing plays. Waking only a
    // player with work spares a context switch per player and tick.
    int64_t SetPaceEventIfDue();

    void PrepaidPayload();
    void PrepaidPayload(const uint8_t* alaw, int length);
    void SetInterval(int intervalMs);
    void SetLoop(bool loop);
    void Start();
    void Stop();
    void FreeResource();
    int64_t GetMicroseconds() const;
    bool IsActive() const;

    // One pass of the thread's loop: sends the next packet if it is due. The
    // thread runs it after every pace event, or while it plays after
    // WaitTimeout without one (an idle player sleeps until Start or the
    // media timer wakes it); a reader that was never resumed can be driven
    // by calling it.
    void RunPass() override;

    // The due time of the next packet once packet `sent` (counted from 0
    // since Start) goes out at `now`, `due` being the current due time.
    static int64_t NextDueTime(int64_t sent, int64_t due, int64_t now, int64_t intervalUs, bool fixedPacing);

    static constexpr int WaitTimeout = 10;
    static constexpr int64_t NothingDue = INT64_MAX;

    // Set by the owner before Resume.
    TWaveDataEvent OnSendWaveData;
    TWavePlayDoneEvent OnWavePlayDone;
    ReportErrorThread* ErrorReporter = nullptr;
    ReportWarningThread* WarningReporter = nullptr;
    ReportEventThread* EventReporter = nullptr;
    // The wave file for PrepaidPayload(); used on the owner's thread only.
    std::string FileName;
    // True: every packet exactly Interval after the previous one.
    std::atomic<bool> FixedPacing{false};
    // Where in the interval a play's first packet goes, in microseconds
    // (the clock's time modulo the interval); negative: at once. Players
    // streaming side by side with their own phases send their bursts one
    // after the other instead of all at the same moment.
    std::atomic<int64_t> StartPhase{-1};

    // Longest wait for the pace event, the same plus the clock readings that
    // follow it, longest OnSendWaveData call and longest pass after the wait,
    // all in microseconds and all since the first packet of the play or loop.
    std::atomic<int64_t> maxWatingTime{0};
    std::atomic<int64_t> maxWatingTime2{0};
    std::atomic<int64_t> maxSendTime{0};
    std::atomic<int64_t> fullRunTime{0};

private:
    void OnThreadStart() override;
    int NextWaitMs() const override;
    // Installs a new payload (empty when none was loaded) and works out the
    // packets. Called with m_lock free.
    void InstallPayload(std::vector<uint8_t> payload);
    // Under the lock: copies the packet that is due into m_packet; false when none is.
    bool TakeDuePacket(int64_t woken, uint64_t& generation, bool& playDone);
    // Without the lock: hands m_packet to OnSendWaveData; false when that threw.
    bool SendPacket();
    // Under the lock: counts the packet as sent unless the play was set anew
    // meanwhile; true when that was the last packet of a play without loop.
    bool CommitPacket(uint64_t generation);
    void ResetMaxima();
    void ReportPassFailure(const std::string& message);
    void ReportException(const char* function, int line, const std::string& message) const;

    // The first due time of a play started at `now`.
    int64_t FirstDueTime(int64_t now) const;

    const Clock m_clock;
    G711Codec Codec;

    mutable std::mutex m_lock;
    std::vector<uint8_t> Payload;
    int PacketCount = 0;
    int PacketSize = 0;
    int PacketIndex = 0;
    int Interval = 10;
    bool Active = false;
    bool Loop = false;
    // Packets sent since Start; the schedule counts these, so that a loop
    // goes on from the previous due time instead of starting afresh.
    int64_t m_sentCount = 0;
    // When the next packet goes; Start sets the first one.
    int64_t m_dueTime = 0;
    // When the thread began its last wait, for maxWatingTime.
    int64_t m_waitStarted = 0;
    // Moves on with every start, stop and load, so that a packet sent
    // without the lock is not counted against a play that has changed.
    uint64_t m_generation = 0;
    // The packet being sent; used by the pass only.
    std::vector<uint8_t> m_packet;
    RepeatLimiter m_passFailures;
};

} // namespace zelmora
