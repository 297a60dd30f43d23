#include "config/LogRowWriter.h"

#include "config/ConfigDatabase.h"
#include "config/DatabaseError.h"
#include "platform/DateTimeText.h"
#include "platform/EventLog.h"
#include "runtime/ReportErrorThread.h"
#include "runtime/TextHelpers.h"

#include <optional>
#include <thread>

namespace zelmora {
namespace {

// The row's values as the report of its loss names them, so that it can be entered again by hand.
std::string KeptRowValuesText(const std::vector<SqlValue>& values)
{
    std::string text;
    for (const SqlValue& value : values) {
        if (!text.empty())
            text += " | ";
        if (const auto* string = std::get_if<std::string>(&value.Value()))
            text += *string;
        else if (const auto* number = std::get_if<int64_t>(&value.Value()))
            text += std::to_string(*number);
    }
    return text;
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
    if (m_keptRows.size() >= kMaxKeptRows)
        throw DatabaseError(m_lastFailure + "; " + std::to_string(m_keptRows.size()) +
                            " rows already wait for the file");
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
        while (WriteFirstKeptRow()) {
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
    while (!StopRequested() && WriteFirstKeptRow()) {
    }
}

// Idle until a row is kept, so that a writer with nothing to do costs nothing.
int LogRowWriter::NextWaitMs() const
{
    return KeptRowCount() > 0 ? kRetryMs : -1;
}

// One row per hold of the database lock: a queue emptied after a long lock
// does not hold up the registrar's and the pages' accesses meanwhile.
bool LogRowWriter::WriteFirstKeptRow()
{
    std::optional<std::pair<Row, std::string>> lost;
    {
        std::lock_guard database(m_database.DatabaseLock());
        std::lock_guard guard(m_lock);
        if (m_keptRows.empty())
            return false;
        try {
            m_database.Execute(m_keptRows.front().Sql, m_keptRows.front().Values);
        } catch (const DatabaseError& error) {
            if (error.IsBusy()) {
                m_lastFailure = error.what();
                return false;
            }
            lost.emplace(std::move(m_keptRows.front()), error.what());
        }
        m_keptRows.pop_front();
    }
    // Reported with no lock held: a report can itself hand over a row (the log cap's).
    if (lost)
        ReportLost(lost->first, lost->second);
    return true;
}

void LogRowWriter::ReportLost(const Row& row, const std::string& why) const
{
    const std::string time = ReportTimeText();
    const std::string message = row.LossText + why + " (the row: " + KeptRowValuesText(row.Values) + ")";
    if (ReportErrorThread* reporter = m_errorReporter.load())
        reporter->ReportErrorThreadSafe(time, row.Function, row.Line, message);
    WriteEventLog(EventLogType::Error, CATEGORY_REPORT, FunctionLineText(time, row.Function, row.Line, message));
}

} // namespace zelmora
