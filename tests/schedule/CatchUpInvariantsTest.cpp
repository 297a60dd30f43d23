#include "PollerHarness.h"
#include "support/OutsideWriteTransaction.h"

#include "config/KeptDatabaseConnection.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <deque>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <sstream>
#include <string>
#include <vector>

using namespace zelmora;
using namespace zelmora::test;
using std::chrono::milliseconds;

// Random scenes of schedule rows, live pages and one lock by another program,
// each played twice over the real poller: with the lock and, as the control,
// without it. A small simulator stands for the sessions: a row the poller
// starts plays for its own length, its seat busy and its stations in a call
// until it ends; a page holds its stations (and sometimes a seat) for its
// span. Every 200 ms of the test's clock the simulator tells the console what
// is idle and in a call and ticks the poller. The properties checked on each
// scene are those the catch-up promises: every row plays once or is named
// once; two rows meet on a station only if they met in the control; a
// caught-up row never starts over a call; a row due on time is never held
// back by a page; and no row is later than the rules let it be.
//
// CATCH_UP_DRAWS="from-to" runs other draws than the default ones.
namespace {

constexpr int kTickMs = GetPlanThread::TickMs;
constexpr int kLatePlayMs = GetPlanThread::kLatePlaySeconds * 1000;
constexpr int kSeats = PollerHarness::kSessions;

using Stations = std::set<std::string>;

// splitmix64: the same draws on every platform and standard library.
class Draws {
public:
    // The number is mixed first: draws n and n+1 would otherwise be the same sequence, shifted by one.
    explicit Draws(uint64_t number) : m_state(Mix(number ^ 0x2545F4914F6CDD1Dull)) {}
    int Between(int low, int high)
    {
        return low + static_cast<int>(Mix(m_state += 0x9E3779B97F4A7C15ull) % static_cast<uint64_t>(high - low + 1));
    }
    bool Chance(int percent) { return Between(1, 100) <= percent; }

private:
    static uint64_t Mix(uint64_t z)
    {
        z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
        z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
        return z ^ (z >> 31);
    }
    uint64_t m_state;
};

bool Overlap(const Stations& one, const Stations& other)
{
    return std::any_of(one.begin(), one.end(), [&](const std::string& s) { return other.contains(s); });
}

std::string Join(const Stations& stations)
{
    std::string text;
    for (const std::string& s : stations)
        text += (text.empty() ? "" : ",") + s;
    return text;
}

std::string At(int ms)
{
    std::ostringstream out;
    out << ms / 1000 << '.' << (ms % 1000) / 100 << 's';
    return out.str();
}

struct ScheduledRow {
    std::string name;   // its PlanName, which the system log names it by
    int second = 0;     // due at this many seconds after 08:00:00
    std::string groups; // its TargetID
    Stations stations;
    int playMs = 0;
};

struct LivePage {
    Stations stations;
    int fromMs = 0;
    int toMs = 0;
    bool takesSeat = false;
};

struct Scene {
    uint64_t number = 0;
    int stationCount = 0;
    std::map<std::string, Stations> stationsOfGroup;
    std::vector<ScheduledRow> rows; // in the order of their seconds, as inserted
    std::vector<LivePage> pages;
    int lockFromMs = 0; // the lock is held at the ticks in [lockFromMs, lockToMs)
    int lockToMs = 0;
};

std::string StationName(int index) { return "300" + std::to_string(index); }
std::string GroupName(int index) { return "0" + std::to_string(index); }

// The harness has stations 3001-3003 in groups 01-03; the draw adds the rest.
Scene DrawScene(uint64_t number)
{
    Draws draw(number);
    Scene scene;
    scene.number = number;
    scene.stationCount = draw.Between(3, 6);
    const int groupCount = draw.Between(3, 5);
    for (int g = 1; g <= groupCount; ++g) {
        Stations& stations = scene.stationsOfGroup[GroupName(g)];
        if (g <= 3)
            stations.insert(StationName(g));
        for (int s = 1; s <= scene.stationCount; ++s)
            if (draw.Chance(30))
                stations.insert(StationName(s));
        if (stations.empty())
            stations.insert(StationName(draw.Between(1, scene.stationCount)));
    }
    bool overlaps = false;
    for (auto one = scene.stationsOfGroup.begin(); one != scene.stationsOfGroup.end(); ++one)
        for (auto other = std::next(one); other != scene.stationsOfGroup.end(); ++other)
            overlaps = overlaps || Overlap(one->second, other->second);
    if (!overlaps)
        scene.stationsOfGroup["02"].insert(StationName(1));

    scene.lockFromMs = kTickMs * draw.Between(0, 100);
    scene.lockToMs = scene.lockFromMs + kTickMs * draw.Between(5, 150);
    const int firstHeld = (scene.lockFromMs + 999) / 1000;
    const int lastHeld = (scene.lockToMs - 1) / 1000;
    const int rowCount = draw.Between(3, 8);
    bool covered = false;
    for (int r = 0; r < rowCount; ++r) {
        ScheduledRow row;
        const bool inTheLock = firstHeld <= lastHeld && (draw.Chance(50) || (r == rowCount - 1 && !covered));
        row.second = inTheLock ? draw.Between(firstHeld, lastHeld) : draw.Between(1, 45);
        covered = covered || (row.second * 1000 >= scene.lockFromMs && row.second * 1000 < scene.lockToMs);
        const int first = draw.Between(1, groupCount);
        row.groups = GroupName(first);
        if (draw.Chance(30)) {
            const int second = draw.Between(1, groupCount);
            if (second != first)
                row.groups = GroupName(std::min(first, second)) + "," + GroupName(std::max(first, second));
        }
        row.playMs = 1000 * draw.Between(1, 30);
        scene.rows.push_back(row);
    }
    std::stable_sort(scene.rows.begin(), scene.rows.end(),
                     [](const ScheduledRow& a, const ScheduledRow& b) { return a.second < b.second; });
    for (size_t r = 0; r < scene.rows.size(); ++r) {
        ScheduledRow& row = scene.rows[r];
        row.name = "row" + std::to_string(r);
        for (size_t at = 0; at <= row.groups.size(); at += 3)
            for (const std::string& s : scene.stationsOfGroup[row.groups.substr(at, 2)])
                row.stations.insert(s);
    }
    const int pageCount = draw.Between(0, 2);
    for (int p = 0; p < pageCount; ++p) {
        LivePage page;
        page.stations.insert(StationName(draw.Between(1, scene.stationCount)));
        if (draw.Chance(40))
            page.stations.insert(StationName(draw.Between(1, scene.stationCount)));
        page.fromMs = kTickMs * draw.Between(0, 250);
        page.toMs = page.fromMs + kTickMs * draw.Between(5, 150);
        page.takesSeat = draw.Chance(50);
        scene.pages.push_back(page);
    }
    return scene;
}

std::string Describe(const Scene& scene)
{
    std::ostringstream out;
    out << "draw " << scene.number << ": lock held at ticks " << At(scene.lockFromMs) << "-" << At(scene.lockToMs)
        << " (08:00:00 is 0s)\n  groups:";
    for (const auto& [group, stations] : scene.stationsOfGroup)
        out << ' ' << group << "={" << Join(stations) << '}';
    out << '\n';
    for (const ScheduledRow& row : scene.rows) {
        const int due = row.second * 1000;
        const bool caughtUp = due >= scene.lockFromMs && due < scene.lockToMs && scene.lockToMs >= due + 1000;
        out << "  " << row.name << ": due " << row.second << "s, groups " << row.groups << " {"
            << Join(row.stations) << "}, plays " << row.playMs / 1000 << "s" << (caughtUp ? ", caught up" : "")
            << '\n';
    }
    for (const LivePage& page : scene.pages)
        out << "  page on {" << Join(page.stations) << "} " << At(page.fromMs) << "-" << At(page.toMs)
            << (page.takesSeat ? ", takes a seat" : "") << '\n';
    return out.str();
}

struct Outcome {
    int starts = 0;
    int startedAt = -1; // ms after 08:00:00
    int seat = -1;
    int names = 0;
    int namedAt = -1;
    std::string namedWhy;
    bool Resolved(int before) const
    {
        return (starts > 0 && startedAt < before) || (names > 0 && namedAt < before);
    }
    bool PlaysAt(int at, int playMs) const { return starts > 0 && startedAt <= at && at < startedAt + playMs; }
};

// What the console showed the poller before one tick, and what the tick started.
struct TickView {
    int at = 0;
    Stations pageStations;
    int idleSeats = 0;
    std::vector<size_t> started; // in the order the poller reserved them
};

struct Playing {
    int lockFromMs = 0;
    int lockToMs = 0;
    std::vector<Outcome> rows;
    std::vector<TickView> ticks;
    std::vector<std::string> events;
    // Held up by the lock past its own second: walked as caught up once the
    // file is free. A row whose second is still the clock's when the file
    // comes free is walked as its own second's row, due on time.
    bool CaughtUp(const Scene& scene, size_t r) const
    {
        const int due = scene.rows[r].second * 1000;
        return due >= lockFromMs && due < lockToMs; // a held tick came to its second
    }
    // The first tick at which the poller could read the row.
    int FirstWalk(const Scene& scene, size_t r) const
    {
        const int due = scene.rows[r].second * 1000;
        return due >= lockFromMs && due < lockToMs ? lockToMs : due;
    }
};

Playing Play(const Scene& scene, bool withLock)
{
    Playing run;
    if (withLock) {
        run.lockFromMs = scene.lockFromMs;
        run.lockToMs = scene.lockToMs;
    }
    run.rows.resize(scene.rows.size());
    PollerHarness harness;
    // Written through the poller's own connection, which does not wait for the disk at each commit.
    ConfigDatabase& database = harness.console.GetConfigDatabase();
    KeptDatabaseConnection& kept = database.GetKeptConnection();
    for (int s = 4; s <= scene.stationCount; ++s)
        kept.Execute("INSERT INTO DeviceLists (CustomerNO,UseState,UserName) VALUES (?,'true',?)",
                     {StationName(s), "Station " + StationName(s)});
    for (const auto& [group, stations] : scene.stationsOfGroup)
        for (const std::string& station : stations)
            if (!(group <= "03" && station == "300" + group.substr(1))) // the harness's own
                kept.Execute("INSERT INTO DeviceGroup (GroupID,CustomerNO) VALUES (?,?)", {group, station});
    std::map<int, size_t> rowOfLogID;
    for (size_t r = 0; r < scene.rows.size(); ++r) {
        const ScheduledRow& row = scene.rows[r];
        char planTime[16];
        std::snprintf(planTime, sizeof planTime, "08:%02d:%02d", row.second / 60, row.second % 60);
        kept.Execute("INSERT INTO PlanToday (PlanName,PlanDateTime,TargetType,TargetID,UseState,RunDateTime,"
                     "PromptMusic,PlanMusic,EndMusic,NoteText,Volume,DefaultVolume,DelayPlayTime,RepeatTime,"
                     "PlaySource,MicrophoneSource,PlayMicrophoneTime,PlanMusic2,PlanMusic3,PlanDate) VALUES("
                     "?,?,0,?,'true',NULL,'','bell.wav','','',35,'true',0,0,0,'',30,'','','2026/12/14')",
                     {row.name, std::string(planTime), row.groups});
        rowOfLogID[static_cast<int>(kept.Query("select last_insert_rowid()").front().Integer(0))] = r;
    }

    std::vector<int> pageSeat(scene.pages.size(), -1);
    std::unique_ptr<OutsideWriteTransaction> lock;
    size_t reservationsSeen = 0;
    size_t logLinesSeen = 0;
    const int lastDue = scene.rows.back().second * 1000;
    for (int at = 0;; at += kTickMs) {
        if (withLock && at == scene.lockFromMs) {
            lock = std::make_unique<OutsideWriteTransaction>(database.FilePath());
            run.events.push_back(At(at) + " lock taken");
        }
        if (lock && at >= scene.lockToMs) {
            lock.reset();
            run.events.push_back(At(at) + " lock let go");
        }
        std::vector<bool> seatBusy(kSeats, false);
        Stations inCalls;
        for (size_t r = 0; r < scene.rows.size(); ++r)
            if (run.rows[r].PlaysAt(at, scene.rows[r].playMs)) {
                seatBusy[static_cast<size_t>(run.rows[r].seat)] = true;
                inCalls.insert(scene.rows[r].stations.begin(), scene.rows[r].stations.end());
            }
        TickView view;
        view.at = at;
        for (size_t p = 0; p < scene.pages.size(); ++p) {
            const LivePage& page = scene.pages[p];
            if (at < page.fromMs || at >= page.toMs)
                continue;
            if (at == page.fromMs && page.takesSeat) {
                for (int seat = kSeats - 1; seat >= 0 && pageSeat[p] < 0; --seat)
                    if (!seatBusy[static_cast<size_t>(seat)] &&
                        std::none_of(pageSeat.begin(), pageSeat.end(), [&](int taken) { return taken == seat; }))
                        pageSeat[p] = seat;
                if (pageSeat[p] >= 0) // the page's own call shows in the session from now on
                    harness.sessions[static_cast<size_t>(pageSeat[p])]->UpdateCustomerInfo(
                        [](CallSessionCustomerInfo& info) {
                            info.PlanKind = -1;
                            info.PlanLogID = -1;
                            info.PlanDateTime.clear();
                        });
                run.events.push_back(At(at) + " page on {" + Join(page.stations) + "} begins" +
                                     (pageSeat[p] >= 0 ? " on seat " + std::to_string(pageSeat[p]) : ""));
            }
            if (pageSeat[p] >= 0)
                seatBusy[static_cast<size_t>(pageSeat[p])] = true;
            inCalls.insert(page.stations.begin(), page.stations.end());
            view.pageStations.insert(page.stations.begin(), page.stations.end());
        }
        std::deque<int> idle;
        for (int seat = 0; seat < kSeats; ++seat)
            if (!seatBusy[static_cast<size_t>(seat)])
                idle.push_back(seat);
        view.idleSeats = static_cast<int>(idle.size());
        harness.console.SetIdlePlanSeats(idle);
        harness.console.SetStationsInCalls(inCalls);
        if (at > 0)
            harness.AdvanceSteady(milliseconds(kTickMs));
        harness.TickAt(kMonday8 + milliseconds(at));

        const std::vector<std::string> reservations = harness.console.PlanReservations();
        for (size_t k = reservationsSeen; k < reservations.size(); ++k) {
            const size_t index = k - reservationsSeen;
            if (index >= idle.size())
                continue; // no seat: the row is named, below
            const int seat = idle[index];
            const auto found = rowOfLogID.find(harness.Info(seat).PlanLogID);
            if (found == rowOfLogID.end()) {
                run.events.push_back(At(at) + " seat " + std::to_string(seat) + " reserved for no row of the scene");
                continue;
            }
            Outcome& outcome = run.rows[found->second];
            ++outcome.starts;
            outcome.startedAt = at;
            outcome.seat = seat;
            view.started.push_back(found->second);
            run.events.push_back(At(at) + " " + scene.rows[found->second].name + " starts on seat " +
                                 std::to_string(seat) + "; in calls before the tick: {" + Join(inCalls) + "}");
        }
        reservationsSeen = reservations.size();
        const std::vector<std::string> log = harness.console.SystemLog();
        for (size_t k = logLinesSeen; k < log.size(); ++k) {
            run.events.push_back(At(at) + " system log: " + log[k]);
            for (size_t r = 0; r < scene.rows.size(); ++r)
                if (log[k].find('"' + scene.rows[r].name + '"') != std::string::npos) {
                    ++run.rows[r].names;
                    run.rows[r].namedAt = at;
                    run.rows[r].namedWhy = log[k];
                }
        }
        logLinesSeen = log.size();
        run.ticks.push_back(std::move(view));

        bool settled = at > lastDue && !lock;
        for (size_t r = 0; r < scene.rows.size() && settled; ++r)
            settled = run.rows[r].Resolved(at + 1) && !run.rows[r].PlaysAt(at, scene.rows[r].playMs);
        for (const LivePage& page : scene.pages)
            settled = settled && at >= page.toMs;
        if (settled || at > lastDue + kLatePlayMs + 2000)
            break;
    }
    return run;
}

// The stations in a call when the poller asks row `r` at tick `view`: the
// pages, the rows playing, and the rows this tick started before it.
Stations BusyBefore(const Scene& scene, const Playing& run, const TickView& view, size_t r, bool withPages)
{
    Stations busy = withPages ? view.pageStations : Stations{};
    for (size_t q = 0; q < scene.rows.size(); ++q) {
        if (q == r)
            continue;
        const bool startedBefore = std::find(view.started.begin(), view.started.end(), q) != view.started.end() &&
                                   run.rows[q].startedAt == view.at && q < r;
        if (run.rows[q].PlaysAt(view.at, scene.rows[q].playMs) && (run.rows[q].startedAt < view.at || startedBefore))
            busy.insert(scene.rows[q].stations.begin(), scene.rows[q].stations.end());
    }
    return busy;
}

// Whether row q plays at the tick as the poller sees it when it asks row r.
bool PlaysForRow(const Playing& run, const Scene& scene, const TickView& view, size_t q, size_t r)
{
    const Outcome& o = run.rows[q];
    if (!o.PlaysAt(view.at, scene.rows[q].playMs))
        return false;
    return o.startedAt < view.at || q < r;
}

// Whether two rows meet on a station without the lock, where every row
// starts on its second: as in the control, and also when the control found
// no session for one of them.
bool MetWithoutTheLock(const Scene& scene, size_t a, size_t b)
{
    const ScheduledRow& x = scene.rows[a];
    const ScheduledRow& y = scene.rows[b];
    return Overlap(x.stations, y.stations) && x.second * 1000 < y.second * 1000 + y.playMs &&
           y.second * 1000 < x.second * 1000 + x.playMs;
}

// How late a row due on time started because it waited its turn: from its
// second, if it did not start at the first tick that could read it.
int LateMs(const Scene& scene, const Playing& run, size_t r)
{
    if (run.CaughtUp(scene, r) || run.rows[r].starts == 0 || run.rows[r].startedAt <= run.FirstWalk(scene, r))
        return 0;
    return run.rows[r].startedAt - scene.rows[r].second * 1000;
}

// Whether a row due on time was kept apart at its second: it shared a
// station with a caught-up row that waited or played, or with a late row that played.
bool KeptApartAtItsSecond(const Scene& scene, const Playing& run, const TickView& view, size_t r)
{
    for (size_t q = 0; q < scene.rows.size(); ++q) {
        if (q == r || !Overlap(scene.rows[q].stations, scene.rows[r].stations))
            continue;
        const bool plays = PlaysForRow(run, scene, view, q, r);
        if (run.CaughtUp(scene, q) && view.at >= run.lockToMs && (plays || !run.rows[q].Resolved(view.at + 1)))
            return true;
        if (!run.CaughtUp(scene, q) && plays && LateMs(scene, run, q) > 0)
            return true;
    }
    return false;
}

// Why the rules let row `r` wait at this tick; empty when they want it started.
std::string Blocker(const Scene& scene, const Playing& run, const TickView& view, size_t r, bool keptApart)
{
    const ScheduledRow& row = scene.rows[r];
    int seatsLeft = view.idleSeats;
    for (size_t q : view.started)
        if (q < r)
            --seatsLeft;
    if (view.at < run.FirstWalk(scene, r))
        return "the file is held";
    if (run.CaughtUp(scene, r)) {
        if (seatsLeft <= 0)
            return "no session is idle";
        if (Overlap(BusyBefore(scene, run, view, r, true), row.stations))
            return "a station is in a call";
        return {};
    }
    if (seatsLeft <= 0)
        return "no session is idle";
    if (!keptApart)
        return {};
    for (size_t q = 0; q < scene.rows.size(); ++q) {
        if (q == r || !Overlap(scene.rows[q].stations, row.stations) || !PlaysForRow(run, scene, view, q, r))
            continue;
        if (run.CaughtUp(scene, q))
            return "caught-up " + scene.rows[q].name + " plays on a station";
        if (LateMs(scene, run, q) > 0 && view.at < row.second * 1000 + LateMs(scene, run, q))
            return "late " + scene.rows[q].name + " plays on a station";
        // Due after it and started while it waited: a row the catch-up has
        // delayed yields to every row started on its stations.
        if (scene.rows[q].second > row.second)
            return "later " + scene.rows[q].name + ", started while it waited, plays on a station";
    }
    return {};
}

struct Findings {
    std::vector<std::string> playsOnce, meets, overACall, heldByAPage, tooLate;
};

void Check(const Scene& scene, const Playing& run, const Playing* control, Findings& findings, const std::string& which)
{
    for (size_t r = 0; r < scene.rows.size(); ++r) {
        const Outcome& o = run.rows[r];
        if (o.starts + o.names != 1)
            findings.playsOnce.push_back(which + ": " + scene.rows[r].name + " started " + std::to_string(o.starts) +
                                         " times and was named " + std::to_string(o.names) + " times");
    }
    for (size_t a = 0; a < scene.rows.size(); ++a)
        for (size_t b = a + 1; b < scene.rows.size(); ++b) {
            const Outcome& x = run.rows[a];
            const Outcome& y = run.rows[b];
            if (x.starts == 0 || y.starts == 0 || !Overlap(scene.rows[a].stations, scene.rows[b].stations))
                continue;
            const bool meet = x.startedAt < y.startedAt + scene.rows[b].playMs &&
                              y.startedAt < x.startedAt + scene.rows[a].playMs;
            if (meet && control != nullptr && !MetWithoutTheLock(scene, a, b))
                findings.meets.push_back(which + ": " + scene.rows[a].name + " (" + At(x.startedAt) + ") and " +
                                         scene.rows[b].name + " (" + At(y.startedAt) +
                                         ") play at once on a station; on their seconds they would not meet");
        }
    std::vector<bool> kept(scene.rows.size(), false);
    std::vector<bool> reported(scene.rows.size(), false);
    for (const TickView& view : run.ticks) {
        for (size_t r = 0; r < scene.rows.size(); ++r) {
            const ScheduledRow& row = scene.rows[r];
            const Outcome& o = run.rows[r];
            const int due = row.second * 1000;
            if (view.at < due || o.Resolved(view.at) || reported[r])
                continue;
            if (view.at == run.FirstWalk(scene, r) && !run.CaughtUp(scene, r))
                kept[r] = KeptApartAtItsSecond(scene, run, view, r);
            const bool startsNow = o.starts > 0 && o.startedAt == view.at;
            if (startsNow && run.CaughtUp(scene, r) && Overlap(BusyBefore(scene, run, view, r, true), row.stations))
                findings.overACall.push_back(which + ": caught-up " + row.name + " starts at " + At(view.at) +
                                             " while one of {" + Join(row.stations) + "} is in a call");
            if (startsNow || view.at >= due + kLatePlayMs)
                continue;
            const std::string blocker = Blocker(scene, run, view, r, kept[r]);
            const bool named = o.names > 0 && o.namedAt == view.at;
            // A row due on time and not kept apart that finds no session is named at once, as without a lock.
            if (named && !kept[r] && !run.CaughtUp(scene, r) && view.at == run.FirstWalk(scene, r) &&
                !blocker.empty())
                continue;
            if (!blocker.empty() && !named)
                continue;
            reported[r] = true;
            const std::string what = which + ": " + row.name + " (due " + At(due) + ") " +
                                     (named ? "named" : "still waits") + " at " + At(view.at) +
                                     (blocker.empty() ? " though the rules let it start" : " (" + blocker + ")");
            if (!run.CaughtUp(scene, r) && Overlap(view.pageStations, row.stations))
                findings.heldByAPage.push_back(what + ", a page on its stations");
            else
                findings.tooLate.push_back(what);
        }
    }
}

std::string Timeline(const Scene& scene, const Playing& locked, const Playing& control)
{
    std::string text = Describe(scene) + " with the lock:\n";
    for (const std::string& line : locked.events)
        text += "    " + line + '\n';
    text += " control, without it:\n";
    for (const std::string& line : control.events)
        text += "    " + line + '\n';
    return text;
}

std::pair<uint64_t, uint64_t> DrawRange()
{
    uint64_t from = 1;
    uint64_t to = 40; // about 20 s where the temporary folder is on a disk
    if (const char* range = std::getenv("CATCH_UP_DRAWS")) {
        const std::string text(range);
        const size_t dash = text.find('-');
        from = std::stoull(text.substr(0, dash));
        to = dash == std::string::npos ? from : std::stoull(text.substr(dash + 1));
    }
    return {from, to};
}

} // namespace

