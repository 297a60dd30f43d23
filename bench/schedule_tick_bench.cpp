// What one schedule-poller tick costs on a configuration database with many
// schedules, none of them due: the usual tick (five count statements, each
// its own open-run-close of "Config.a"), and a tick that walks a whole minute
// of seconds no tick saw (the four time-bound tables sixty times more).
//
//   schedule_tick_bench [rows per table]     (default 1000)
//
// Reported as median and maximum in microseconds over repeated ticks.

#include "config/NewConfigFile.h"
#include "console/ConsoleCore.h"
#include "runtime/MiscellaneousInfo.h"
#include "schedule/GetPlanThread.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include <unistd.h>

using namespace zelmora;
using Clock = std::chrono::steady_clock;

namespace {

// Rows of every kind, due on 1 January 2000 only.
void FillTables(ConfigDatabase& database, int rows)
{
    // Every row of all five tables is dated 1 January 2000, so against the poller's clock, which
    // starts at the present time, none of them is due. One connection carries all the inserts.
    DatabaseConnection connection = database.Open();
    // BEGIN and COMMIT make all of these inserts one transaction instead of one per statement;
    // with 1000 rows that is 5000 inserts.
    connection.Execute("BEGIN");
    for (int row = 0; row < rows; ++row) {
        // Targets cycle through 1 to 16, so row 0 gives "1", row 15 gives "16" and row 17 gives
        // "2".
        const std::string target = std::to_string(row % 16 + 1);
        connection.Execute("INSERT INTO PlanOne (PlanName,PlanDateTime,TargetType,TargetID,UseState,PlaySource,"
                           "Volume,DefaultVolume,DelayPlayTime,RepeatTime) VALUES('b','2000/01/01 08:00:00',0,?,"
                           "'true',0,35,'true',0,0)",
                           {target});
        connection.Execute("INSERT INTO PlanDay (PlanName,StartDate,EndDate,PlanTime,TargetType,TargetID,UseState,"
                           "OnMonday,OnTuesday,OnWednesday,OnThursday,OnFriday,OnSaturday,OnSunday) VALUES('b',"
                           "'2000/01/01','2000/01/01','08:00:00',0,?,'true','true','true','true','true','true',"
                           "'true','true')",
                           {target});
        connection.Execute("INSERT INTO PlanMonthy (PlanName,PlanDateTime,TargetType,TargetID,UseState,RunDay,"
                           "StartDate,EndDate) VALUES('b','08:00:00',0,?,'true','01','2000/01/01','2000/01/01')",
                           {target});
        connection.Execute("INSERT INTO PlanToday (PlanName,PlanDateTime,TargetType,TargetID,UseState,PlanDate) "
                           "VALUES('b','08:00:00',0,?,'true','2000/01/01')",
                           {target});
        connection.Execute("INSERT INTO PlanNow (PlanName,TargetType,TargetID,RunDateTime) VALUES('b',0,?,"
                           "'2000/01/01 08:00:00')",
                           {target});
    }
    connection.Execute("COMMIT");
}

// The median is the element at size / 2, the upper middle one for even counts: index 100 of 200
// ticks, index 10 of 20. The vector must not be empty, and both callers pass full runs.
void Print(const char* what, std::vector<int64_t> micros)
{
    std::sort(micros.begin(), micros.end());
    std::printf("%-34s n=%-4zu median %7lld us   max %7lld us\n", what, micros.size(),
                static_cast<long long>(micros[micros.size() / 2]), static_cast<long long>(micros.back()));
}

} // namespace

int main(int argc, char** argv)
{
    // A negative count is raised to 0, and atoi returns 0 for text that is not a number, so the
    // tables can be left empty.
    const int rows = argc > 1 ? std::max(0, std::atoi(argv[1])) : 1000;
    std::string pattern = (std::filesystem::temp_directory_path() / "schedule-bench-XXXXXX").string();
    // mkdtemp rewrites the XXXXXX in place, so pattern then names the real folder that remove_all
    // deletes at the end.
    if (mkdtemp(pattern.data()) == nullptr)
        return 1;
    const std::string folder = pattern + "/";
    {
        MakeNewConfigFile(folder + "Config.a", "bench");
        ConsoleCore console(folder, nullptr);
        FillTables(console.GetConfigDatabase(), rows);
        MiscellaneousInfo misc;
        misc.SetEnabled(true);

        auto now = std::chrono::system_clock::now();
        GetPlanThread::Wiring wiring;
        wiring.Console = &console;
        wiring.MiscInfo = &misc;
        // The poller reads the simulated now, which the loops move forward; the cost of each tick
        // is measured separately on the steady clock.
        wiring.Clock = [&now] { return now; };
        GetPlanThread poller(wiring);

        std::vector<int64_t> usual;
        std::vector<int64_t> catchUp;
        // This first tick is not timed, so every timed tick comes after an earlier one.
        poller.RunTick();
        for (int tick = 0; tick < 200; ++tick) {
            // Steps of 200 ms: the 200 usual ticks span 40 simulated seconds.
            now += std::chrono::milliseconds(200);
            const auto start = Clock::now();
            poller.RunTick();
            usual.push_back(std::chrono::duration_cast<std::chrono::microseconds>(Clock::now() - start).count());
        }
        for (int tick = 0; tick < 20; ++tick) {
            // Each jump is longer than a minute, which per the header makes the tick walk a whole
            // minute of seconds no tick saw.
            now += std::chrono::seconds(61);
            const auto start = Clock::now();
            poller.RunTick();
            catchUp.push_back(std::chrono::duration_cast<std::chrono::microseconds>(Clock::now() - start).count());
        }
        std::printf("%d schedules in each of the five tables, none due\n", rows);
        Print("usual tick", usual);
        Print("tick walking 60 missed seconds", catchUp);
    }
    // The error_code overload reports a failed removal here instead of throwing it.
    std::error_code ignored;
    std::filesystem::remove_all(pattern, ignored);
    return 0;
}
