#pragma once

#include <chrono>
#include <functional>
#include <string>

namespace zelmora {

class ConfigDatabase;

// The seven schema upgrades that start-up runs at every start, in this
// order. Each is one access to the file and returns whether it succeeded;
// the changes to one table are one transaction, so a failed step leaves that
// table as it was and the next start tries it again;
// a file that is already up to date passes every step unchanged, and a file
// of the oldest layout is brought to the current one in a single run.
// Database failures are not reported: only the result counts.
//
// A step with nothing to change only reads, so a file that another program
// holds (a database browser with an unsaved edit) passes it. A step that
// needs the file while another program holds it throws the DatabaseError of
// the lock (IsBusy) with nothing changed, and RunSchemaUpgrades waits.

// DMZ with exactly 4 columns gains PromptMusic, EndMusic, Volume, DefaultVolume.
bool UpgradeDMZTable(ConfigDatabase& database);
// Creates AtaList, SystemLogs or BroadcastLog when the table is missing.
bool CreateAtaListTable(ConfigDatabase& database);
bool CreateSystemLogsTable(ConfigDatabase& database);
// Each schedule table of the layout before the second and third music gains PlanMusic2 and PlanMusic3.
bool UpgradePlanMusicColumns(ConfigDatabase& database);
bool CreateBroadcastLogTable(ConfigDatabase& database);
// A one-digit PlanMonthy.RunDay gets its leading zero.
bool PadPlanMonthyRunDay(ConfigDatabase& database);
// PlanToday with exactly 20 columns gains PlanDate, set to the day before `now` on every row.
bool UpgradePlanTodayDate(ConfigDatabase& database, std::chrono::system_clock::time_point now);

// Whether the file holds the table; false also when it cannot be read.
bool HasTable(ConfigDatabase& database, const std::string& table);

// How long RunSchemaUpgrades waits in all for a file that another program
// holds, whom it tells once, as the wait begins, and what ends the wait early
// (the program being stopped meanwhile).
struct HeldFileWait {
    std::chrono::milliseconds Limit = std::chrono::minutes(5);
    std::function<void()> OnWaiting;
    std::function<bool()> StopRequested; // empty: nothing ends the wait early
};

// All seven in order; false at the first step that fails, the later ones not
// run. A step that meets another program's lock is tried again until the
// file is free; a file still held once the wait's limit has passed, or once
// a stop is requested, throws the DatabaseError of the lock (IsBusy).
bool RunSchemaUpgrades(ConfigDatabase& database, std::chrono::system_clock::time_point now,
                       const HeldFileWait& wait = {});

} // namespace zelmora
