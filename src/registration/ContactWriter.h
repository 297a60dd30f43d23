#pragma once

// Writes the stations' contact rows for the registrar workers, and sends each
// REGISTER's answer once its row is committed.
//
// The commit is the dearest part of a registration: a lock of the file, an
// append to the log and now and then a checkpoint with a sync, all while every
// other worker that needs the database waits for its lock. The writer takes
// every row left since its last pass and commits them together, so in a storm
// many rows share one commit and one hold of the lock, and the workers go on
// reading accounts and answering challenges meanwhile. With one row waiting it
// is written alone, as a worker would.
//
// A 200 still goes out only once its row is committed. When rows cannot be
// committed together, each is written alone, so a row that cannot be written
// costs only its own station a 500.
//
// While another program holds a lock on the file (the sqlite3 program, a
// backup), a row is kept and tried again every few milliseconds, without the
// database lock between the tries, for up to a second from its arrival; then
// its station gets the 500. Each station waits for that lock at most its own
// second, never behind the waits of the stations before it, and the other
// threads' accesses go on meanwhile.

#include "config/SqlValue.h"
#include "platform/LoopThread.h"
#include "registration/RegisterTransactionTable.h"

#include <atomic>
#include <chrono>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

namespace zelmora {

class ConsoleServices;
class KeptDatabaseConnection;

// One station's contact row and the answer that waits for it.
struct ContactRowWrite {
    std::string sql;
    std::vector<SqlValue> values;
    std::string address;
    int port = 0;
    // Sent once the row is committed.
    std::string answer;
    // Sent instead when the row cannot be written.
    std::string failureAnswer;
    // The REGISTER's transaction, which keeps the answer sent for its
    // retransmissions, under the account whose password the REGISTER proved.
    std::optional<RegisterTransactionTable::Key> transaction;
    std::string account;
    // Set by Submit: until when the row waits for a lock another program holds.
    std::chrono::steady_clock::time_point giveUpAt;
};

// What went wrong, for the error report.
enum class ContactWriteFailure { Open, Write, Send, Other };

class ContactWriter final : public LoopThread {
public:
    using ReportFailure = std::function<void(ContactWriteFailure failure, const std::string& message)>;

    // Rows arrive with a wake-up, so the tick only bounds how long an idle writer sleeps.
    static constexpr int IdleTickMs = 1000;
    // How soon rows kept while another program holds the file are tried again.
    static constexpr int BusyRetryMs = 10;

    // The console holds "Config.a" and sends the answers; it and the
    // transactions, which learn each answer sent, outlive the writer.
    ContactWriter(ConsoleServices& console, ReportFailure reportFailure, RegisterTransactionTable& transactions);
    // Stops the thread, then writes and answers whatever is still waiting.
    ~ContactWriter() override;

    // Queues the row for the next pass and wakes the writer.
    void Submit(ContactRowWrite row);
    // Rows submitted whose answer has not gone out yet.
    int GetUnansweredCount() const { return m_unanswered.load(); }

protected:
    void RunPass() override;
    int NextWaitMs() const override;

private:
    // What became of a row's write: committed, refused, or not tried because
    // another program held the file's lock.
    enum class RowWrite { Committed, Failed, Busy };

    // The rows kept from the last pass and those submitted since.
    std::vector<ContactRowWrite> TakeWaiting();
    // On the last pass a busy row is not kept: it is answered at once.
    void WriteAndAnswer(std::vector<ContactRowWrite> rows, bool lastPass);
    std::vector<RowWrite> Write(const std::vector<ContactRowWrite>& rows);
    std::vector<RowWrite> WriteEachAlone(KeptDatabaseConnection& connection, const std::vector<ContactRowWrite>& rows);
    void Answer(const ContactRowWrite& row, bool committed);

    ConsoleServices& m_console;
    const ReportFailure m_reportFailure;
    RegisterTransactionTable& m_transactions;
    std::mutex m_waitingLock;
    std::vector<ContactRowWrite> m_waiting;
    std::atomic<int> m_unanswered{0};
    // Touched by the writer's thread only (and by the destructor once it is joined).
    std::vector<ContactRowWrite> m_busyRows;
    std::string m_busyFailure; // the text of the last busy refusal, reported for a row that gives up
};

} // namespace zelmora
