#pragma once

#include "schedule/PlanBroadcast.h"

#include <cstdint>
#include <set>
#include <string>
#include <vector>

namespace zelmora {

class ConsoleServices;
struct PlanTable;

// The schedule rows that another program's lock on the file held past their
// second ("caught up"), from the moment the file is free until the last of
// them has ended. They fell due apart but come free together, so each is kept
// apart from every call to one of its stations: it waits while one of them is
// in a call or is played to by a row the poller has started, and for an idle
// session, rather than reach a station twice at once or be lost. A row that
// waits holds no station: a later row whose stations are free starts, and the
// earlier one then waits for it too.
//
// No call holds back a row due on time, as without the lock. One that shares
// a station with a caught-up row waits only for the caught-up rows started on
// its stations and for an idle session, so that the catch-up never makes two
// schedules meet on a station. While it waits, the rows due after it start on
// their seconds; it yields to them too, for on their seconds the two would not
// have met. A row due on time that started late because it waited its turn is
// remembered until its own broadcast ends: a later row due on time on one of
// its stations waits for it too, but never longer than it was made late (to
// the millisecond), so the catch-up makes no row later than the row ahead of it.
// Every other row starts on its second as ever, and once no row waits, no
// caught-up row plays and no late row plays, nothing is kept. A live page (the
// operator, a caller) is never held back and may still reach a station that a
// late row plays to.
class CaughtUpRows {
public:
    using Stations = std::set<std::string>;
    enum class Wait {
        None,
        StationsBusy, // one of its stations is played to by a row started, or (caught up) in a call
        NoSession,    // no session is idle
    };

    // A row that waits, unmarked; it is taken again by its LogID at its own second.
    struct WaitingRow {
        const PlanTable* Table = nullptr;
        int64_t Second = 0;      // its due second, in seconds since the epoch
        PlanBroadcast Broadcast; // as it was read: names it if it never plays
        Stations Targets;
        bool CaughtUp = false;   // held up by the lock; false: due on time behind a caught-up or late row
        Wait Why = Wait::None;
    };

    // Whether rows are kept apart now: some row waits, or a caught-up or late row plays.
    bool KeepsApart() const;
    // Forgets the rows started whose own broadcast has ended, whoever holds
    // their session now, and every row started once none is kept apart.
    void ForgetEnded(ConsoleServices& console);
    // Whether a row due on time shares a station with a caught-up row that
    // waits or plays, or with a late row that plays.
    bool Shares(const Stations& stations) const;
    // Why a row due at `second` cannot start at `nowMs` (milliseconds since
    // the epoch). A `caughtUp` row waits while one of its stations is in any
    // call or played to by any row started; a row due on time, while one is
    // played to by a caught-up row started, by a row due after it, or by a
    // late row started and `nowMs` is less than that row's lateness after
    // `second`. Either waits while no session is idle. Rows that wait count
    // for nothing.
    Wait MustWait(ConsoleServices& console, const Stations& stations, bool caughtUp, int64_t second,
                  int64_t nowMs) const;
    // A row due at `second` started on the session at `seat` with
    // `broadcast`, which the session now shows; `lateMs`: how long after its
    // second a row due on time started because it waited its turn.
    void Started(int seat, int64_t second, const PlanBroadcast& broadcast, Stations stations, bool caughtUp,
                 int64_t lateMs);

    bool IsWaiting(const PlanTable& table, int logID, int64_t second) const;
    // Appends a row behind those waiting.
    void AddWaiting(WaitingRow row);
    const std::vector<WaitingRow>& Waiting() const { return m_waiting; }
    // The waiting rows in their order, no longer kept: the caller adds back those that still wait.
    std::vector<WaitingRow> TakeWaiting();
    void Clear();

private:
    // A row started, known by the broadcast it wrote into its session.
    struct PlayingRow {
        int Seat = -1;
        int Kind = -1;
        int LogID = -1;
        std::string DateTime;
        int64_t Second = 0; // its due second, in seconds since the epoch
        Stations Targets;
        bool CaughtUp = false;
        int64_t LateMs = 0;
    };

    std::vector<WaitingRow> m_waiting;
    std::vector<PlayingRow> m_playing;
};

} // namespace zelmora
