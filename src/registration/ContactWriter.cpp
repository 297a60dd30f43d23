#include "registration/ContactWriter.h"

#include "config/ConfigDatabase.h"
#include "config/ConsoleServices.h"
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
    WriteAndAnswer(TakeWaiting());
}

void ContactWriter::Submit(ContactRowWrite row)
{
    ++m_unanswered;
    {
        const std::lock_guard guard(m_waitingLock);
        m_waiting.push_back(std::move(row));
    }
    Wake();
}

void ContactWriter::RunPass()
{
    WriteAndAnswer(TakeWaiting());
}

std::vector<ContactRowWrite> ContactWriter::TakeWaiting()
{
    const std::lock_guard guard(m_waitingLock);
    return std::exchange(m_waiting, {});
}

// The answers go out after the database lock is let go, so the workers can
// read accounts while this thread sends.
void ContactWriter::WriteAndAnswer(const std::vector<ContactRowWrite>& rows)
{
    if (rows.empty())
        return;
    std::vector<bool> committed(rows.size(), false);
    try {
        committed = Write(rows);
    } catch (const std::exception& error) {
        m_reportFailure(ContactWriteFailure::Other, error.what());
    }
    for (size_t index = 0; index < rows.size(); ++index) {
        Answer(rows[index], committed[index]);
        --m_unanswered;
    }
}

std::vector<bool> ContactWriter::Write(const std::vector<ContactRowWrite>& rows)
{
    ConfigDatabase& database = m_console.GetConfigDatabase();
    const std::lock_guard guard(database.DatabaseLock());
    KeptDatabaseConnection& connection = database.GetKeptConnection();
    try {
        connection.Open();
    } catch (const DatabaseError& error) {
        m_reportFailure(ContactWriteFailure::Open, error.what());
        return std::vector<bool>(rows.size(), false);
    }
    // When they fail together, the reason is not reported here: writing the
    // rows alone then reports the row that fails.
    if (rows.size() > 1 && ExecuteInOneTransaction(connection, rows))
        return std::vector<bool>(rows.size(), true);
    return WriteEachAlone(connection, rows);
}

std::vector<bool> ContactWriter::WriteEachAlone(KeptDatabaseConnection& connection,
                                                const std::vector<ContactRowWrite>& rows)
{
    std::vector<bool> committed;
    committed.reserve(rows.size());
    for (const ContactRowWrite& row : rows) {
        try {
            connection.Execute(row.sql, row.values);
            committed.push_back(true);
        } catch (const DatabaseError& error) {
            m_reportFailure(ContactWriteFailure::Write, error.what());
            committed.push_back(false);
        }
    }
    return committed;
}

void ContactWriter::Answer(const ContactRowWrite& row, bool committed)
{
    const std::string& answer = committed ? row.answer : row.failureAnswer;
    if (row.transaction)
        m_transactions.Answer(*row.transaction, answer);
    try {
        m_console.UdpSend(row.address, answer, row.port);
    } catch (const std::exception& error) {
        m_reportFailure(ContactWriteFailure::Send, error.what());
    }
}

} // namespace zelmora
