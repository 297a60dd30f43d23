#include "config/ConfigDatabase.h"
#include "config/DatabaseError.h"
#include "config/LogRowWriter.h"
#include "config/NewConfigFile.h"
#include "config/SchemaUpgrades.h"
#include "runtime/ReportErrorInfo.h"
#include "runtime/ReportErrorThread.h"

#include "support/OutsideWriteTransaction.h"
#include "support/ReportLines.h"
#include "support/Sanitizers.h"
#include "support/SystemLogLines.h"
#include "support/TempFolder.h"
#include "support/WaitFor.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace zelmora;
using namespace zelmora::test;

namespace {

// A configuration file with both log tables, whose triggers note every row
// of either table in one list, so that the order across the tables shows.
class LogRowWriterTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        MakeNewConfigFile(folder.File("Config.a"), "secret");
        ASSERT_TRUE(RunSchemaUpgrades(database, std::chrono::system_clock::now()));
        database.Execute("CREATE TABLE Written (Seq INTEGER PRIMARY KEY AUTOINCREMENT, What TEXT)");
        database.Execute("CREATE TRIGGER broadcast_written AFTER INSERT ON BroadcastLog "
                         "BEGIN INSERT INTO Written (What) VALUES (new.BroadcastTarget); END");
        database.Execute("CREATE TRIGGER system_written AFTER INSERT ON SystemLogs "
                         "BEGIN INSERT INTO Written (What) VALUES (new.ContentText); END");
        errorInfo.SetSendToDebugOutput(true);
        errorReporter.SetInfo(&errorInfo);
    }

    static LogRowWriter::Row BroadcastRow(const std::string& target)
    {
        return {"insert into BroadcastLog (BroadcastDateTime, BroadcastType, BroadcastTarget, FailureTarget) "
                "values (?,?,?,?)",
                {"2026/12/14 08:00:00", "Today", target, ""},
                "CallSession::WriteBroadcastLog",
                71,
                "The broadcast log row could not be written: "};
    }
    static LogRowWriter::Row SystemRow(const std::string& text)
    {
        return {"INSERT INTO SystemLogs (UserName,LogDate,LogTime,ContentText) VALUES(?,?,?,?)",
                {"admin", "2026/12/14", "08:00:01", text},
                "TMainForm::WriteSystemLog",
                405,
                "The system log row could not be written: "};
    }
    std::vector<std::string> Written()
    {
        std::vector<std::string> written;
        for (const DatabaseRow& row : database.Query("SELECT What FROM Written ORDER BY Seq"))
            written.push_back(row.Text(0));
        return written;
    }
    LogRowWriter& Rows() { return database.LogRows(); }

    // Before the database: its writer reports to them until it is destroyed.
    ReportLines reports;
    ReportErrorInfo errorInfo;
    ReportErrorThread errorReporter;
    TempFolder folder;
    ConfigDatabase database{folder.File("Config.a")};
};

} // namespace

// Rows handed over while another program holds the file wait for it, broadcast
// and system rows alike, and reach the file in the order they were handed
// over; a row handed over the moment the file is free, before the kept ones
// are written, still comes after them. With the file free a row is written at once.
TEST_F(LogRowWriterTest, RowsKeptDuringALockAreWrittenInTheOrderTheyWereHandedOver)
{
    Rows().Write(SystemRow("Startup program."));
    EXPECT_EQ(Written(), std::vector<std::string>{"Startup program."});
    {
        OutsideWriteTransaction outside(folder.File("Config.a"));
        Rows().Write(BroadcastRow("Lobby"));
        Rows().Write(SystemRow("Login successful."));
        Rows().Write(BroadcastRow("Gym"));
        Rows().Write(SystemRow("Log file full, no more lines written: Error.log"));
        EXPECT_EQ(Rows().KeptRowCount(), 4U);
        EXPECT_EQ(Written().size(), 1U);
    }
    Rows().Write(BroadcastRow("Hall"));
    EXPECT_TRUE(WaitFor([&] { return Rows().KeptRowCount() == 0; }));
    EXPECT_EQ(Written(), (std::vector<std::string>{"Startup program.", "Lobby", "Login successful.", "Gym",
                                                   "Log file full, no more lines written: Error.log", "Hall"}));
    EXPECT_TRUE(reports.Errors().empty());
}

