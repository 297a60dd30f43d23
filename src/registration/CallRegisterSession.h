#pragma once

// One registrar worker: it answers one REGISTER from a station or an ATA
// account with a digest challenge (401) or, when the credentials match an
// account, with a 200, and records a station's contact address in its
// DeviceLists row. It keeps nothing between two REGISTERs: the answer to a
// challenge usually reaches another worker, and the nonce cache alone links
// the two.
//
// The dispatcher reserves an idle worker with ReserveIfIdle and then queues
// the REGISTER on it. A worker returns to IDLE after every record it takes,
// whatever happened while handling it.
//
// A station's row is committed by the pool's contact writer, which sends the
// 200 only after it; when the row cannot be written the station gets
// "500 Server Internal Error" and registers again. A REGISTER without From,
// To, Call-ID or CSeq, with a negative or unreadable expiry, or with a Contact
// whose host is no host (IsSipHost) and that removes nothing, gets
// "400 Bad Request". One whose 200 would be too long to send (a long Contact
// echoed in it) gets "513 Message Too Large" and its row stays as it was.
//
// Every answer is handed to the pool's transaction table as it goes out, so
// that a retransmission of the REGISTER gets it again; the answer to one whose
// password was proved, under its account.

#include "platform/LoopThread.h"
#include "registration/ContactWriter.h"
#include "registration/RegisterSessionConstants.h"
#include "registration/RegisterTransactionTable.h"
#include "runtime/CallState.h"
#include "runtime/EventQueue.h"
#include "sipstack/SipAuthorizationHeader.h"
#include "sipstack/SipExpiresHeader.h"
#include "sipstack/SipFromHeader.h"
#include "sipstack/SipToHeader.h"
#include "sipstack/SipUaDialogState.h"
#include "sipstack/Sipapi.h"

#include <atomic>
#include <chrono>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

namespace zelmora {

class ConsoleServices;
class NonceKeyCache;
class ReportErrorThread;
class ReportIpMsgThread;

inline constexpr int VERIFY_STATION_OK = 0;
inline constexpr int VERIFY_ATA_OK = -1;
inline constexpr int VERIFY_FAILED = 4;
inline constexpr int REGISTER_DEFAULT_EXPIRES = 3600;
inline constexpr int REGISTER_EXPIRES_GRACE = 5;
inline constexpr int CONTACT_DEFAULT_PORT = 5060;
// The longest registration granted; a longer expiry asked for is cut to it
// (and the 200 says so).
inline constexpr int REGISTER_MAX_EXPIRES = 7200;

class CallRegisterSession final : public LoopThread {
public:
    using WallClock = std::function<std::chrono::system_clock::time_point()>;
    // Called by the worker when it has handled its records, under the
    // pool's search lock: either returns the next waiting REGISTER after
    // ReserveWhileHandling, or calls EndHandling and returns nothing. Deciding
    // both under the one lock the dispatcher queues under means a REGISTER is
    // never left waiting while every worker sleeps.
    using TakeWaiting = std::function<std::unique_ptr<CallSessionEventData>()>;

    // Records arrive with a wake-up, so the loop's tick only bounds how long
    // an idle worker sleeps.
    static constexpr int IdleTickMs = 1000;

    // Line numbers of the failure reports.
    static constexpr int ExecuteReportLine = 181;
    static constexpr int StartLineReportLine = 209;
    static constexpr int ViaReportLine = 227;
    static constexpr int CompactViaReportLine = 240;
    static constexpr int FromReportLine = 251;
    static constexpr int ToReportLine = 262;
    static constexpr int CallIdReportLine = 274;
    static constexpr int CSeqReportLine = 285;
    static constexpr int ContactReportLine = 296;
    static constexpr int ExpiresReportLine = 318;
    static constexpr int AuthorizationReportLine = 346;
    static constexpr int RegisterReportLine = 433;
    static constexpr int VerifyOpenReportLine = 459;
    static constexpr int VerifyAtaListReportLine = 503;
    static constexpr int VerifyDeviceListsReportLine = 509;
    static constexpr int VerifyReportLine = 517;
    static constexpr int UpdateOpenReportLine = 543;
    static constexpr int UpdateWriteReportLine = 606;
    static constexpr int UpdateReportLine = 613;
    static constexpr int Send401ReportLine = 676;
    static constexpr int Send200ReportLine = 825;

