#include "registration/ContactWriter.h"

#include "config/ConfigDatabase.h"
#include "config/ConsoleServices.h"
#include "config/DatabaseConnection.h"
#include "config/DatabaseError.h"
#include "config/ExecuteInOneTransaction.h"

#include <utility>

namespace zelmora {

ContactWriter::ContactWriter(ConsoleServices& console, ReportFailure reportFailure,
                             RegisterTransactionTable& transactions)
    : LoopThread(IdleTickMs), m_console(console), m_reportFailure(std::move(reportFailure)),
      m_transactions(transactions)
{
}

// Nothing a worker handed over is lost: a row still waiting when the writer
// stops is written and answered here, on the stopping thread.
ContactWriter::~ContactWriter()
{
    Stop();
    WriteAndAnswer(TakeWaiting(), true);
}

void ContactWriter::Submit(ContactRowWrite row)
{
    row.giveUpAt = std::chrono::steady_clock::now() + DatabaseConnection::BusyWait;
    ++m_unanswered;
    {
        const std::lock_guard guard(m_waitingLock);
        m_waiting.push_back(std::move(row));
    }
    Wake();
}

void ContactWriter::RunPass()
{
    WriteAndAnswer(TakeWaiting(), false);
}

int ContactWriter::NextWaitMs() const
{
    return m_busyRows.empty() ? IdleTickMs : BusyRetryMs;
}

std::vector<ContactRowWrite> ContactWriter::TakeWaiting()
{
    std::vector<ContactRowWrite> rows = std::exchange(m_busyRows, {});
    const std::lock_guard guard(m_waitingLock);
    rows.insert(rows.end(), std::make_move_iterator(m_waiting.begin()), std::make_move_iterator(m_waiting.end()));
    m_waiting.clear();
    return rows;
}

// The answers go out after the database lock is let go, so the workers can
// read accounts while this thread sends. A row that met another program's
// lock is kept for the next pass until its time is up.
void ContactWriter::WriteAndAnswer(std::vector<ContactRowWrite> rows, bool lastPass)
{
    if (rows.empty())
        return;
    std::vector<RowWrite> written(rows.size(), RowWrite::Failed);
    try {
        written = Write(rows);
    } catch (const std::exception& error) {
        m_reportFailure(ContactWriteFailure::Other, error.what());
    }
    const auto now = std::chrono::steady_clock::now();
    for (size_t index = 0; index < rows.size(); ++index) {
        if (written[index] == RowWrite::Busy) {
            if (!lastPass && now < rows[index].giveUpAt) {
                m_busyRows.push_back(std::move(rows[index]));
                continue;
            }
            m_reportFailure(ContactWriteFailure::Write, m_busyFailure);
        }
        Answer(rows[index], written[index] == RowWrite::Committed);
        --m_unanswered;
    }
}

std::vector<ContactWriter::RowWrite> ContactWriter::Write(const std::vector<ContactRowWrite>& rows)
{
    ConfigDatabase& database = m_console.GetConfigDatabase();
    const std::lock_guard guard(database.DatabaseLock());
    KeptDatabaseConnection& connection = database.GetKeptConnection();
    try {
        connection.Open();
    } catch (const DatabaseError& error) {
        m_reportFailure(ContactWriteFailure::Open, error.what());
        return std::vector<RowWrite>(rows.size(), RowWrite::Failed);
    }
    // When they fail together, the reason is not reported here: writing the
    // rows alone then reports the row that fails, or finds the file busy.
    if (rows.size() > 1 && ExecuteInOneTransaction(connection, rows))
        return std::vector<RowWrite>(rows.size(), RowWrite::Committed);
    return WriteEachAlone(connection, rows);
}

// The kept connection does not wait for another program's lock, so a busy
// file costs each row one refused try here, with the database lock held only
// for that.
std::vector<ContactWriter::RowWrite> ContactWriter::WriteEachAlone(KeptDatabaseConnection& connection,
                                                                   const std::vector<ContactRowWrite>& rows)
{
    std::vector<RowWrite> written;
    written.reserve(rows.size());
    for (const ContactRowWrite& row : rows) {
        try {
            connection.Execute(row.sql, row.values);
            written.push_back(RowWrite::Committed);
        } catch (const DatabaseError& error) {
            if (error.IsBusy()) {
                m_busyFailure = error.what();
                written.push_back(RowWrite::Busy);
                continue;
            }
            m_reportFailure(ContactWriteFailure::Write, error.what());
            written.push_back(RowWrite::Failed);
        }
    }
    return written;
}

void ContactWriter::Answer(const ContactRowWrite& row, bool committed)
{
    const std::string& answer = committed ? row.answer : row.failureAnswer;
    if (row.transaction)
        m_transactions.AnswerProved(*row.transaction, row.account, answer);
    try {
        m_console.UdpSend(row.address, answer, row.port);
    } catch (const std::exception& error) {
        m_reportFailure(ContactWriteFailure::Send, error.what());
    }
}

} // namespace zelmora
