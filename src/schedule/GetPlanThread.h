#pragma once

// The schedule poller. Every 200 ms the thread works out the current second
// and walks the five schedule tables in a fixed order; each row due at that
// second is marked as run and handed to an idle call session, which it
// reserves through the console. Then comes the earthquake-alarm step: a new
// alarm file in the watched folder cuts off every broadcast and starts the
// alarm broadcast to one group.
//
// Whether a row is due and whether it already ran is decided by the row's
// columns and its RunDateTime. The poller itself remembers the last second
// it has walked, so that seconds no tick saw (a tick held up, the clock
// stepped forward) are walked later, up to kCatchUpSeconds back: a bell is
// late rather than silently skipped.
//
// Another program holding a write transaction on the file (the sqlite3 program,
// a database browser) keeps a due row from being marked, and so from starting;
// a row that would wait, and so marks nothing yet, asks whether the file is
// held. The first second whose rows could not be marked is remembered and
// walked again at every tick, with every second after it, until the file is
// free: the row then starts, stamped with its own second. A row found more than
// kLatePlaySeconds after its second is marked and named in the system log
// instead of played late, and so is a row that finds no idle session. A row
// whose second a tick held up came to is held up, whatever moment of that
// second the file comes free.
//
// The seconds in which the start waited for a file another program held are
// held-up seconds too: their rows are caught up at the first tick, or named
// at a stop before it.
//
// The system clock may be set while the file is held (a machine synchronised
// only after it started): the steady clock tells how long the lock, or the
// start's wait, really lasted. Seconds that exist only because the clock was
// set forward are not walked, however many, but named in one line of the
// system log; the last kLatePlaySeconds are walked all the same, and so are
// those the clock comes back to when it is set back again. A row the step
// leaves too far behind to play, though by the steady clock it is no more than
// kLatePlaySeconds late, is named for the step.
//
// Rows caught up that way fell due apart but come free together: each waits,
// up to kLatePlaySeconds after its second, while one of its stations is still
// in a call or no session is idle (CaughtUpRows). Rows still held up or
// waiting when the poller stops are named in the system log as not played.
//
// A row is read and marked as run in one hold of the database lock, and only
// then handed to a session: when the mark cannot be written, the row is
// reported and not broadcast, instead of starting again on every tick. No
// session is reserved or written while the database lock is held, since a
// session thread takes the database lock inside its own.

