#include "registration/RegisterClient.h"

#include "config/ConsoleServices.h"
#include "platform/DateTimeText.h"
#include "platform/DebugTrace.h"
#include "platform/ThreadIdText.h"
#include "platform/TickCount.h"
#include "runtime/MiscellaneousInfo.h"
#include "runtime/ReportErrorThread.h"
#include "runtime/ReportEventThread.h"
#include "runtime/SipTimer.h"
#include "runtime/TextHelpers.h"
#include "runtime/ZoneTimeData.h"
#include "sipstack/DigestCalc.h"
#include "sipstack/SipExpiresHeader.h"
#include "sipstack/SipLineText.h"
#include "sipstack/SipText.h"

#include <algorithm>
#include <cstdio>
#include <optional>

namespace zelmora {
namespace {

constexpr const char* kCrLf = "\r\n";
std::string ServerUri(const PBX_INFO& pbx)
{
    return "sip:" + pbx.ServerIP + ":" + std::to_string(pbx.ServerPort);
}

bool SettingsComplete(const PBX_INFO& pbx)
{
    return pbx.UseState && !pbx.ServerIP.empty() && pbx.ServerPort > 0 && !pbx.UserName.empty() &&
           !pbx.UserPassword.empty();
}

// Seconds as an Expires-like header or parameter gives them; -1 for none.
int32_t ExpirySeconds(const std::string& text)
{
    SipExpiresHeader expires;
    expires.Parse(text);
    return expires.GetValue();
}

// Statuses after which sending the request again cannot succeed (a 423 once its retry has been made).
bool IsFinalRefusal(int statusCode)
{
    return statusCode == 403 || statusCode == 404 || statusCode == 423 || statusCode >= 500;
}

// The next registration starts ten seconds before the granted time ends, as
// the console's own period does, but not before half of it has passed.
constexpr int kRefreshAheadSeconds = 10;

} // namespace

RegisterClient::RegisterClient(int sessionID, Wiring wiring)
    : LoopThread(TickMs), SessionID(sessionID), m_wiring(std::move(wiring))
{
}

RegisterClient::~RegisterClient()
{
    EventQueue.Close();
    Stop();
}

void RegisterClient::DispatchNewMem(std::unique_ptr<CallSessionEventData> record)
{
    if (EventQueue.Enqueue(std::move(record)))
        Wake();
}

void RegisterClient::OnThreadStart()
{
    WriteDebugOutput("CallSession Thread ID:" + CurrentThreadIdText());
    ClearRuntimeDataForCaller();
}

void RegisterClient::RunPass()
{
    ProcessEvents();
}

void RegisterClient::ProcessEvents()
{
    for (auto& record : EventQueue.TakeAll()) {
        if (StopRequested())
            break;
        try {
            HandleRecord(*record);
            CallSessionEventData::ReleaseEvent(std::move(record));
        } catch (const std::exception& error) {
            OnPassException(error);
        }
    }
}

// A registration whose handling broke off cannot go on: it ends as failed,
// so the console's next start finds the client IDLE and the page shows why.
void RegisterClient::OnPassException(const std::exception& error)
{
    ReportError("RegisterClient::Execute", ExecuteReportLine, error.what());
    if (GetState() != IDLE)
        RegistrationFailed();
}

void RegisterClient::HandleRecord(const CallSessionEventData& record)
{
    switch (record.GetEventType()) {
    case REGISTER_TO_PBX_EVENT:
        SendEvent("REGISTER to PBX.");
        // The console queues a start only while this client is idle, but two
        // starts (a Save and the timer's tick) can both be queued before the
        // first is read: the second must not restart the running registration.
        if (GetState() == IDLE && SettingsComplete(m_wiring.Console->GetPbxInfo()))
            StartRegistration();
        break;
    case TIMER_A_DONE_EVENT:
        SendEvent("TimerA Done.Key:" + record.GetKey());
        if (!TimerAKey.empty() && record.GetKey() == TimerAKey)
            ProcessCallerSipTimerADone();
        else if (!RefreshKey.empty() && record.GetKey() == RefreshKey)
            RefreshRegistration();
        break;
    case SIP_RESPONSE_EVENT: {
        SipLines = SplitLines(record.GetSipMessage());
        SendEvent(record.GetRemoteIP(), "Recv SIP:" + (SipLines.empty() ? std::string() : SipLines.front()));
        // Only the PBX answers this client: a matching text from any other
        // address is somebody else's guess at the dialog.
        if (record.GetKey() == DialogState.GetCallID() && record.GetRemoteIP() == DialogState.GetRemoteAddress())
            DecodeSipMessageForCaller();
        break;
    }
    case SIP_REQUEST_EVENT: {
        // The PBX sends this client no requests; one that arrives is logged and has no effect.
        const std::vector<std::string> lines = SplitLines(record.GetSipMessage());
        SendEvent(record.GetRemoteIP(), "Recv SIP:" + (lines.empty() ? std::string() : lines.front()));
        break;
    }
    case CALL_CLEAR_EVENT:
        SendEvent("Call Clear.");
        // A running Timer A entry stays; its expiry no longer matches the key.
        ClearRuntimeDataForCaller();
        break;
    default:
        break;
    }
}

void RegisterClient::StartRegistration()
{
    const PBX_INFO pbx = m_wiring.Console->GetPbxInfo();
    const std::string localIP = m_wiring.MiscInfo->GetLocalIP();
    DialogState.SetRemoteAddress(pbx.ServerIP);
    DialogState.SetRemotePort(static_cast<uint16_t>(pbx.ServerPort));
    const auto startTime = m_wiring.Clock();
    const int64_t startSeconds = m_wiring.ZoneTime->GetSeconds();
    State = REGISTING;
    DialogState.IncLocalCSeq();
    DialogState.SetLocalTag(SipUaDialogState::MakeLocalTag(startTime, SessionID));
    // The Call-ID carries the start time to the whole second, as it reads
    // when written as a date-and-time text.
    const LocalDayCount start = DaysSince1899(std::chrono::floor<std::chrono::seconds>(startTime));
    const auto millisecondsToday = std::chrono::duration_cast<std::chrono::milliseconds>(start.sinceMidnight).count();
    DialogState.SetCallID(std::to_string(startSeconds) + "-" + std::to_string(millisecondsToday) + "-" +
                          std::to_string(start.days + kSerialDayOf1899) + "-" + std::to_string(SessionID) + "@" +
                          localIP);
    DialogState.SetRemoteUri(" <sip:" + pbx.UserName + "@" + pbx.ServerIP + ":" + std::to_string(pbx.ServerPort) +
                             ">");
    DialogState.SetLocalUri(" <sip:" + pbx.UserName + "@" + localIP + ":" +
                            std::to_string(m_wiring.MiscInfo->GetLocalPort()) + ">");
    RetryCount = 0;
    IntervalRetried = false;
    RequestedExpires = std::max(pbx.IntervalTime, MinExpires);
    DialogState.NewBranch();
    SendRegister();
    StartCallerTimerA(TIMER_A_INITIAL_MS);
    PublishRegisterState(PBX_REGISTERING);
}

// Due before the granted time runs out; a registration still running then
// is left alone, as the console's own start does.
void RegisterClient::RefreshRegistration()
{
    RefreshKey.clear();
    if (GetState() == IDLE && SettingsComplete(m_wiring.Console->GetPbxInfo()))
        StartRegistration();
}

// Expiries and repeated challenges count on the same RetryCount. A
// retransmission repeats the request exactly: same CSeq, same branch.
void RegisterClient::ProcessCallerSipTimerADone()
{
    if (GetState() != REGISTING)
        return;
    try {
        if (RetryCount >= PBX_RETRY_LIMIT) {
            RegistrationFailed();
            return;
        }
        ++RetryCount;
        if (CredentialsSent) {
            SendRegisterCredentials(Challenge.Realm, Challenge.Nonce, Challenge.Qop, Challenge.Opaque,
                                    Challenge.Algorithm);
            StartCallerTimerA(TIMER_A_INITIAL_MS);
        } else {
            SendRegister();
            StartCallerTimerA(RetryCount * TIMER_A_INITIAL_MS);
        }
    } catch (const std::exception& error) {
        ReportError("RegisterClient::ProcessCallerSipTimerADone", TimerADoneReportLine, error.what());
    }
}

void RegisterClient::DecodeSipMessageForCaller()
{
    ResetReceivedMessage();
    if (SipLines.empty())
        return;
    try {
        DecodeSipH_StartLine(SipLines.front(), RecvStartLine);
    } catch (const std::exception& error) {
        ReportError("RegisterClient::DecodeSipMessageForCaller", StartLineReportLine, error.what());
    }
    if (RecvStartLine.Kind != SIP_START_RESPONSE)
        return;
    ScanHeaders();
    if (!MatchesCurrentRequest())
        return;
    try {
        HandleResponse();
    } catch (const std::exception& error) {
        ReportError("RegisterClient::DecodeSipMessageForCaller", ResponseReportLine, error.what());
    }
}

void RegisterClient::ResetReceivedMessage()
{
    RecvCallID.clear();
    ClearSipStartURL(RecvStartLine);
    ClearSipCSeq(RecvCSeq);
    ClearSipWWWAuthenticate(RecvChallenge);
    RecvFrom.Clear();
    RecvExpires = -1;
    RecvContactExpires = -1;
    RecvMinExpires = -1;
}

const std::vector<RegisterClient::HeaderRule>& RegisterClient::HeaderRules()
{
    static const std::vector<HeaderRule> rules = {
        {"from", FromReportLine, &RegisterClient::ApplyFrom},
        {"f", FromReportLine, &RegisterClient::ApplyFrom},
        {"call-id", CallIdReportLine, &RegisterClient::ApplyCallID},
        {"i", CallIdReportLine, &RegisterClient::ApplyCallID},
        {"cseq", CSeqReportLine, &RegisterClient::ApplyCSeq},
        {"www-authenticate", WWWAuthenticateReportLine, &RegisterClient::ApplyWWWAuthenticate},
        {"contact", ContactReportLine, &RegisterClient::ApplyContact},
        {"m", ContactReportLine, &RegisterClient::ApplyContact},
        {"expires", ExpiresReportLine, &RegisterClient::ApplyExpires},
        {"min-expires", ExpiresReportLine, &RegisterClient::ApplyMinExpires},
    };
    return rules;
}

// Header names are matched in any letter case, compact forms included. A
// line that cannot be read is reported and leaves its field as reset.
void RegisterClient::ScanHeaders()
{
    ScanHeaderLines(SipLines, HeaderRules(),
                    [this](const HeaderRule& rule, const std::string&, const std::string& value) {
                        try {
                            (this->*rule.apply)(value);
                        } catch (const std::exception& error) {
                            ReportError("RegisterClient::DecodeSipMessageForCaller", rule.reportLine, error.what());
                        }
                    });
}

void RegisterClient::ApplyFrom(const std::string& value)
{
    RecvFrom.Parse("From:" + value);
}

void RegisterClient::ApplyCallID(const std::string& value)
{
    RecvCallID = TrimText(value);
}

void RegisterClient::ApplyCSeq(const std::string& value)
{
    DecodeSipH_CSeq("CSeq:" + value, RecvCSeq);
}

// The last challenge line of a response is the one answered.
void RegisterClient::ApplyWWWAuthenticate(const std::string& value)
{
    ClearSipWWWAuthenticate(RecvChallenge);
    DecodeSipH_WWWAuthenticate("WWW-Authenticate:" + value, RecvChallenge);
}

// The 200 lists every binding of the user, other devices' too: only the
// expires of this server's own Contact counts.
void RegisterClient::ApplyContact(const std::string& value)
{
    const PBX_INFO pbx = m_wiring.Console->GetPbxInfo();
    for (TextSplit rest{true, "", value}; rest.found;) {
        rest = SplitFirstOutsideQuotes(rest.after, ',');
        Sip_Contact_URL contact;
        DecodeSipH_Contact("Contact:" + rest.before, contact);
        if (contact.URL.User == pbx.UserName && contact.URL.Host == m_wiring.MiscInfo->GetLocalIP() &&
            contact.URL.Port == m_wiring.MiscInfo->GetLocalPort() && !contact.Expires.empty())
            RecvContactExpires = ExpirySeconds(contact.Expires);
    }
}

void RegisterClient::ApplyExpires(const std::string& value)
{
    RecvExpires = ExpirySeconds(value);
}

void RegisterClient::ApplyMinExpires(const std::string& value)
{
    RecvMinExpires = ExpirySeconds(value);
}

bool RegisterClient::MatchesCurrentRequest() const
{
    return GetState() == REGISTING && RecvFrom.GetTag() == DialogState.GetLocalTag() &&
           RecvCallID == DialogState.GetCallID() && RecvCSeq.Number == DialogState.GetLocalCSeq();
}

// A final refusal ends the registration at once; any other status but 200
// and 401 has no effect: Timer A keeps running. A 407 is not answered, so
// such a registration fails on Timer A.
void RegisterClient::HandleResponse()
{
    const int statusCode = RecvStartLine.StatusCode;
    if (statusCode == 200) {
        const int32_t granted = GrantedExpires();
        RegistrationSucceeded();
        ScheduleRefresh(granted);
    } else if (statusCode == 423 && RetryWithMinExpires()) {
        return;
    } else if (IsFinalRefusal(statusCode)) {
        StopCallerTimerA();
        RegistrationFailed();
    } else if (statusCode == 401) {
        if (!CredentialsSent) {
            RetryCount = 0;
            AnswerChallenge();
        } else if (RetryCount >= PBX_RETRY_LIMIT) {
            StopCallerTimerA();
            RegistrationFailed();
        } else {
            ++RetryCount;
            AnswerChallenge();
        }
    }
}

// Every answer to a challenge is a new request: next CSeq, new branch.
void RegisterClient::AnswerChallenge()
{
    State = CALL_ERROR;
    StopCallerTimerA();
    Challenge = RecvChallenge;
    DialogState.IncLocalCSeq();
    DialogState.SetRemoteCSeq(0);
    DialogState.NewBranch();
    SendRegisterCredentials(Challenge.Realm, Challenge.Nonce, Challenge.Qop, Challenge.Opaque, Challenge.Algorithm);
    State = REGISTING;
    CredentialsSent = true;
    StartCallerTimerA(TIMER_A_INITIAL_MS);
}

// Every 423 teaches the PBX's shortest time to later registrations. It is
// retried once per registration, and only for a Min-Expires above what was
// asked: a new request (next CSeq, new branch) with the same credentials, if any.
bool RegisterClient::RetryWithMinExpires()
{
    MinExpires = std::max(MinExpires, RecvMinExpires);
    if (IntervalRetried || RecvMinExpires <= RequestedExpires)
        return false;
    IntervalRetried = true;
    RequestedExpires = RecvMinExpires;
    StopCallerTimerA();
    DialogState.IncLocalCSeq();
    DialogState.NewBranch();
    RetryCount = 0;
    if (CredentialsSent)
        SendRegisterCredentials(Challenge.Realm, Challenge.Nonce, Challenge.Qop, Challenge.Opaque, Challenge.Algorithm);
    else
        SendRegister();
    StartCallerTimerA(TIMER_A_INITIAL_MS);
    return true;
}

// This server's Contact expires, else the Expires header, else what was asked.
int32_t RegisterClient::GrantedExpires() const
{
    if (RecvContactExpires >= 0)
        return RecvContactExpires;
    return RecvExpires >= 0 ? RecvExpires : RequestedExpires;
}

// Only a time shorter than the one asked for needs the client's own start;
// every success replaces the entry of the one before.
void RegisterClient::ScheduleRefresh(int32_t grantedSeconds)
{
    try {
        if (!RefreshKey.empty())
            m_wiring.SipTimer->DelTimer(SessionID, RefreshKey);
        RefreshKey.clear();
        if (grantedSeconds <= 0 || grantedSeconds >= RequestedExpires)
            return;
        const int64_t dueMs = std::max<int64_t>(int64_t{grantedSeconds} * 1000 - kRefreshAheadSeconds * 1000,
                                                int64_t{grantedSeconds} * 500);
        RefreshKey = std::to_string(GetTickCount()) + "RE";
        m_wiring.SipTimer->AddTimer(SessionID, RefreshKey, dueMs);
        SendEvent("Granted " + std::to_string(grantedSeconds) + " s.Refresh TimerA Start.Key:" + RefreshKey);
    } catch (const std::exception& error) {
        ReportError("RegisterClient::ScheduleRefresh", StartTimerAReportLine, error.what());
    }
}

void RegisterClient::SendRegister()
{
    try {
        SendRequest(BuildRegister(m_wiring.Console->GetPbxInfo(), ""));
    } catch (const std::exception& error) {
        ReportError("RegisterClient::SendRegister", SendRegisterReportLine, error.what());
    }
}

// Any qop offered is answered with qop auth. HA1 is the plain MD5 form
// whatever algorithm the challenge names; the name is echoed as given.
void RegisterClient::SendRegisterCredentials(const std::string& realm, const std::string& nonce,
                                             const std::string& qop, const std::string& opaque,
                                             const std::string& algorithm)
{
    try {
        const PBX_INFO pbx = m_wiring.Console->GetPbxInfo();
        const std::string uri = ServerUri(pbx);
        const bool withQop = !qop.empty();
        const std::string cnonce = withQop ? kCnonce : "";
        const std::string nonceCount = withQop ? "00000001" : "";
        const std::string qopSent = withQop ? "auth" : "";
        const std::string ha1 = DigestCalcHA1("MD5", pbx.UserName, realm, pbx.UserPassword, nonce, cnonce);
        const std::string response = DigestCalcResponse(ha1, nonce, nonceCount, cnonce, qopSent, "REGISTER", uri, "");

        std::string line = "Authorization: Digest username=\"" + pbx.UserName + "\"";
        line += ",realm=\"" + realm + "\"";
        line += ",nonce=\"" + nonce + "\"";
        line += ",uri=\"" + uri + "\"";
        if (withQop)
            line += ",qop=" + qopSent + ",nc=" + nonceCount + ",cnonce=\"" + cnonce + "\"";
        if (!algorithm.empty())
            line += ",algorithm=" + algorithm;
        line += ",response=\"" + response + "\"";
        if (!opaque.empty())
            line += ",opaque=\"" + opaque + "\"";
        SendRequest(BuildRegister(pbx, line + kCrLf));
    } catch (const std::exception& error) {
        ReportError("RegisterClient::SendRegisterCredentials", SendCredentialsReportLine, error.what());
    }
}

std::string RegisterClient::BuildRegister(const PBX_INFO& pbx, const std::string& authorization) const
{
    const std::string remoteUri = DialogState.GetRemoteUri();
    std::string message = "REGISTER " + ServerUri(pbx) + " SIP/2.0" + kCrLf;
    message += "From:" + remoteUri + ";tag=" + DialogState.GetLocalTag() + kCrLf;
    message += "To:" + remoteUri + kCrLf;
    message += "Contact:" + DialogState.GetLocalUri() + kCrLf;
    message += "CSeq: " + std::to_string(DialogState.GetLocalCSeq()) + " REGISTER" + kCrLf;
    message += "Via: SIP/2.0/UDP " + m_wiring.MiscInfo->GetLocalIP() + ":" +
               std::to_string(m_wiring.MiscInfo->GetLocalPort()) + ";branch=" + DialogState.GetBranch() + kCrLf;
    message += "Call-ID: " + DialogState.GetCallID() + kCrLf;
    message += authorization;
    message += "Expires: " + std::to_string(RequestedExpires) + kCrLf;
    message += "Max-Forwards: " + std::to_string(PBX_MAX_FORWARDS) + kCrLf;
    message += std::string("Allow: INVITE, OPTIONS, ACK, BYE, CANCEL, INFO, UPDATE") + kCrLf;
    message += std::string("Content-Length: 0") + kCrLf + kCrLf;
    return message;
}

void RegisterClient::SendRequest(const std::string& message)
{
    const std::string address = DialogState.GetRemoteAddress();
    SendEvent(address, "Send SIP:" + message.substr(0, message.find(kCrLf)));
    if (m_wiring.OnSend)
        m_wiring.OnSend(address, message, DialogState.GetRemotePort());
}

void RegisterClient::StartCallerTimerA(int milliseconds)
{
    try {
        const std::string key = std::to_string(GetTickCount()) + "IN";
        TimerAKey = key;
        m_wiring.SipTimer->AddTimer(SessionID, key, milliseconds);
        SendEvent("Caller TimerA Start.Key:" + key);
    } catch (const std::exception& error) {
        ReportError("RegisterClient::StartCallerTimerA", StartTimerAReportLine, error.what());
    }
}

void RegisterClient::StopCallerTimerA()
{
    try {
        if (TimerAKey.empty())
            return;
        m_wiring.SipTimer->DelTimer(SessionID, TimerAKey);
        SendEvent("Caller TimerA Stop.Key:" + TimerAKey);
        TimerAKey.clear();
    } catch (const std::exception& error) {
        ReportError("RegisterClient::StopCallerTimerA", StopTimerAReportLine, error.what());
    }
}

void RegisterClient::RegistrationSucceeded()
{
    PublishRegisterState(PBX_REGISTERED);
    StopCallerTimerA();
    ClearRuntimeDataForCaller();
}

void RegisterClient::RegistrationFailed()
{
    PublishRegisterState(PBX_REGISTER_FAILED);
    ClearRuntimeDataForCaller();
}

// The text beside the state tells when the last registration succeeded or
// failed; a registration that starts leaves it as it is.
void RegisterClient::PublishRegisterState(int registerState)
{
    const std::string text = registerState == PBX_REGISTERING ? m_wiring.Console->GetPbxInfo().RegisterText
                                                               : ReportTimeText(m_wiring.Clock());
    m_wiring.Console->SetPbxRegisterState(registerState, text);
}

void RegisterClient::ClearRuntimeDataForCaller()
{
    TimerAKey.clear();
    CredentialsSent = false;
    DialogState.Clear();
    RetryCount = 0;
    State = IDLE;
}

// The client has no call flow: its lines show flow 0 in the call sessions' layout.
std::string RegisterClient::EventHead() const
{
    return SeatText(SessionID) + " Caller:" + PadEventField(CallStateName(GetState())) + " Flow:0000 ";
}

void RegisterClient::SendEvent(const std::string& text)
{
    WriteEventLine(EventHead() + "Msg:" + text, SendEventReportLine);
}

void RegisterClient::SendEvent(const std::string& remoteAddress, const std::string& text)
{
    WriteEventLine(EventHead() + "RIP:" + PadEventField(remoteAddress) + " Msg:" + text, SendEventRemoteReportLine);
}

void RegisterClient::WriteEventLine(const std::string& line, int reportLine)
{
    if (m_wiring.EventReporter == nullptr)
        return;
    try {
        m_wiring.EventReporter->ReportEventThreadSafe(FormatDateTime("hh:nn:ss.zzz", m_wiring.Clock()), line);
    } catch (const std::exception& error) {
        ReportError("RegisterClient::SendEvent", reportLine, error.what());
    }
}

void RegisterClient::ReportError(const char* method, int line, const std::string& message) const
{
    if (m_wiring.ErrorReporter != nullptr)
        m_wiring.ErrorReporter->ReportErrorThreadSafe(ReportTimeText(m_wiring.Clock()), method, line, message);
}

} // namespace zelmora