// A failure other than the lock loses the row at once, on the caller's
// thread, which reports it as before; a kept row that meets such a failure
// later is reported by the writer, to the error reporter and to syslog, and
// the rows after it are still written.
TEST_F(LogRowWriterTest, AFailureOtherThanTheLockLosesThatRowOnly)
{
    Rows().SetErrorReporter(&errorReporter);
    database.Execute("CREATE TRIGGER full_disk BEFORE INSERT ON BroadcastLog WHEN new.BroadcastTarget = 'Full' "
                     "BEGIN SELECT RAISE(ABORT, 'database or disk is full'); END");
    try {
        Rows().Write(BroadcastRow("Full"));
        ADD_FAILURE() << "the row was taken";
    } catch (const DatabaseError& error) {
        EXPECT_FALSE(error.IsBusy());
        EXPECT_NE(std::string(error.what()).find("database or disk is full"), std::string::npos) << error.what();
    }
    EXPECT_EQ(Rows().KeptRowCount(), 0U);

    SystemLogLines syslog;
    {
        OutsideWriteTransaction outside(folder.File("Config.a"));
        Rows().Write(BroadcastRow("Lobby"));
        Rows().Write(BroadcastRow("Full"));
        Rows().Write(SystemRow("Logout successful."));
    }
    EXPECT_TRUE(WaitFor([&] { return Rows().KeptRowCount() == 0; }));
    EXPECT_EQ(Written(), (std::vector<std::string>{"Lobby", "Logout successful."}));
    const auto errors = reports.Errors();
    ASSERT_EQ(errors.size(), 1U);
    for (const std::string& said : {errors[0], syslog.Lines().at(0)}) {
        EXPECT_NE(said.find("fn:CallSession::WriteBroadcastLog LN:71"), std::string::npos) << said;
        EXPECT_NE(said.find("The broadcast log row could not be written: "), std::string::npos) << said;
        EXPECT_NE(said.find("database or disk is full"), std::string::npos) << said;
        EXPECT_NE(said.find("2026/12/14 08:00:00 | Today | Full"), std::string::npos) << said;
    }
    EXPECT_EQ(syslog.Lines().size(), 1U);
}

// The stop gives the kept rows their last chance: written when the file is
// free by then, else each one reported lost, naming the row, in the error
// log and in syslog. A row handed over after the stop is not kept: its
// caller hears of the lock at once.
TEST_F(LogRowWriterTest, TheStopWritesTheKeptRowsOrReportsEachOneStillLockedOut)
{
    struct StopCase {
        const char* name;
        bool releasedBeforeTheStop;
    };
    for (const StopCase& stopCase : {StopCase{"let go before the stop", true}, StopCase{"held past the stop", false}}) {
        SCOPED_TRACE(stopCase.name);
        TempFolder caseFolder;
        MakeNewConfigFile(caseFolder.File("Config.a"), "secret");
        ConfigDatabase caseDatabase(caseFolder.File("Config.a"));
        ASSERT_TRUE(RunSchemaUpgrades(caseDatabase, std::chrono::system_clock::now()));
        caseDatabase.LogRows().SetErrorReporter(&errorReporter);
        reports.Clear();
        SystemLogLines syslog;

        OutsideWriteTransaction outside(caseFolder.File("Config.a"));
        caseDatabase.LogRows().Write(BroadcastRow("Lobby"));
        caseDatabase.LogRows().Write(SystemRow("Shutdown program."));
        if (stopCase.releasedBeforeTheStop)
            outside.Release();
        caseDatabase.LogRows().Stop();

        EXPECT_EQ(caseDatabase.LogRows().KeptRowCount(), 0U);
        const size_t written = caseDatabase.Query("SELECT * FROM BroadcastLog").size() +
                               caseDatabase.Query("SELECT * FROM SystemLogs WHERE ContentText='Shutdown program.'").size();
        EXPECT_EQ(written, stopCase.releasedBeforeTheStop ? 2U : 0U);
        const auto errors = reports.Errors();
        const auto entries = syslog.Lines();
        if (stopCase.releasedBeforeTheStop) {
            EXPECT_TRUE(errors.empty());
            EXPECT_TRUE(entries.empty());
            continue;
        }
        ASSERT_EQ(errors.size(), 2U);
        ASSERT_EQ(entries.size(), 2U);
        for (const std::string& said : {errors[0], entries[0]}) {
            EXPECT_NE(said.find("fn:CallSession::WriteBroadcastLog"), std::string::npos) << said;
            EXPECT_NE(said.find("database is locked until the program stopped"), std::string::npos) << said;
            EXPECT_NE(said.find("Lobby"), std::string::npos) << said;
        }
        for (const std::string& said : {errors[1], entries[1]}) {
            EXPECT_NE(said.find("fn:TMainForm::WriteSystemLog"), std::string::npos) << said;
            EXPECT_NE(said.find("The system log row could not be written: "), std::string::npos) << said;
            EXPECT_NE(said.find("Shutdown program."), std::string::npos) << said;
        }
        try {
            caseDatabase.LogRows().Write(SystemRow("Login failed."));
            ADD_FAILURE() << "a row was kept after the stop";
        } catch (const DatabaseError& error) {
            EXPECT_TRUE(error.IsBusy()) << error.what();
        }
        EXPECT_EQ(caseDatabase.LogRows().KeptRowCount(), 0U);
    }
}

