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
// second, from the moment the file is free until the last of them has ended.
// They fell due apart but come free together, so each is kept apart from
// every call to one of its stations: it waits for them, and for an idle
// session, rather than reach a station twice at once or be lost. A row due on
// time that shares a station with one of them takes its turn after it; every
// other row starts on its second as ever, and once none of them waits or
// plays nothing is kept. A live page (the operator, a caller) is never held
// back and may still reach a station that a late row plays to.
class CaughtUpRows {
public:
    using Stations = std::set<std::string>;
    enum class Wait {
        None,
        StationsBusy, // one of its stations is in a call, or promised to a row ahead of it
        NoSession,    // no session is idle
    };

    // A row that waits, unmarked; it is taken again by its LogID at its own second.
    struct WaitingRow {
        const PlanTable* Table = nullptr;
        int64_t Second = 0;      // its due second, in seconds since the epoch
        PlanBroadcast Broadcast; // as it was read: names it if it never plays
        Stations Targets;
        Wait Why = Wait::None;
    };

    // Whether any caught-up row still waits or plays.
    bool Any() const { return !m_waiting.empty() || !m_playing.empty(); }
    // Forgets the rows started whose session is idle again.
    void ForgetEnded(ConsoleServices& console);
    // Whether a row due on time shares a station with a caught-up row that waits or plays.
    bool Shares(const Stations& stations) const;
    // Why a caught-up row cannot start now, given the rows waiting ahead of it.
    Wait MustWait(ConsoleServices& console, const Stations& stations) const;
    // A caught-up row started on the session at `seat`.
    void Started(int seat, Stations stations);

    bool IsWaiting(const PlanTable& table, int logID, int64_t second) const;
    // Appends a row behind those waiting.
    void AddWaiting(WaitingRow row);
    // The waiting rows in their order, no longer kept: the caller adds back those that still wait.
    std::vector<WaitingRow> TakeWaiting();
    void Clear();

private:
    struct PlayingRow {
        int Seat = -1;
        Stations Targets;
    };

    std::vector<WaitingRow> m_waiting;
    std::vector<PlayingRow> m_playing;
};

} // namespace zelmora
