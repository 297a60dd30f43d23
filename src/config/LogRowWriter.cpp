#include "config/LogRowWriter.h"

#include "config/ConfigDatabase.h"
#include "config/DatabaseError.h"
#include "config/DatabaseTransaction.h"
#include "platform/DateTimeText.h"
#include "platform/EventLog.h"
#include "runtime/ReportErrorThread.h"
#include "runtime/TextHelpers.h"

#include <cstddef>
#include <thread>

namespace zelmora {
namespace {

// The row's values as the report of its loss names them, so that it can be entered again by hand.
// An empty value keeps its place, so that the columns can still be told apart.
std::string KeptRowValuesText(const std::vector<SqlValue>& values)
{
    std::string text;
    for (size_t position = 0; position < values.size(); ++position) {
        if (position > 0)
            text += " | ";
        if (const auto* string = std::get_if<std::string>(&values[position].Value()))
            text += *string;
        else if (const auto* number = std::get_if<int64_t>(&values[position].Value()))
            text += std::to_string(*number);
    }
    return text;
}

// Why a row was lost, and the row.
std::string LostRowText(const std::string& why, const std::vector<SqlValue>& values)
{
    return why + " (the row: " + KeptRowValuesText(values) + ")";
}

} // namespace

LogRowWriter::LogRowWriter(ConfigDatabase& database) : LoopThread(kRetryMs), m_database(database) {}

LogRowWriter::~LogRowWriter()
{
    Stop();
}

void LogRowWriter::Write(Row row)
{
    // Held around the try, so that it fails at once on another program's lock instead of waiting for it.
    std::lock_guard database(m_database.DatabaseLock());
    std::lock_guard guard(m_lock);
    if (m_keptRows.empty()) {
        try {
            m_database.Execute(row.Sql, row.Values);
            return;
        } catch (const DatabaseError& error) {
            if (!error.IsBusy() || m_stopped)
                throw;
            m_lastFailure = error.what();
        }
    }
    // The error's text is all that is left of the row: it names it for the caller's report.
    if (m_keptRows.size() >= kMaxKeptRows)
        throw DatabaseError(LostRowText(m_lastFailure + "; " + std::to_string(m_keptRows.size()) +
                                            " rows already wait for the file, and this one was not written",
                                        row.Values));
    m_keptRows.push_back(std::move(row));
    if (!m_stopped) {
        Start();
        Wake();
    }
}

size_t LogRowWriter::KeptRowCount() const
{
    std::lock_guard guard(m_lock);
    return m_keptRows.size();
}

void LogRowWriter::Stop()
{
    {
        std::lock_guard guard(m_lock);
        if (m_stopped)
            return;
        m_stopped = true;
    }
    LoopThread::Stop();
    const auto giveUpAt = std::chrono::steady_clock::now() + kStopWait;
    while (KeptRowCount() > 0 && std::chrono::steady_clock::now() < giveUpAt) {
        while (WriteKeptRows()) {
        }
        if (KeptRowCount() > 0)
            std::this_thread::sleep_for(std::chrono::milliseconds(kRetryMs));
    }
    std::deque<Row> lost;
    std::string why;
    {
        std::lock_guard guard(m_lock);
        lost.swap(m_keptRows);
        why = m_lastFailure + " until the program stopped";
    }
    for (const Row& row : lost)
        ReportLost(row, why);
}

void LogRowWriter::RunPass()
{
    while (!StopRequested() && WriteKeptRows()) {
    }
}

// Idle until a row is kept, so that a writer with nothing to do costs nothing.
int LogRowWriter::NextWaitMs() const
{
    return KeptRowCount() > 0 ? kRetryMs : -1;
}

// Every kept row in one transaction under one hold of the database lock: a
// full queue takes a fraction of a second, where a connection and a commit a
// row took seconds and a stop as a long lock ended overran its wait. A row
// that fails otherwise than on the lock must not take the others with it:
// the rows before it are committed on their own, and it is given up alone
// once it comes first.
bool LogRowWriter::WriteKeptRows()
{
    std::optional<std::pair<Row, std::string>> lost;
    {
        std::lock_guard database(m_database.DatabaseLock());
        std::lock_guard guard(m_lock);
        if (m_keptRows.empty())
            return false;
        std::string failure;
        try {
            DatabaseConnection connection = m_database.Open();
            size_t count = m_keptRows.size();
            std::optional<size_t> failed;
            while ((failed = CommitFirstKeptRows(connection, count, failure)) && *failed > 0)
                count = *failed;
            if (!failed) {
                m_keptRows.erase(m_keptRows.begin(), m_keptRows.begin() + static_cast<std::ptrdiff_t>(count));
                return true;
            }
        } catch (const DatabaseError& error) {
            if (error.IsBusy()) {
                m_lastFailure = error.what();
                return false;
            }
            // The file does not open or the commit fails for good: as when the first row fails.
            failure = error.what();
        }
        lost.emplace(std::move(m_keptRows.front()), failure);
        m_keptRows.pop_front();
    }
    // Reported with no lock held: a report can itself hand over a row (the log cap's).
    ReportLost(lost->first, lost->second);
    return true;
}

std::optional<size_t> LogRowWriter::CommitFirstKeptRows(DatabaseConnection& connection, size_t count,
                                                        std::string& failure)
{
    // Rolled back when it is left uncommitted.
    DatabaseTransaction transaction(connection);
    for (size_t position = 0; position < count; ++position) {
        try {
            connection.Execute(m_keptRows[position].Sql, m_keptRows[position].Values);
        } catch (const DatabaseError& error) {
            if (error.IsBusy())
                throw;
            failure = error.what();
            return position;
        }
    }
    transaction.Commit();
    return std::nullopt;
}

void LogRowWriter::ReportLost(const Row& row, const std::string& why) const
{
    const std::string time = ReportTimeText();
    const std::string message = row.LossText + LostRowText(why, row.Values);
    if (ReportErrorThread* reporter = m_errorReporter.load())
        reporter->ReportErrorThreadSafe(time, row.Function, row.Line, message);
    WriteEventLog(EventLogType::Error, CATEGORY_REPORT, FunctionLineText(time, row.Function, row.Line, message));
}

} // namespace zelmora
