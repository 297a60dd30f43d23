#pragma once

// The registrar workers and the two searches by which REGISTERs reach them:
// a REGISTER goes to the worker that is answering its dialog, else to an idle
// worker chosen round-robin.
//
// Only a few workers answer at once, one per core by default: the database
// takes one write at a time and a REGISTER needs little else, so more workers
// at once would only add thread switches. When that many are reserved, a new
// REGISTER waits at the pool, up to a limit, and the next worker to finish
// takes it before it goes idle: a burst is answered a little later instead of
// being lost to the station's retransmission, and a busy worker goes on
// without sleeping. Past the limit the pool sheds: the REGISTER is turned away
// by one look at two counters, before any lock, digest or database. A REGISTER
// without credentials is turned away once half the waiting places are taken:
// the other half is kept for REGISTERs that answer a challenge, the second half
// of a registration already begun, so that in a storm the work of the first
// half is not wasted and the answered rate holds.

#include "registration/CallRegisterSession.h"
#include "registration/ContactWriter.h"
#include "registration/RegisterTransactionTable.h"

#include <atomic>
#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <string>
#include <unordered_map>
#include <vector>

namespace zelmora {

class RegisterSessionPool {
public:
    // Creates and starts `count` workers with the collaborators of
    // CallRegisterSession; worker i gets the SessionID REGISTER_SESSION_ID_BASE + i.
    // `transactionClock` ages the transactions kept for their copies.
    RegisterSessionPool(ConsoleServices& console, NonceKeyCache& nonceCache, ReportErrorThread* errorReporter,
                        ReportIpMsgThread* ipMsgReporter,
                        CallRegisterSession::WallClock clock = std::chrono::system_clock::now,
                        int count = REGISTER_SESSION_COUNT, int waitingLimit = REGISTER_WAITING_LIMIT,
                        int activeLimit = DefaultActiveLimit(),
                        RegisterTransactionTable::Clock transactionClock = std::chrono::steady_clock::now);
    // Stops and joins every worker.
    ~RegisterSessionPool();
    RegisterSessionPool(const RegisterSessionPool&) = delete;
    RegisterSessionPool& operator=(const RegisterSessionPool&) = delete;

    // One worker at once per CPU the process may run on, at least two.
    static int DefaultActiveLimit();

    int GetCount() const { return static_cast<int>(m_registerSessions.size()); }
    CallRegisterSession& GetSession(int index) { return *m_registerSessions.at(index); }

    // Reserves the next idle worker from a moving start; -1 when none is idle
    // or the active limit is reached.
    int FindIdleHandleForRegister();
    // The worker whose dialog has this Call-ID and the tag as its local or remote tag; -1 when none.
    int FindIndexByCallIDForRegister(const std::string& callID, const std::string& tag);

    // True when a REGISTER of this kind is done with before it is read: no
    // worker may be reserved and its waiting places are taken. It is then
    // turned away and counted as shed, unless it carries credentials and is a
    // copy of a REGISTER answered, which gets that answer again: a station's
    // copy needs no worker, and so is never turned away with a storm.
    bool TurnAway(const std::string& remoteIP, int remotePort, const std::string& message, bool hasAuthorization);

    // Queues one REGISTER datagram on the worker chosen by the two searches,
    // or absorbs it as a copy of one with credentials begun before.
    // False when no worker may be reserved and the waiting REGISTERs are at
    // their limit for it (the REGISTER is then dropped, or answered again as
    // TurnAway says). Never waits for a worker or the database.
    bool DispatchRegister(const std::string& remoteIP, int remotePort, const std::string& message,
                          const std::string& callID, const std::string& fromTag, bool hasAuthorization);

    // Workers that may be reserved at once.
    int GetActiveLimit() const { return m_activeLimit; }
    // Workers not reserved for a REGISTER; one of them may still be
    // finishing a stray record and so not idle yet.
    int GetUnreservedCount() const { return m_unreservedCount.load(); }
    // Station rows handed to the contact writer whose answer has not gone out yet.
    int GetUnansweredContactCount() const { return m_contactWriter.GetUnansweredCount(); }
    // REGISTERs turned away so far because every worker was reserved and the
    // waiting ones at their limit.
    int64_t GetShedCount() const { return m_shedCount.load(); }
    // REGISTER transactions kept for their retransmissions.
    size_t GetTransactionCount() { return m_transactions.GetCount(); }

private:
    int ReserveIdleLocked();
    int WaitingLimitFor(bool hasAuthorization) const;
    void RememberCallIDLocked(int index, const std::string& callID);
    std::unique_ptr<CallSessionEventData> TakeWaiting(int index);
    // True when the REGISTER is a copy of one answered, which is answered again.
    bool AnsweredAgain(const std::string& remoteIP, int remotePort, const std::string& message);
    // True when the REGISTER is a copy of one begun before: dropped, or answered again.
    bool AbsorbedAsCopy(const RegisterTransactionTable::Key& transaction, const std::string& remoteIP,
                        int remotePort);

    ConsoleServices& m_console;
    // Kept by the workers themselves as they are reserved and freed.
    std::atomic<int> m_unreservedCount;
    std::atomic<int64_t> m_shedCount{0};
    const int m_waitingLimit;
    const int m_activeLimit;
    // Guarded by the search lock; the count is readable without it.
    std::deque<std::unique_ptr<CallSessionEventData>> m_waiting;
    std::atomic<int> m_waitingCount{0};

    // Declared before the writer and the workers, which answer its transactions.
    RegisterTransactionTable m_transactions;
    // Declared before the workers: it outlives them and answers what they left it.
    ContactWriter m_contactWriter;
    std::vector<std::unique_ptr<CallRegisterSession>> m_registerSessions;
    // Guards the round-robin start and the Call-ID index.
    std::mutex m_searchLock;
    int m_nextRegisterIndex = 0;
    // The Call-ID each worker was last reserved for, and back: a REGISTER
    // needs only that one worker's dialog compared, not every worker's.
    std::unordered_map<std::string, int> m_workerByCallID;
    std::vector<std::string> m_callIDOfWorker;
};

} // namespace zelmora
