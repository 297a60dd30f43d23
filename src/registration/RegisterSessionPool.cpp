/*
 * Runs a fixed set of CallRegisterSession workers and routes each incoming REGISTER to one of
 * them. DispatchRegister first turns requests away when the active limit of workers is reserved
 * and the waiting room is full. It then absorbs retransmissions through the shared transaction
 * table, and prefers the worker whose dialog already holds the Call-ID and tag. Failing that it
 * reserves an idle worker in turn, or else queues the record. A worker that finishes calls
 * TakeWaiting for the oldest queued record. m_searchLock guards the reservation scan, the Call-ID
 * map and the queue; m_unreservedCount is shared with every worker.
 */
#include "registration/RegisterSessionPool.h"

#include "platform/DateTimeText.h"
#include "runtime/ReportErrorThread.h"

#include <sched.h>

#include "config/ConsoleServices.h"

#include <algorithm>
#include <optional>
#include <thread>
#include <utility>

namespace zelmora {
namespace {

// The contact writer's failures are reported as the worker's own were, under
// the worker's routine and line.
ContactWriter::ReportFailure ReportAsWorker(ReportErrorThread* errorReporter, CallRegisterSession::WallClock clock)
{
    return [errorReporter, clock](ContactWriteFailure failure, const std::string& message) {
        // With no reporter, every contact-writer failure is dropped.
        if (errorReporter == nullptr)
            return;
        const char* method = "CallRegisterSession::UpdateContactInfo";
        int line = CallRegisterSession::UpdateReportLine;
        // Open, Write and Send pick their own report line; Send also names the 200 routine; Other
        // keeps the generic update line.
        switch (failure) {
        case ContactWriteFailure::Open:
            line = CallRegisterSession::UpdateOpenReportLine;
            break;
        case ContactWriteFailure::Write:
            line = CallRegisterSession::UpdateWriteReportLine;
            break;
        case ContactWriteFailure::Send:
            method = "CallRegisterSession::Send200ForRegister";
            line = CallRegisterSession::Send200ReportLine;
            break;
        case ContactWriteFailure::Other:
            break;
        }
        errorReporter->ReportErrorThreadSafe(ReportTimeText(clock()), method, line, message);
    };
}

} // namespace

RegisterSessionPool::RegisterSessionPool(ConsoleServices& console, NonceKeyCache& nonceCache,
                                         ReportErrorThread* errorReporter, ReportIpMsgThread* ipMsgReporter,
                                         CallRegisterSession::WallClock clock, int count, int waitingLimit,
                                         int activeLimit, RegisterTransactionTable::Clock transactionClock)
    : m_console(console), m_unreservedCount(count), m_waitingLimit(waitingLimit),
      m_activeLimit(std::min(activeLimit, count)),
      m_transactions(RegisterTransactionTable::DefaultCapacity, std::move(transactionClock)),
      m_contactWriter(console, ReportAsWorker(errorReporter, clock), m_transactions),
      m_callIDOfWorker(static_cast<size_t>(count))
{
    // Started before the workers that are built with it.
    m_contactWriter.Start();
    for (int index = 0; index < count; ++index) {
        // Worker i gets SessionID REGISTER_SESSION_ID_BASE + i (index 5 is 2005), and its callback
        // lets it pull queued records through TakeWaiting(i).
        m_registerSessions.push_back(std::make_unique<CallRegisterSession>(REGISTER_SESSION_ID_BASE + index, console,
                                                                           nonceCache, m_contactWriter, m_transactions,
                                                                           errorReporter, ipMsgReporter, clock,
                                                                           &m_unreservedCount,
                                                                           [this, index] { return TakeWaiting(index); }));
        m_registerSessions.back()->Start();
    }
}

RegisterSessionPool::~RegisterSessionPool()
{
    for (auto& session : m_registerSessions)
        session->Stop();
}

int RegisterSessionPool::DefaultActiveLimit()
{
    // The CPUs this process may run on: a server pinned to a few cores (taskset, a container's cpuset) gains
    // nothing from more workers than those, only more switches. hardware_concurrency counts every CPU of the host.
    cpu_set_t allowed;
    CPU_ZERO(&allowed);
    // If the affinity call fails, hardware_concurrency is used instead, and that may be 0. The max
    // keeps at least 2, so a process pinned to one core still gets 2 active workers.
    const int cpus = sched_getaffinity(0, sizeof allowed, &allowed) == 0
                         ? CPU_COUNT(&allowed)
                         : static_cast<int>(std::thread::hardware_concurrency());
    return std::max(2, cpus);
}

int RegisterSessionPool::FindIdleHandleForRegister()
{
    const std::lock_guard guard(m_searchLock);
    return ReserveIdleLocked();
}

int RegisterSessionPool::ReserveIdleLocked()
{
    const int count = GetCount();
    // Reserved workers are count minus unreserved. With count 100, 96 unreserved and an active
    // limit of 4, 4 >= 4 gives -1 even though 96 workers are idle.
    if (count - m_unreservedCount.load() >= m_activeLimit)
        return -1;
    for (int step = 0; step < count; ++step) {
        // The scan starts after the last reserved worker, so reservations rotate. With count 100,
        // next index 99, worker 99 reserved and worker 0 idle, it returns 0 and sets next to 1.
        const int index = (m_nextRegisterIndex + step) % count;
        if (m_registerSessions[index]->ReserveIfIdle()) {
            m_nextRegisterIndex = (index + 1) % count;
            return index;
        }
    }
    return -1;
}

// The index only names the candidate; the worker's own dialog decides.
int RegisterSessionPool::FindIndexByCallIDForRegister(const std::string& callID, const std::string& tag)
{
    int index = -1;
    {
        const std::lock_guard guard(m_searchLock);
        const auto found = m_workerByCallID.find(callID);
        if (found == m_workerByCallID.end())
            return -1;
        index = found->second;
    }
    // Checked outside the lock: the map entry may be stale once the worker has moved on to another
    // Call-ID. Either tag of the dialog matches.
    const SipUaDialogState& dialog = m_registerSessions[index]->GetDialogState();
    if (dialog.GetCallID() == callID && (dialog.GetLocalTag() == tag || dialog.GetRemoteTag() == tag))
        return index;
    return -1;
}

int RegisterSessionPool::WaitingLimitFor(bool hasAuthorization) const
{
    // Requests without credentials get half the waiting room: a limit of 1000 leaves them 500.
    return hasAuthorization ? m_waitingLimit : m_waitingLimit / 2;
}

// A REGISTER without credentials is turned away without a digest, however
// many come: only one with credentials can be a station's copy worth its
// look-up.
bool RegisterSessionPool::TurnAway(const std::string& remoteIP, int remotePort, const std::string& message,
                                   bool hasAuthorization)
{
    // Only when the active limit is reached and the waiting count is at the limit for this kind is
    // anything turned away.
    if (GetCount() - m_unreservedCount.load() < m_activeLimit ||
        m_waitingCount.load() < WaitingLimitFor(hasAuthorization))
        return false;
    // A credentialed copy of an answered transaction gets its stored answer again and is not
    // counted as shed.
    if (!hasAuthorization || !AnsweredAgain(remoteIP, remotePort, message))
        ++m_shedCount;
    return true;
}

bool RegisterSessionPool::AnsweredAgain(const std::string& remoteIP, int remotePort, const std::string& message)
{
    const std::string answer = m_transactions.AnswerOf(RegisterTransactionTable::KeyOf(remoteIP, remotePort, message));
    // An empty answer means the table holds none for this transaction.
    if (answer.empty())
        return false;
    m_console.UdpSend(remoteIP, answer, remotePort);
    return true;
}

bool RegisterSessionPool::DispatchRegister(const std::string& remoteIP, int remotePort, const std::string& message,
                                           const std::string& callID, const std::string& fromTag,
                                           bool hasAuthorization)
{
    // A storm is turned away before the search lock, which the busy workers
    // take for every REGISTER. A retransmission of a REGISTER that a worker is
    // answering needs no other answer than that worker's.
    if (TurnAway(remoteIP, remotePort, message, hasAuthorization))
        return false;
    // The key is built from address, port and message text, the same key TurnAway's look-up uses.
    const RegisterTransactionTable::Key transaction = RegisterTransactionTable::KeyOf(remoteIP, remotePort, message);
    if (AbsorbedAsCopy(transaction, remoteIP, remotePort))
        return true;
    const int waitingLimit = WaitingLimitFor(hasAuthorization);
    // A found worker takes the record at once, outside the reservation and the waiting limits,
    // because it already holds that dialog.
    int index = FindIndexByCallIDForRegister(callID, fromTag);
    auto record = std::make_unique<CallSessionEventData>();
    record->SetEventType(SIP_REQUEST_EVENT);
    record->SetRemoteIP(remoteIP);
    record->SetRemotePort(remotePort);
    record->SetSipMessage(message);
    record->SetKey(callID);
    if (index < 0) {
        const std::lock_guard guard(m_searchLock);
        index = ReserveIdleLocked();
        if (index < 0) {
            // The waiting count here is the queue's size under the lock. TurnAway reads
            // m_waitingCount without the lock.
            if (static_cast<int>(m_waiting.size()) >= waitingLimit) {
                ++m_shedCount;
                // Its retransmission is then a new REGISTER.
                m_transactions.Forget(transaction);
                return false;
            }
            // The record's key is its Call-ID, which TakeWaiting records for the worker that takes
            // it.
            m_waiting.push_back(std::move(record));
            ++m_waitingCount;
            return true;
        }
        // A freshly reserved worker now owns this Call-ID for later look-ups.
        RememberCallIDLocked(index, callID);
    }
    m_registerSessions[index]->DispatchNewMem(std::move(record));
    return true;
}

// The answer goes again to where the copy came from, which is where the
// original came from and its answer went.
bool RegisterSessionPool::AbsorbedAsCopy(const RegisterTransactionTable::Key& transaction,
                                         const std::string& remoteIP, int remotePort)
{
    const RegisterTransactionTable::Seen seen = m_transactions.Begin(transaction);
    // New means the caller goes on to dispatch. Answered resends the stored answer. Any other
    // arrival is a copy still being handled, and it is dropped.
    if (seen.arrival == RegisterTransactionTable::Arrival::New)
        return false;
    if (seen.arrival == RegisterTransactionTable::Arrival::Answered)
        m_console.UdpSend(remoteIP, seen.answer, remotePort);
    return true;
}

void RegisterSessionPool::RememberCallIDLocked(int index, const std::string& callID)
{
    // Each worker has one map entry. The old entry is erased only while it still names this
    // worker: if worker 3 held "a" and worker 7 has since taken "a", worker 3 moving to "b" leaves
    // 7's entry.
    std::string& previous = m_callIDOfWorker[static_cast<size_t>(index)];
    const auto entry = m_workerByCallID.find(previous);
    if (entry != m_workerByCallID.end() && entry->second == index)
        m_workerByCallID.erase(entry);
    previous = callID;
    m_workerByCallID[callID] = index;
}

std::unique_ptr<CallSessionEventData> RegisterSessionPool::TakeWaiting(int index)
{
    const std::lock_guard guard(m_searchLock);
    CallRegisterSession& worker = *m_registerSessions[static_cast<size_t>(index)];
    // With nothing queued the worker ends its handling. Otherwise it stays reserved and takes the
    // oldest record, keeping the waiting count in step with the queue.
    if (m_waiting.empty()) {
        worker.EndHandling();
        return nullptr;
    }
    auto record = std::move(m_waiting.front());
    m_waiting.pop_front();
    --m_waitingCount;
    worker.ReserveWhileHandling();
    RememberCallIDLocked(index, record->GetKey());
    return record;
}

} // namespace zelmora
