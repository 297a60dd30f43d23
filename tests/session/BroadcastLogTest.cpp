#include "SessionHarness.h"

#include "config/NewConfigFile.h"
#include "config/SchemaUpgrades.h"
#include "platform/EventLog.h"
#include "session/BroadcastKind.h"
#include "support/OutsideWriteTransaction.h"
#include "support/WaitFor.h"

#include <gtest/gtest.h>

using namespace zelmora;
using namespace zelmora::test;

namespace {

using Probe = CallSessionProbe;

struct LogRow {
    std::string date, type, target, failed;
    bool operator==(const LogRow&) const = default;
};

std::vector<LogRow> LogRows(SessionHarness& h)
{
    std::vector<LogRow> rows;
    for (const DatabaseRow& row : h.console.GetConfigDatabase().Query(
             "select BroadcastDateTime,BroadcastType,BroadcastTarget,FailureTarget from BroadcastLog order by LogID"))
        rows.push_back({row.Text(0), row.Text(1), row.Text(2), row.Text(3)});
    return rows;
}

// "Config.a" as the console leaves it after start-up: the upgrades add BroadcastLog.
void MakeDatabase(SessionHarness& h)
{
    MakeNewConfigFile(h.folder.File("Config.a"), "secret");
    ASSERT_TRUE(RunSchemaUpgrades(h.console.GetConfigDatabase(), std::chrono::system_clock::now()));
}

void WriteLog(SessionHarness& h, const CallSessionCustomerInfo& info)
{
    Probe::CustomerInfo(*h.session) = info;
    Probe::WriteBroadcastLog(*h.session);
}

} // namespace

TEST(BroadcastLog, OneRowPerFinishedBroadcastByKindAndLanguage)
{
    struct Case {
        int kind;
        int language;
        LogRow row;
    };
    const Case cases[] = {
        {DIRECT_GROUPS_BROADCAST, 0, {"2026/12/13 10:00:00", "Groups Broadcast Directly", "DG", "DF"}},
        {DIRECT_STATIONS_BROADCAST, 1, {"2026/12/13 10:00:00", "直接單點廣播", "DS", "DF"}},
        // A schedule keeps the type text that the poller chose.
        {PLAN_STATIONS_BROADCAST, 1, {"2026/12/13 11:00:00", "Weekly", "PS", "PF"}},
        {EXTENSION_GROUPS_BROADCAST, 1, {"2026/12/13 12:00:00", "分機群組廣播", "IG", "IF"}},
        {ATA_STATIONS_BROADCAST, 0, {"2025/12/13 12:00:00", "Extension Stations Broadcast", "CS", "CF"}},
        {0, 0, {"", "", "", ""}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.kind);
        SessionHarness h;
        MakeDatabase(h);
        h.console.SetLanguage(c.language);
        CallSessionCustomerInfo info = FilledCustomerInfo();
        info.BroadcastKind = c.kind;

        WriteLog(h, info);

        EXPECT_EQ(LogRows(h), std::vector<LogRow>{c.row});
        EXPECT_TRUE(h.reports.Errors().empty());
    }
}

TEST(BroadcastLog, NamesHoldingQuotesAreStoredIntact)
{
    SessionHarness h;
    MakeDatabase(h);
    CallSessionCustomerInfo info;
    info.BroadcastKind = DIRECT_GROUPS_BROADCAST;
    info.DirectDateTime = "2026/12/13 10:00:00";
    info.DirectGroupNames = "O'Hara Hall,03";
    info.DirectFailedStations = "Gate '7'),('x";

    WriteLog(h, info);

    EXPECT_EQ(LogRows(h), (std::vector<LogRow>{
                              {"2026/12/13 10:00:00", "Groups Broadcast Directly", "O'Hara Hall,03", "Gate '7'),('x"}}));
}

TEST(BroadcastLog, AMissingDatabaseIsReportedAndChangesNothing)
{
    SessionHarness h;
    CallSessionCustomerInfo info = FilledCustomerInfo();
    info.BroadcastKind = DIRECT_GROUPS_BROADCAST;

    WriteLog(h, info);

    const auto errors = h.reports.Errors();
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_NE(errors[0].find("fn:CallSession::WriteBroadcastLog"), std::string::npos);
    EXPECT_NE(errors[0].find("Cannot open file error: "), std::string::npos);
    EXPECT_EQ(h.session->GetCustomerInfo().DirectGroupNames, "DG");
}

// A full disk refuses the row while the page itself went well: the loss is
// said in the error report and in the system log, whose file is not on the
// full disk; nothing is thrown at the session.
TEST(BroadcastLog, ARowThatCannotBeWrittenIsReportedAndLoggedToTheSystemLog)
{
    SessionHarness h;
    MakeDatabase(h);
    h.console.GetConfigDatabase().Execute("CREATE TRIGGER full_disk BEFORE INSERT ON BroadcastLog "
                                          "BEGIN SELECT RAISE(ABORT, 'database or disk is full'); END");
    std::vector<std::pair<EventLogType, std::string>> events; // the session's own thread is the one writing
    SetEventLogSink([&events](EventLogType type, int, const std::string& text) {
        events.emplace_back(type, text);
        return true;
    });
    CallSessionCustomerInfo info = FilledCustomerInfo();
    info.BroadcastKind = DIRECT_GROUPS_BROADCAST;

    WriteLog(h, info);
    SetEventLogSink({});

    EXPECT_TRUE(LogRows(h).empty());
    const auto errors = h.reports.Errors();
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_NE(errors[0].find("fn:CallSession::WriteBroadcastLog"), std::string::npos);
    EXPECT_NE(errors[0].find("The broadcast log row could not be written: "), std::string::npos) << errors[0];
    EXPECT_NE(errors[0].find("database or disk is full"), std::string::npos) << errors[0];
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0].first, EventLogType::Error);
    EXPECT_NE(events[0].second.find("fn:CallSession::WriteBroadcastLog"), std::string::npos) << events[0].second;
    EXPECT_NE(events[0].second.find("database or disk is full"), std::string::npos) << events[0].second;
}

// Another program holding the file for a few seconds as a broadcast ends (the
// sqlite3 program, a backup tool) delays the broadcast's row; it does not lose it.
TEST(BroadcastLog, ARowMeetingAnotherProgramsLockIsWrittenOnceTheFileIsFree)
{
    SessionHarness h;
    MakeDatabase(h);
    CallSessionCustomerInfo info = FilledCustomerInfo();
    info.BroadcastKind = DIRECT_GROUPS_BROADCAST;
    {
        OutsideWriteTransaction outside(h.folder.File("Config.a"));
        WriteLog(h, info);
        EXPECT_TRUE(LogRows(h).empty());
    }
    EXPECT_TRUE(WaitFor([&h] { return LogRows(h).size() == 1; }, std::chrono::seconds(5)));
}