    // `sessionID` is REGISTER_SESSION_ID_BASE plus the worker's index. The
    // console sends the answers (UdpSend) and holds "Config.a"; the nonce
    // cache, the contact writer and the transactions are shared by every worker;
    // `errorReporter` may be null (failures are then not reported);
    // `ipMsgReporter`, when given, logs each REGISTER accepted in full; `clock`
    // gives the local time of tags and registration times; `unreservedCount`, when given, is the pool's count
    // of workers not reserved, which this worker keeps up to date (it counts
    // itself as unreserved); `takeWaiting`, when given, hands the worker the
    // next REGISTER waiting at the pool once it has handled its records. All
    // of them outlive the worker.
    CallRegisterSession(int sessionID, ConsoleServices& console, NonceKeyCache& nonceCache,
                        ContactWriter& contactWriter, RegisterTransactionTable& transactions,
                        ReportErrorThread* errorReporter,
                        ReportIpMsgThread* ipMsgReporter, WallClock clock = std::chrono::system_clock::now,
                        std::atomic<int>* unreservedCount = nullptr,
                        TakeWaiting takeWaiting = {});
    ~CallRegisterSession() override;

    // Called by the dispatcher. Queues the record and wakes the worker; after
    // Stop the record is dropped.
    void DispatchNewMem(std::unique_ptr<CallSessionEventData> record);
    // IDLE, with nothing queued and nothing in hand: every record handed to
    // the worker has been dealt with, a dropped REGISTER's transaction too.
    bool IsIdle() const;
    // Reserves the worker for one REGISTER when it is IDLE, has nothing
    // queued and is handling nothing: its state becomes REGISTING. The
    // worker takes its records under the same lock, so the two never
    // disagree about which record the reservation was for. A reserved
    // worker is passed over without its lock.
    bool ReserveIfIdle();

    // For TakeWaiting only: the worker is done with its records, or it is
    // reserved for the next REGISTER, which it handles without a queue.
    void EndHandling();
    void ReserveWhileHandling();

    CALL_STATE GetState() const;
    int GetSessionID() const { return SessionID; }
    // Readable from any thread: the dispatcher matches Call-ID and tags.
    const SipUaDialogState& GetDialogState() const { return DialogState; }

    // The account check of the credentials' user: VERIFY_STATION_OK,
    // VERIFY_ATA_OK or VERIFY_FAILED. The nonce is not looked at here.
    int VerifyUser(const SipAuthorizationHeader& credentials, const std::string& method);

protected:
    void OnThreadStart() override;
    void RunPass() override;
    void OnPassException(const std::exception& error) override;

private:
    // What a header line of the scan does with the line.
    struct HeaderRule {
        const char* lowerName;
        int reportLine;
        void (CallRegisterSession::*apply)(const std::string& line, const std::string& value);
    };
    static const std::vector<HeaderRule>& HeaderRules();

    bool IdleLocked() const;
    std::deque<std::unique_ptr<CallSessionEventData>> TakeRecords();
    void HandleRecords(std::deque<std::unique_ptr<CallSessionEventData>>& records);
    // Nothing, or the waiting REGISTER the worker is now reserved for.
    std::deque<std::unique_ptr<CallSessionEventData>> FinishHandling();
    void HandleRecord(const CallSessionEventData& record);
    bool IsRegisting() const;

    void DecodeSipMessageForCaller(const std::string& remoteIP, int remotePort);
    void ResetReceivedMessage();
    void ScanHeaders();
    void ApplyVia(const std::string& line, const std::string& value);
    void ApplyFrom(const std::string& line, const std::string& value);
    void ApplyTo(const std::string& line, const std::string& value);
    void ApplyCallID(const std::string& line, const std::string& value);
    void ApplyCSeq(const std::string& line, const std::string& value);
    void ApplyContact(const std::string& line, const std::string& value);
    void ApplyExpires(const std::string& line, const std::string& value);
    void ApplyAuthorization(const std::string& line, const std::string& value);