#include "config/DatabaseRow.h"
#include "schedule/CaughtUpRows.h"
#include "schedule/EarthquakeAlarmFiles.h"
#include "schedule/SecondSpan.h"
#include "schedule/PlanTick.h"
#include "platform/LoopThread.h"

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace zelmora {

class ConsoleServices;
class KeptDatabaseConnection;
class MiscellaneousInfo;
class ReportErrorThread;
struct EARTHQUAKE_WARNING;
struct PlanBroadcast;
struct PlanTable;

class GetPlanThread final : public LoopThread {
public:
    using WallClock = std::function<std::chrono::system_clock::time_point()>;
    using MonotonicClock = std::function<std::chrono::steady_clock::time_point()>;
    // Blocks the poller for the given milliseconds; tests make it return at once.
    using Sleeper = std::function<void(int milliseconds)>;

    // What the console hands the poller. The pointed-to objects outlive it.
    struct Wiring {
        ConsoleServices* Console = nullptr;         // database, sessions, settings, cut-off; required
        ReportErrorThread* ErrorReporter = nullptr; // null: nothing is reported
        MiscellaneousInfo* MiscInfo = nullptr;      // the running flag; required
        EarthquakeAlarmFiles* AlarmFiles = nullptr; // the console's seen names; null: the poller keeps its own
        WallClock Clock = std::chrono::system_clock::now;
        // Tells how long a lock really lasted from a system clock set meanwhile.
        MonotonicClock SteadyClock = std::chrono::steady_clock::now;
        Sleeper Sleep;                              // empty: really sleeps
        // The seconds in which the start waited for the file another program
        // held, by the system clock: their rows are caught up at the first
        // tick, as held-up rows.
        std::optional<SecondSpan> HeldAtStart;
        // How long that wait lasted by the steady clock, to the whole second
        // above; unmeasured, as long as a held-up row may still play.
        std::optional<std::chrono::seconds> HeldAtStartLasted;
    };

    static constexpr int TickMs = 200;
    // How far back a tick walks the seconds that no tick has seen.
    static constexpr int kCatchUpSeconds = 60;
    // How late a row held up by another program's lock on the file is still played.
    static constexpr int kLatePlaySeconds = 600;
    // How many held-up seconds one tick walks: a lock held for hours is
    // walked over several ticks, oldest first.
    static constexpr int kHeldSecondsPerTick = 600;
    // How many spans of seconds skipped by clock steps are kept apart.
    static constexpr size_t kMostSkippedSpans = 16;
    // The pause between the cut-off and the alarm broadcast, in which the sessions go idle.
    static constexpr int kCutOffPauseMs = 500;
    // How long after the pause the alarm still waits for an idle session,
    // asking again at every step.
    static constexpr int kAlarmSeatWaitMs = 10000;
    static constexpr int kAlarmSeatRetryMs = 100;

    // Report line numbers.
    static constexpr int ExecuteLine = 120;
    static constexpr int CountLine = 210;
    static constexpr int ReadLine = 260;
    static constexpr int NoSeatLine = 300;
    static constexpr int UpdateLine = 330;
    static constexpr int StopLine = 340;
    static constexpr int EarthquakeNoSeatLine = 410;
    static constexpr int EarthquakeListLine = 420;

    explicit GetPlanThread(Wiring wiring);
    ~GetPlanThread() override;

    // One tick's work; the thread runs it every TickMs, tests call it directly.
    void RunTick();
    // Names each row still held up, or caught up and waiting, in the system
    // log as not played. Call it once the thread has stopped.
    void NameHeldRowsNotPlayed();

    // Whether the tick lies on an active day and inside the alarm's daily
    // window (both ends included; a window whose start is later than its end
    // wraps midnight, with the flag of the current calendar day throughout).
    static bool IsEarthquakeWarningTime(const EARTHQUAKE_WARNING& earthquake, const PlanTick& tick);

protected:
    void RunPass() override;
    void OnPassException(const std::exception& error) override;

private:
    enum class RowTake {
        Taken,    // marked run (and started, when it could be)
        NotDue,   // not due any more (changed since the rows were read)
        Failed,   // a failure that the next row would meet again
        FileHeld, // another program holds the file: the row stays due
        Wait,     // a row caught up waits for its stations or for an idle session
    };
    // What the poller remembers of a row kept apart from others once it starts.
    struct KeptApart {
        const CaughtUpRows::Stations* Targets = nullptr;
        bool CaughtUp = false; // held up by the lock
        int64_t LateMs = 0;    // a row due on time: how long after its second it started, having waited its turn
    };
    // Why a row will not play, as the system log names it.
    enum class NotPlayed { FileHeldTooLong, ClockSetForward, NoSession, StationsBusy, Stopped };

    // Seconds the walk passes over.
    struct SkippedSeconds {
        SecondSpan Span;
        bool Say = false; // named in the system log when the walk passes them
        // How far the clock was set forward there, beyond the seconds that
        // really passed: the rows before it are that much less late than the
        // clock says.
        int64_t SetForward = 0;
    };

    // The first second this tick walks: the held-up ones, else those no tick saw.
    int64_t FirstSecondToWalk(int64_t second) const;
    // The second walked after `second`, past the skipped seconds, naming those to be named.
    int64_t NextSecondToWalk(int64_t second);
    // The seconds the start waited through become held-up seconds, at the
    // first tick of the running program or at a stop before it.
    void TakeHeldAtStart(int64_t firstTick);
    // Skips the seconds a clock set forward since the last tick added to the held-up ones.
    void SkipClockStep(int64_t second, std::chrono::steady_clock::time_point steadyNow);
    // A clock set back to `second` brings the seconds from it on again: they
    // are walked as they come, and no longer skipped.
    void ForgetSkippedFrom(int64_t second);
    static std::optional<SkippedSeconds> ClockSkipped(int64_t from, int64_t to, int64_t lived);
    void Skip(SkippedSeconds skipped);
    SkippedSeconds* SkippedAt(int64_t second);
    void NameClockSkipped(const SecondSpan& span);
    // Why the rows of `second`, too long ago by the clock to play at the
    // tick, are not played: a lock held past their time, or, when the clock
    // set forward meanwhile leaves them no more than kLatePlaySeconds late,
    // that step.
    NotPlayed TooLateWhy(int64_t second) const;
    // Starts the caught-up rows that waited and may start now, in their
    // order, and gives up those now too late; false when another program held the file.
    bool StartWaitingRows();
    // The time-bound tables at one second before the tick's own; false when
    // another program held the file.
    bool WalkEarlierSecond(int64_t second, bool playable, bool caughtUp);
    // The due rows of one table at one second, one after another in LogID
    // order; false when another program held the file. `playable`: false for
    // a second too long ago, whose rows are marked and named instead of
    // played. `caughtUp`: the second was held up by another program's lock.
    bool WalkTable(const PlanTable& table, int64_t second, bool playable, bool caughtUp);
    template <typename Result, typename Read>
    std::optional<Result> ReadUnlessHeld(const std::string& operation, int line, Result failed, const Read& read);
    // The count; nullopt when another program held the file.
    std::optional<int> GetPlanDataCount(const PlanTable& table, const PlanTick& tick);
    // The due rows; nullopt when another program held the file.
    std::optional<DatabaseRows> GetPlanDataRows(const PlanTable& table, const PlanTick& tick);
    // One due row of a walk: started, or kept apart from the calls to its stations.
    RowTake WalkRow(const PlanTable& table, int64_t second, const DatabaseRow& row, bool playable, bool caughtUp);
    // Whether another program holds the lock on the file that marking a row takes.
    bool IsFileHeld(const PlanTable& table);
    // The stations a row calls, for keeping it apart; nullopt when another program held the file.
    std::optional<CaughtUpRows::Stations> TargetStations(const PlanTable& table, const PlanBroadcast& broadcast);
    // Takes the row, if it is still due at its second, and once it is marked
    // run starts its broadcast; a row no longer `playable` is named as not
    // played, `why`. A row `keptApart` is remembered as such once started.
    RowTake TakeRow(const PlanTable& table, int64_t second, int logID, bool playable, NotPlayed why,
                    const KeptApart* keptApart);
    // Reads the row, if it is due at the tick, and marks it run, in one hold
    // of the database lock. A row taken whose values do not convert is
    // reported and leaves `broadcast` empty.
    RowTake TakeDueRow(const PlanTable& table, const PlanTick& tick, int logID, const std::string& operation,
                       std::optional<PlanBroadcast>& broadcast);
    // False when the mark was not written; `held` tells whether another program held the file.
    bool UpdatePlanData(KeptDatabaseConnection& connection, const PlanTable& table, const PlanTick& tick, int logID,
                        bool& held);
    // Names a row that will not play in the system log, with why: marked run
    // too late, without a session or with its stations busy, or still held
    // up when the poller stops.
    void NameRowNotPlayed(const PlanBroadcast& broadcast, NotPlayed why);
    // Names the rows due at the seconds still held up, but for the waiting ones.
    void NameHeldSecondsNotPlayed();
    // Names the rows due at one held-up second; false when they could not be read.
    bool NameHeldSecondNotPlayed(int64_t second);
    // Reports a failure that met another program's lock, once for each spell of it.
    void ReportHeld(const std::string& method, int line, const std::string& message);
    // Stamps a run-now row that found no session as not started.
    void MarkNotStarted(const PlanTable& table, int logID);
    // Writes the broadcast into the session the console has reserved and
    // queues its start event; false when the seat holds no session.
    bool StartBroadcast(int seat, const PlanBroadcast& broadcast);
    // Ends early when the poller is told to stop.
    void Pause(int milliseconds);

    // The earthquake-alarm step (GetPlanThreadEarthquake.cpp).
    void GetEarthquakeData(const PlanTick& tick);
    // An idle session reserved for the alarm, waiting up to kAlarmSeatWaitMs
    // for one; -1 when none came free.
    int ReserveAlarmSession(const std::string& groupID);

    void ReportError(const std::string& method, int line, const std::string& message) const;

    const Wiring m_wiring;
    std::unique_ptr<EarthquakeAlarmFiles> m_ownAlarmFiles;
    EarthquakeAlarmFiles& m_alarmFiles;
    // Only the poller's own thread touches these; seconds since the epoch.
    std::optional<int64_t> m_lastSecond; // the last second a tick came to; in a tick, its own
    int64_t m_tickMs = 0;                // the tick's own reading of the clock, in milliseconds since the epoch
    std::optional<int64_t> m_heldFrom;   // the first second still to walk once the file is free
    std::optional<std::chrono::steady_clock::time_point> m_lastSteady; // when the last tick came
    std::optional<SecondSpan> m_heldAtStart;
    // Seconds among the held-up ones that are not walked: those after the
    // start's wait and before the first tick (a count-down, a program run
    // first), whose rows are not run later, as at any start; and those a
    // clock set forward skipped while the file was held, named in one line.
    std::vector<SkippedSeconds> m_skipped;
    CaughtUpRows m_caughtUp;
    // Whether a tick met another program's lock: only the first of a spell of such ticks reports it.
    bool m_heldLastTick = false;
    bool m_heldThisTick = false;
};

} // namespace zelmora
