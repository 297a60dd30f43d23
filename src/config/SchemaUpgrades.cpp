#include "config/SchemaUpgrades.h"

#include "config/ConfigDatabase.h"
#include "config/DatabaseError.h"
#include "config/DatabaseTransaction.h"
#include "platform/DateTimeText.h"

#include <ctime>
#include <initializer_list>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace zelmora {

namespace {

// Booleans are the texts 'true' and 'false', so every default of a boolean
// column is written quoted: a bare true would be stored as the integer 1,
// which readers take for false.
const char* const kCreateAtaList =
    "CREATE TABLE \"AtaList\" (\"CustomerNO\" VARCHAR PRIMARY KEY  NOT NULL , \"CustomerPwd\" VARCHAR, "
    "\"UseState\" BOOL DEFAULT 'true', \"UserName\" VARCHAR, \"NoteText\" VARCHAR, \"UserInfo\" VARCHAR, "
    "\"HostInfo\" VARCHAR, \"HostPort\" INTEGER DEFAULT 5060, \"RecvAddr\" VARCHAR, \"RecvPort\" INTEGER DEFAULT 5060, "
    "\"STime\" DATETIME, \"ETime\" DATETIME, \"LocalIP\" VARCHAR, \"LocalPort\" INTEGER DEFAULT 5060, "
    "\"PromptMusic\" VARCHAR, \"EndMusic\" VARCHAR, \"Volume\" INTEGER DEFAULT 35, "
    "\"DefaultVolume\" BOOL DEFAULT 'true')";

const char* const kCreateSystemLogs =
    "CREATE TABLE \"SystemLogs\"  (\"LogID\" INTEGER PRIMARY KEY  AUTOINCREMENT  NOT NULL , \"UserName\" VARCHAR, "
    "\"LogDate\" VARCHAR, \"LogTime\" VARCHAR, \"ContentText\" VARCHAR)";

const char* const kCreateBroadcastLog =
    "CREATE  TABLE \"BroadcastLog\" (\"LogID\" INTEGER PRIMARY KEY  AUTOINCREMENT  NOT NULL , "
    "\"BroadcastDateTime\" VARCHAR, \"BroadcastType\" VARCHAR, \"BroadcastTarget\" VARCHAR, "
    "\"FailureTarget\" VARCHAR)";

// How often a step is tried again while another program holds the file;
// each try waits a while for the lock itself (DatabaseConnection).
constexpr std::chrono::milliseconds kHeldFileRetry{100};

// Runs one step: a database failure fails it, but for another program's
// lock, which is left to the caller to wait out.
template <typename Step>
bool RunStep(Step step)
{
    try {
        return step();
    } catch (const DatabaseError& error) {
        if (error.IsBusy())
            throw;
        return false;
    }
}

// Runs the statements as one transaction: all of them take effect or none.
// A half-upgraded table would pass the column-count check of the next start
// and never be mended. Throws DatabaseError.
struct Statement {
    std::string sql;
    std::vector<SqlValue> values;
};

void ExecuteAtomically(DatabaseConnection& connection, std::initializer_list<Statement> statements)
{
    DatabaseTransaction transaction(connection);
    for (const Statement& statement : statements)
        connection.Execute(statement.sql, statement.values);
    transaction.Commit();
}

size_t ColumnCount(DatabaseConnection& connection, const std::string& table)
{
    return connection.Query("PRAGMA table_info('" + table + "')").size();
}

bool HasTable(DatabaseConnection& connection, const std::string& table)
{
    return !connection.Query("SELECT name FROM sqlite_master WHERE type='table' and name=?", {table}).empty();
}

bool CreateTableWhenMissing(ConfigDatabase& database, const std::string& table, const char* createStatement)
{
    return RunStep([&] {
        auto connection = database.Open();
        if (!HasTable(connection, table))
            connection.Execute(createStatement);
        return true;
    });
}

// Handles one schedule table of UpgradePlanMusicColumns.
bool AddPlanMusicColumns(DatabaseConnection& connection, const std::string& table, size_t oldColumnCount)
{
    return RunStep([&] {
        const size_t columns = ColumnCount(connection, table);
        if (columns < oldColumnCount)
            return false;
        if (columns > oldColumnCount)
            return true;
        ExecuteAtomically(connection, {{"ALTER TABLE " + table + " ADD PlanMusic2 VARCHAR", {}},
                                       {"ALTER TABLE " + table + " ADD PlanMusic3 VARCHAR", {}}});
        return true;
    });
}

// Runs the step, and again after a pause while another program holds the
// file (the step throws the lock's error, having changed nothing), until the
// wait's limit has passed since the run's first wait; then the lock's error
// goes to the caller.
bool RunWaitingForTheFile(const std::function<bool()>& step, const HeldFileWait& wait,
                          std::optional<std::chrono::steady_clock::time_point>& giveUpAt)
{
    for (;;) {
        try {
            return step();
        } catch (const DatabaseError&) {
            const auto now = std::chrono::steady_clock::now();
            if (!giveUpAt) {
                giveUpAt = now + wait.Limit;
                if (wait.OnWaiting)
                    wait.OnWaiting();
            }
            if (now >= *giveUpAt || (wait.StopRequested && wait.StopRequested()))
                throw;
        }
        std::this_thread::sleep_for(kHeldFileRetry);
    }
}

// "yyyy/mm/dd" of the calendar day before `now`, whatever the length of that day.
std::string PreviousDayText(std::chrono::system_clock::time_point now)
{
    const std::time_t seconds = std::chrono::system_clock::to_time_t(now);
    std::tm day{};
    localtime_r(&seconds, &day);
    day.tm_mday -= 1;
    day.tm_hour = 12;
    day.tm_min = 0;
    day.tm_sec = 0;
    day.tm_isdst = -1;
    return FormatDateTime("yyyy/mm/dd", std::chrono::system_clock::from_time_t(std::mktime(&day)));
}

} // namespace