    void HandleRegister(const std::string& remoteIP, int remotePort);
    void FillDialogState(const std::string& remoteIP, int remotePort);
    bool HasRequiredHeaders() const;
    // A Contact line whose host is empty, cannot be read or is no host, or
    // whose written port is outside 1-65535, in a REGISTER that removes
    // nothing: there is nowhere to record.
    bool ContactUnusable() const;
    // Cuts both expiries to REGISTER_MAX_EXPIRES; false when either is
    // negative or the Contact's is no number.
    bool LimitExpiry();
    // The account check for the REGISTER's credentials; `staleNonce` is set
    // when they are correct but their nonce's life is over.
    int CheckCredentials(bool& staleNonce);

    // `staleNonce`: the challenge says so (stale=true), and the station
    // answers it with the password it used, without asking anyone.
    void Send401ForCaller(const std::string& viaText, bool staleNonce);
    // The REGISTER in hand, to the IP-message log in full.
    void LogAcceptedRegister(const std::string& remoteIP, int remotePort) const;
    void Send200ForRegister(const std::string& viaText, int verifyResult);
    void SendBadRequest(const std::string& viaText);
    // The status line, Via, From, To, Call-ID and CSeq lines of a response;
    // a header the request lacked is left out.
    std::string ResponseHead(const std::string& statusLine, const std::string& viaText) const;
    std::string TopViaLine(const std::string& value) const;
    // The seconds the REGISTER asks for: the Contact's expires parameter wins over the Expires header.
    int64_t GrantedSeconds() const;
    // The Expires line of the 200 ("" for none); rewrites RecvContact's expires parameter.
    std::string ExpiresLineFor200();
    // The change of the station's row the REGISTER asks for; none when the
    // row needs no change.
    std::optional<ContactRowWrite> RecordContact(const std::string& username, const std::string& remoteAddress,
                                                 int remotePort, std::chrono::system_clock::time_point now) const;
    ContactRowWrite UpdateContactInfo(const std::string& customerNO, const std::string& userInfo,
                                      const std::string& host, int hostPort, int receivePort,
                                      const std::string& receiveAddress, const std::string& expiresText,
                                      std::chrono::system_clock::time_point time) const;
    void SendMessage(const std::string& message);
    void SendProvedAnswer(const std::string& message);

    void ClearRuntimeDataForCaller();
    void ReportError(const char* method, int line, const std::string& message) const;

    const int SessionID;
    ConsoleServices& m_console;
    NonceKeyCache& m_nonceCache;
    ContactWriter& m_contactWriter;
    RegisterTransactionTable& m_transactions;
    ReportErrorThread* const m_errorReporter;
    ReportIpMsgThread* const m_ipMsgReporter;
    const WallClock m_clock;
    std::atomic<int>* const m_unreservedCount;
    const TakeWaiting m_takeWaiting;

    zelmora::EventQueue EventQueue;
    // Guards the changes of State and m_handling together with the
    // reservation's look at the queue. State itself is atomic so that the
    // dispatcher's search passes a reserved worker without taking its lock.
    mutable std::mutex m_stateLock;
    std::atomic<CALL_STATE> State{IDLE};
    bool m_handling = false;
    SipUaDialogState DialogState;

    // The message in hand; only the worker's thread touches these.
    std::string RecvText;
    std::vector<std::string> SipLines;
    Sip_Start_URL RecvStartLine;
    SipFromHeader RecvFrom;
    SipToHeader RecvTo;
    Sip_CSeq RecvCSeq;
    Sip_Contact_URL RecvContact;
    SipAuthorizationHeader RecvAuthorization;
    SipExpiresHeader RecvExpires;
    bool m_hasExpires = false; // an Expires line was read (its value may be -1)
    bool m_hasContact = false; // a Contact line came, readable or not
    // The REGISTER in hand while it has no answer.
    std::optional<RegisterTransactionTable::Key> m_transaction;
    std::string RecvCallID;
    std::string RecvViaText;
};

} // namespace zelmora
