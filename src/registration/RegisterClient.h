#pragma once

// The PBX registration client: the one thread that registers this server as
// an extension of the PBX named by the console's PBX settings. The console
// queues REGISTER_TO_PBX_EVENT on it while it is IDLE; the client sends a
// REGISTER, answers the PBX's 401 digest challenge, retransmits on its
// Timer A and publishes the outcome as the PBX registration state. Every
// registration is a new dialog: no dialog state is kept from one to the next.
//
// A response counts only when it comes from the PBX's address and matches
// the current request (Call-ID, From tag and CSeq number); anything else
// changes nothing.
//
// The PBX may grant a shorter time than the Expires asked for (the 200's
// Expires header, or the expires parameter of this server's Contact): the
// client then starts the next registration itself before that time runs out,
// since the console's own period follows the requested time. A 423 is
// retried once with the Min-Expires it names, which later registrations ask
// for as well. A final refusal (403, 404, a 423 after its retry, 5xx, 6xx)
// ends the registration at once as failed: the refused request is never sent
// again, so the PBX does not count repeated failed logins.

#include "media/UdpEvents.h"
#include "platform/LoopThread.h"
#include "runtime/CallState.h"
#include "runtime/EventQueue.h"
#include "sipstack/SipFromHeader.h"
#include "sipstack/SipUaDialogState.h"
#include "sipstack/Sipapi.h"

#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace zelmora {

class ConsoleServices;
class MiscellaneousInfo;
class ReportErrorThread;
class ReportEventThread;
class SipTimer;
class ZoneTimeData;
struct PBX_INFO;

inline constexpr int REGISTER_CLIENT_ID_BASE = 4000;
inline constexpr int PBX_MAX_FORWARDS = 32;
inline constexpr int TIMER_A_INITIAL_MS = 1000;
inline constexpr int PBX_RETRY_LIMIT = 2;

class RegisterClient final : public LoopThread {
public:
    using WallClock = std::function<std::chrono::system_clock::time_point()>;

    // What the client uses of the rest of the system; the pointed-to objects
    // are shared and outlive the client.
    struct Wiring {
        TUdpSendEvent OnSend;                   // sends one SIP datagram; unassigned: nothing is sent
        ConsoleServices* Console = nullptr;     // PBX settings and registration state; required
        MiscellaneousInfo* MiscInfo = nullptr;  // the server's own SIP address; required
        ZoneTimeData* ZoneTime = nullptr;       // the shared clock; required
        zelmora::SipTimer* SipTimer = nullptr;  // the timer of Timer A; required
        ReportErrorThread* ErrorReporter = nullptr; // null: failures are not reported
        ReportEventThread* EventReporter = nullptr; // null: no event lines
        WallClock Clock = std::chrono::system_clock::now; // local time of tags, Call-IDs and state texts
    };

    static constexpr int TickMs = 10;
    // Any 8 hexadecimal digits; the same in every credentials REGISTER.
    static constexpr const char* kCnonce = "6a1e07d3";

    // Line numbers of the failure reports.
    static constexpr int ExecuteReportLine = 215;
    static constexpr int StartLineReportLine = 244;
    static constexpr int FromReportLine = 286;
    static constexpr int CallIdReportLine = 309;
    static constexpr int CSeqReportLine = 320;
    static constexpr int ContactReportLine = 331;
    static constexpr int ExpiresReportLine = 353;
    static constexpr int WWWAuthenticateReportLine = 392;
    static constexpr int ResponseReportLine = 502;
    static constexpr int SendEventReportLine = 564;
    static constexpr int SendEventRemoteReportLine = 614;
    static constexpr int SendRegisterReportLine = 666;
    static constexpr int StartTimerAReportLine = 706;
    static constexpr int TimerADoneReportLine = 747;
    static constexpr int SendCredentialsReportLine = 835;
    static constexpr int StopTimerAReportLine = 939;

    // `sessionID` is REGISTER_CLIENT_ID_BASE plus the number of call sessions.
    RegisterClient(int sessionID, Wiring wiring);
    ~RegisterClient() override;