bool UpgradeDMZTable(ConfigDatabase& database)
{
    return RunStep([&] {
        auto connection = database.Open();
        const size_t columns = ColumnCount(connection, "DMZ");
        if (columns < 4)
            return false;
        if (columns > 4)
            return true;
        ExecuteAtomically(connection, {{"ALTER TABLE DMZ ADD PromptMusic VARCHAR", {}},
                                       {"ALTER TABLE DMZ ADD EndMusic VARCHAR", {}},
                                       {"ALTER TABLE DMZ ADD Volume INTEGER DEFAULT 35", {}},
                                       {"ALTER TABLE DMZ ADD DefaultVolume BOOL DEFAULT 'true'", {}}});
        return true;
    });
}

bool CreateAtaListTable(ConfigDatabase& database)
{
    return CreateTableWhenMissing(database, "AtaList", kCreateAtaList);
}

bool CreateSystemLogsTable(ConfigDatabase& database)
{
    return CreateTableWhenMissing(database, "SystemLogs", kCreateSystemLogs);
}

bool UpgradePlanMusicColumns(ConfigDatabase& database)
{
    return RunStep([&] {
        auto connection = database.Open();
        bool allDone = true;
        const std::pair<const char*, size_t> tables[] = {
            {"PlanDay", 27}, {"PlanMonthy", 21}, {"PlanNow", 16}, {"PlanOne", 18}, {"PlanToday", 18}};
        for (const auto& [table, oldColumnCount] : tables)
            allDone = AddPlanMusicColumns(connection, table, oldColumnCount) && allDone;
        return allDone;
    });
}

bool CreateBroadcastLogTable(ConfigDatabase& database)
{
    return CreateTableWhenMissing(database, "BroadcastLog", kCreateBroadcastLog);
}

// An UPDATE takes the file's write lock even when it matches no row: it runs
// only for a day that needs its zero, so that a start beside another
// program's write transaction goes on.
bool PadPlanMonthyRunDay(ConfigDatabase& database)
{
    return RunStep([&] {
        auto connection = database.Open();
        if (!connection.Query("SELECT 1 FROM PlanMonthy WHERE LENGTH(RunDay)=1 LIMIT 1").empty())
            connection.Execute("UPDATE PlanMonthy SET RunDay='0' || RunDay WHERE LENGTH(RunDay)=1");
        return true;
    });
}

bool UpgradePlanTodayDate(ConfigDatabase& database, std::chrono::system_clock::time_point now)
{
    return RunStep([&] {
        auto connection = database.Open();
        const size_t columns = ColumnCount(connection, "PlanToday");
        if (columns < 20)
            return false;
        if (columns > 20)
            return true;
        ExecuteAtomically(connection, {{"ALTER TABLE PlanToday ADD PlanDate VARCHAR", {}},
                                       {"UPDATE PlanToday SET PlanDate=?", {PreviousDayText(now)}}});
        return true;
    });
}

bool HasTable(ConfigDatabase& database, const std::string& table)
{
    try {
        auto connection = database.Open();
        return HasTable(connection, table);
    } catch (const DatabaseError&) {
        return false;
    }
}

bool RunSchemaUpgrades(ConfigDatabase& database, std::chrono::system_clock::time_point now, const HeldFileWait& wait)
{
    std::optional<std::chrono::steady_clock::time_point> giveUpAt;
    const auto run = [&](const std::function<bool()>& step) { return RunWaitingForTheFile(step, wait, giveUpAt); };
    return run([&] { return UpgradeDMZTable(database); }) && run([&] { return CreateAtaListTable(database); }) &&
           run([&] { return CreateSystemLogsTable(database); }) &&
           run([&] { return UpgradePlanMusicColumns(database); }) &&
           run([&] { return CreateBroadcastLogTable(database); }) &&
           run([&] { return PadPlanMonthyRunDay(database); }) &&
           run([&] { return UpgradePlanTodayDate(database, now); });
}

} // namespace zelmora