// The queue is bounded: the row past it is refused at once, its error
// saying that it was not written and naming its values (an empty one in its
// place), since nothing else keeps it; the rows kept are all written once the
// file is free, and the next row is taken again.
TEST_F(LogRowWriterTest, ARowPastTheBoundIsRefusedAtOnceNamedAndTheKeptOnesAreWritten)
{
    {
        OutsideWriteTransaction outside(folder.File("Config.a"));
        for (size_t row = 0; row < LogRowWriter::kMaxKeptRows; ++row)
            Rows().Write(SystemRow("row " + std::to_string(row)));
        LogRowWriter::Row shutdown = SystemRow("Shutdown program.");
        shutdown.Values[0] = "";
        try {
            Rows().Write(shutdown);
            ADD_FAILURE() << "the row past the bound was kept";
        } catch (const DatabaseError& error) {
            EXPECT_TRUE(std::string(error.what())
                            .ends_with("database is locked; 5000 rows already wait for the file, and this one was "
                                       "not written (the row:  | 2026/12/14 | 08:00:01 | Shutdown program.)"))
                << error.what();
        }
        EXPECT_EQ(Rows().KeptRowCount(), LogRowWriter::kMaxKeptRows);
    }
    // Generous: a sanitizer build among every suite is slow.
    EXPECT_TRUE(WaitFor([&] { return Rows().KeptRowCount() == 0; }, std::chrono::minutes(4)));
    Rows().Write(BroadcastRow("Gym"));
    const std::vector<std::string> written = Written();
    ASSERT_EQ(written.size(), LogRowWriter::kMaxKeptRows + 1);
    EXPECT_EQ(written.front(), "row 0");
    EXPECT_EQ(written[LogRowWriter::kMaxKeptRows - 1], "row 4999");
    EXPECT_EQ(written.back(), "Gym");
}

// A stop that comes the moment another program lets go of the file, with the
// most rows kept, ends within its usual wait and has written every one of
// them in their order: a full queue is written in far less than a second.
// AddressSanitizer's allocator makes each row's write many times slower, and
// CI runs that tree beside every other suite and the fuzzers, where the 5,000
// rows took up to 5 s (100 ms alone): there the wait is given a wider margin.
TEST_F(LogRowWriterTest, AStopAsALongLockEndsWritesEveryKeptRowWithinItsWait)
{
#if ZELMORA_TEST_ADDRESS_SANITIZER
    constexpr auto kMargin = std::chrono::seconds(10);
#else
    constexpr auto kMargin = std::chrono::milliseconds(500);
#endif
    {
        OutsideWriteTransaction outside(folder.File("Config.a"));
        for (size_t row = 0; row < LogRowWriter::kMaxKeptRows; ++row)
            Rows().Write(SystemRow("row " + std::to_string(row)));
    }
    const auto start = std::chrono::steady_clock::now();
    Rows().Stop();
    const auto took = std::chrono::steady_clock::now() - start;
    EXPECT_LE(took, LogRowWriter::kStopWait + kMargin)
        << std::chrono::duration_cast<std::chrono::milliseconds>(took).count() << " ms";
    const std::vector<std::string> written = Written();
    ASSERT_EQ(written.size(), LogRowWriter::kMaxKeptRows);
    EXPECT_EQ(written.front(), "row 0");
    EXPECT_EQ(written.back(), "row 4999");
}