    // Called by the console's receive routine and timer callbacks on their
    // threads. Queues the record and wakes the client; after Stop the record
    // is dropped.
    void DispatchNewMem(std::unique_ptr<CallSessionEventData> record);
    // Handles every record queued so far, in order. The thread runs it every
    // pass; tests call it directly on a client that was never started.
    void ProcessEvents();

    // Readable from any thread: the console starts a registration only while
    // the client is IDLE, and routes a response here when its Call-ID and
    // From tag match the dialog.
    CALL_STATE GetState() const { return State.load(); }
    const SipUaDialogState& GetDialogState() const { return DialogState; }
    int GetSessionID() const { return SessionID; }

protected:
    void OnThreadStart() override;
    void RunPass() override;
    void OnPassException(const std::exception& error) override;

private:
    // What a header line of the scan does with its value.
    struct HeaderRule {
        const char* lowerName;
        int reportLine;
        void (RegisterClient::*apply)(const std::string& value);
    };
    static const std::vector<HeaderRule>& HeaderRules();

    void HandleRecord(const CallSessionEventData& record);
    void StartRegistration();
    void ProcessCallerSipTimerADone();

    void DecodeSipMessageForCaller();
    void ResetReceivedMessage();
    void ScanHeaders();
    void ApplyFrom(const std::string& value);
    void ApplyCallID(const std::string& value);
    void ApplyCSeq(const std::string& value);
    void ApplyWWWAuthenticate(const std::string& value);
    void ApplyContact(const std::string& value);
    void ApplyExpires(const std::string& value);
    void ApplyMinExpires(const std::string& value);
    bool MatchesCurrentRequest() const;
    void HandleResponse();
    void AnswerChallenge();
    bool RetryWithMinExpires();
    int32_t GrantedExpires() const;
    void ScheduleRefresh(int32_t grantedSeconds);
    void RefreshRegistration();

    void SendRegister();
    void SendRegisterCredentials(const std::string& realm, const std::string& nonce, const std::string& qop,
                                 const std::string& opaque, const std::string& algorithm);
    // The REGISTER of the current request; `authorization` is "" or the whole
    // Authorization line with its CR LF.
    std::string BuildRegister(const PBX_INFO& pbx, const std::string& authorization) const;
    void SendRequest(const std::string& message);

    void StartCallerTimerA(int milliseconds);
    void StopCallerTimerA();
    void RegistrationSucceeded();
    void RegistrationFailed();
    void PublishRegisterState(int registerState);
    void ClearRuntimeDataForCaller();

    std::string EventHead() const;
    void SendEvent(const std::string& text);
    void SendEvent(const std::string& remoteAddress, const std::string& text);
    void WriteEventLine(const std::string& line, int reportLine);
    void ReportError(const char* method, int line, const std::string& message) const;

    const int SessionID;
    const Wiring m_wiring;

    zelmora::EventQueue EventQueue;
    std::atomic<CALL_STATE> State{IDLE};
    SipUaDialogState DialogState;

    // Only the client's own thread touches these.
    int32_t RetryCount = 0;
    bool CredentialsSent = false;
    bool IntervalRetried = false;   // the current registration has answered a 423
    int32_t RequestedExpires = 0;   // the Expires the current registration asks for
    int32_t MinExpires = 0;         // the PBX's shortest time, learnt from a 423; kept for later registrations
    std::string RefreshKey;         // timer entry of the registration due before the granted time ends; "" none
    Sip_Proxy_Authenticate Challenge;
    std::string TimerAKey;

    std::vector<std::string> SipLines;
    Sip_Start_URL RecvStartLine;
    SipFromHeader RecvFrom;
    Sip_CSeq RecvCSeq;
    Sip_Proxy_Authenticate RecvChallenge;
    std::string RecvCallID;
    int32_t RecvExpires = -1;        // the Expires header; -1 none
    int32_t RecvContactExpires = -1; // expires of this server's own Contact; -1 none
    int32_t RecvMinExpires = -1;     // the Min-Expires header; -1 none
};

} // namespace zelmora
