#pragma once

#include "config/SqlValue.h"
#include "platform/LoopThread.h"

#include <atomic>
#include <chrono>
#include <cstddef>
#include <deque>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

namespace zelmora {

class ConfigDatabase;
class DatabaseConnection;
class ReportErrorThread;

// The log rows the program writes on its own (a broadcast's row as it ends,
// the system log's start, stop, login and log-cap rows), with nobody there to
// try again when another program holds the file: such a row is kept and
// written as soon as the file is free, in the order the rows were handed over.
//
// A row is tried at once on the caller's thread while no row is kept; that
// try does not wait for the other program's lock (the database lock is held
// around it), so the thread that ends a broadcast is never held up by it. A
// row that meets the lock, or comes while rows are kept, joins the end of the
// queue, and the writer's own thread tries the kept rows again every
// kRetryMs, all of them in one transaction, in their order. Both take the
// database lock before the queue's lock, which keeps the order: no row is
// written while an earlier one waits.
//
// The queue holds up to kMaxKeptRows rows; a row that comes while it is full
// is refused with its values named, for its caller to report. Stop() gives
// the kept rows about a second more and reports each row still kept as lost,
// to the error reporter and to the system event log (syslog), which a full
// disk spares.
class LogRowWriter : private LoopThread {
public:
    struct Row {
        std::string Sql;
        std::vector<SqlValue> Values;
        // Who wrote the row and how its loss begins, for the report of a row
        // given up later: "CallSession::WriteBroadcastLog", its line, "The
        // broadcast log row could not be written: ".
        std::string Function;
        int Line = 0;
        std::string LossText;
    };

    static constexpr int kRetryMs = 100;
    static constexpr std::chrono::milliseconds kStopWait{1000};
    // About a day of bells and logins; a few hundred bytes each.
    static constexpr size_t kMaxKeptRows = 5000;

    explicit LogRowWriter(ConfigDatabase& database);
    ~LogRowWriter() override;

    // The error reporter that rows given up after they were kept are reported
    // to besides syslog; the owner keeps it alive until Stop(). None by default.
    void SetErrorReporter(ReportErrorThread* reporter) { m_errorReporter = reporter; }

    // Writes the row now or keeps it for later. Throws DatabaseError when the
    // row is lost at once: a failure other than another program's lock (a
    // full disk, a missing file), a full queue (the text then says that the
    // row was not written and names its values), or the lock after Stop().
    void Write(Row row);

    // How many rows wait for the file.
    size_t KeptRowCount() const;

    // Tries the kept rows for kStopWait more, reports each one still kept as
    // lost and joins the thread. Rows handed over later are tried once, at
    // once. Safe to call more than once.
    void Stop();

private:
    void RunPass() override;
    int NextWaitMs() const override;
    // Tries the kept rows: true when the queue got shorter (rows written, or
    // one given up for a failure other than the lock).
    bool WriteKeptRows();
    // Runs the first `count` kept rows in one transaction and commits it.
    // Returns the position of a row that failed otherwise than on the lock,
    // with its failure in `failure` and nothing written; none once all are
    // committed. Throws DatabaseError when the transaction cannot begin or commit.
    std::optional<size_t> CommitFirstKeptRows(DatabaseConnection& connection, size_t count, std::string& failure);
    void ReportLost(const Row& row, const std::string& why) const;

    ConfigDatabase& m_database;
    std::atomic<ReportErrorThread*> m_errorReporter{nullptr};
    // Taken after the database lock, never before it.
    mutable std::mutex m_lock;
    std::deque<Row> m_keptRows;
    // The last failure of a kept row, said when it is given up at the stop.
    std::string m_lastFailure;
    bool m_stopped = false;
};

} // namespace zelmora