TEST(CatchUpInvariants, HoldOverRandomScenesWithAndWithoutTheLock)
{
    const auto [from, to] = DrawRange();
    struct Kind {
        const char* name;
        std::vector<std::string> Findings::*list;
        int failures = 0;
        std::vector<std::string> shown;
    };
    Kind kinds[] = {
        {"every row plays once or is named once", &Findings::playsOnce},
        {"rows meet on a station only as in the control", &Findings::meets},
        {"a caught-up row never starts over a call", &Findings::overACall},
        {"a row due on time is never held back by a page", &Findings::heldByAPage},
        {"no row is later than the rules let it be", &Findings::tooLate},
    };
    for (uint64_t number = from; number <= to; ++number) {
        const Scene scene = DrawScene(number);
        const Playing control = Play(scene, false);
        const Playing locked = Play(scene, true);
        Findings findings;
        Check(scene, control, nullptr, findings, "control");
        Check(scene, locked, &control, findings, "with the lock");
        for (Kind& kind : kinds) {
            const std::vector<std::string>& found = findings.*kind.list;
            if (found.empty())
                continue;
            ++kind.failures;
            if (kind.shown.size() < 3) {
                std::string text;
                for (const std::string& line : found)
                    text += "  " + line + '\n';
                kind.shown.push_back(text + Timeline(scene, locked, control));
            }
        }
    }
    for (const Kind& kind : kinds) {
        std::string shown;
        for (const std::string& text : kind.shown)
            shown += text + '\n';
        EXPECT_EQ(kind.failures, 0) << kind.name << ": fails in " << kind.failures << " of draws " << from << "-"
                                    << to << "\n"
                                    << shown;
    }
}
