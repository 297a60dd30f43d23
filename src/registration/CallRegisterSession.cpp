#include "registration/CallRegisterSession.h"

#include "config/ConfigDatabase.h"
#include "config/DatabaseError.h"
#include "platform/Base64.h"
#include "platform/DateTimeText.h"
#include "platform/DebugTrace.h"
#include "platform/ThreadIdText.h"
#include "sipstack/DigestCalc.h"
#include "runtime/ReportErrorThread.h"
#include "runtime/TextHelpers.h"
#include "sipstack/NonceKeyCache.h"
#include "sipstack/SipLineText.h"
#include "sipstack/SipText.h"

#include <cstdio>
#include <ctime>

namespace zelmora {
namespace {

constexpr const char* kCrLf = "\r\n";
constexpr const char* kRegisterTimeFormat = "yyyy/mm/dd hh:nn:ss";
// The sent-protocol "SIP/2.0/UDP" in front of a Via value.
constexpr size_t kSentProtocolLength = 11;
// Days from 30 December 1899 to 1 January 1970.
constexpr int64_t kDaysFrom1899To1970 = 25569;

// The account's password matches the credentials; a disabled account never does.
bool CredentialsMatch(const DatabaseRow& account, const std::string& username, const std::string& realm,
                      const std::string& nonce, const std::string& uri, const std::string& response,
                      const std::string& algorithm, const std::string& method)
{
    if (account.Text(1) != "true")
        return false;
    const std::optional<std::string> password = Base64Decode(account.Text(0));
    if (!password)
        return false;
    const std::string ha1 = DigestCalcHA1(algorithm, username, realm, *password, nonce, "");
    return DigestCalcResponse(ha1, nonce, "", "", "", method, uri, "") == response;
}

} // namespace

CallRegisterSession::CallRegisterSession(int sessionID, Wiring wiring)
    : LoopThread(TickMs), SessionID(sessionID), m_wiring(std::move(wiring))
{
}

CallRegisterSession::~CallRegisterSession()
{
    EventQueue.Close();
    Stop();
}

void CallRegisterSession::DispatchNewMem(std::unique_ptr<CallSessionEventData> record)
{
    if (EventQueue.Enqueue(std::move(record)))
        Wake();
}

int CallRegisterSession::GetQueueCount() const
{
    return static_cast<int>(EventQueue.Size());
}

bool CallRegisterSession::ReserveIfIdle()
{
    const std::lock_guard guard(m_stateLock);
    if (State != IDLE || m_handling || EventQueue.Size() != 0)
        return false;
    State = REGISTING;
    return true;
}

CALL_STATE CallRegisterSession::GetState() const
{
    const std::lock_guard guard(m_stateLock);
    return State;
}

bool CallRegisterSession::IsRegisting() const
{
    return GetState() == REGISTING;
}

std::string CallRegisterSession::MakeLocalTag(std::chrono::system_clock::time_point when, int sessionID)
{
    const auto wholeSeconds = std::chrono::floor<std::chrono::seconds>(when);
    const time_t seconds = std::chrono::system_clock::to_time_t(wholeSeconds);
    const double fraction = std::chrono::duration<double>(when - wholeSeconds).count();
    tm local{};
    localtime_r(&seconds, &local);
    // The local date taken as if it were UTC gives whole days since 1970-01-01.
    tm dateOnly{};
    dateOnly.tm_year = local.tm_year;
    dateOnly.tm_mon = local.tm_mon;
    dateOnly.tm_mday = local.tm_mday;
    const int64_t days = static_cast<int64_t>(timegm(&dateOnly)) / 86400 + kDaysFrom1899To1970;
    const double secondsToday = (local.tm_hour * 60 + local.tm_min) * 60 + local.tm_sec + fraction;
    char dayCount[40];
    std::snprintf(dayCount, sizeof dayCount, "%.15g", static_cast<double>(days) + secondsToday / 86400.0);
    return std::string(dayCount) + "." + std::to_string(sessionID);
}

void CallRegisterSession::OnThreadStart()
{
    WriteDebugOutput("CallSession Thread ID:" + CurrentThreadIdText());
}

// Takes everything queued. While the worker holds records it cannot be
// reserved, so a reservation always belongs to the first record taken after it.
std::deque<std::unique_ptr<CallSessionEventData>> CallRegisterSession::TakeRecords()
{
    const std::lock_guard guard(m_stateLock);
    auto records = EventQueue.TakeAll();
    m_handling = !records.empty();
    return records;
}

void CallRegisterSession::FinishHandling()
{
    const std::lock_guard guard(m_stateLock);
    m_handling = false;
}

void CallRegisterSession::RunPass()
{
    for (auto& record : TakeRecords()) {
        if (StopRequested())
            break;
        try {
            HandleRecord(*record);
            CallSessionEventData::ReleaseEvent(std::move(record));
        } catch (const std::exception& error) {
            ReportError("CallRegisterSession::Execute", ExecuteReportLine, error.what());
        } catch (...) {
            ReportError("CallRegisterSession::Execute", ExecuteReportLine, "unknown exception");
        }
        // Whatever the record was and however its handling ended, the worker is
        // free again: a REGISTER is answered within one record.
        ClearRuntimeDataForCaller();
    }
    FinishHandling();
}

void CallRegisterSession::OnPassException(const std::exception& error)
{
    FinishHandling();
    ClearRuntimeDataForCaller();
    ReportError("CallRegisterSession::Execute", ExecuteReportLine, error.what());
}

// Only a REGISTER handed to a reserved worker has an effect. Responses,
// retransmissions routed to a worker that is no longer reserved, and
// CALL_CLEAR_EVENT end in the clear that follows every record.
void CallRegisterSession::HandleRecord(const CallSessionEventData& record)
{
    if (record.GetEventType() != SIP_REQUEST_EVENT || !IsRegisting())
        return;
    SipLines = SplitLines(record.GetSipMessage());
    DecodeSipMessageForCaller(record.GetRemoteIP(), record.GetRemotePort());
}

void CallRegisterSession::DecodeSipMessageForCaller(const std::string& remoteIP, int remotePort)
{
    ResetReceivedMessage();
    if (SipLines.empty())
        return;
    try {
        DecodeSipH_StartLine(SipLines.front(), RecvStartLine);
    } catch (const std::exception& error) {
        ReportError("CallRegisterSession::DecodeSipMessageForCaller", StartLineReportLine, error.what());
    }
    if (RecvStartLine.Kind != SIP_START_NONE)
        ScanHeaders();
    if (RecvStartLine.Kind != SIP_START_REQUEST || RecvStartLine.Method != SIP_METHOD_REGISTER || !IsRegisting())
        return;
    try {
        HandleRegister(remoteIP, remotePort);
    } catch (const std::exception& error) {
        ReportError("CallRegisterSession::DecodeSipMessageForCaller", RegisterReportLine, error.what());
    }
}

void CallRegisterSession::ResetReceivedMessage()
{
    RecvCallID.clear();
    RecvViaText.clear();
    ClearSipStartURL(RecvStartLine);
    ClearSipContactURL(RecvContact);
    ClearSipCSeq(RecvCSeq);
    RecvFrom.Clear();
    RecvTo.Clear();
    RecvAuthorization.Clear();
    RecvExpires.Clear();
}

const std::vector<CallRegisterSession::HeaderRule>& CallRegisterSession::HeaderRules()
{
    static const std::vector<HeaderRule> rules = {
        {"Via:", ViaReportLine, &CallRegisterSession::ApplyVia},
        {"v:", CompactViaReportLine, &CallRegisterSession::ApplyVia},
        {"From:", FromReportLine, &CallRegisterSession::ApplyFrom},
        {"f:", FromReportLine, &CallRegisterSession::ApplyFrom},
        {"To:", ToReportLine, &CallRegisterSession::ApplyTo},
        {"t:", ToReportLine, &CallRegisterSession::ApplyTo},
        {"Call-ID:", CallIdReportLine, &CallRegisterSession::ApplyCallID},
        {"i:", CallIdReportLine, &CallRegisterSession::ApplyCallID},
        {"CSeq:", CSeqReportLine, &CallRegisterSession::ApplyCSeq},
        {"Contact:", ContactReportLine, &CallRegisterSession::ApplyContact},
        {"m:", ContactReportLine, &CallRegisterSession::ApplyContact},
        {"Expires:", ExpiresReportLine, &CallRegisterSession::ApplyExpires},
        {"Authorization:", AuthorizationReportLine, &CallRegisterSession::ApplyAuthorization},
    };
    return rules;
}

// Header names are matched exactly, case and all. A line that cannot be read
// is reported and leaves its field as reset; the scan goes on.
void CallRegisterSession::ScanHeaders()
{
    for (size_t index = 1; index < SipLines.size(); ++index) {
        const std::string& line = SipLines[index];
        if (line.empty())
            break;
        for (const HeaderRule& rule : HeaderRules()) {
            if (!line.starts_with(rule.prefix))
                continue;
            try {
                (this->*rule.apply)(line, line.substr(std::char_traits<char>::length(rule.prefix)));
            } catch (const std::exception& error) {
                ReportError("CallRegisterSession::DecodeSipMessageForCaller", rule.reportLine, error.what());
            }
            break;
        }
    }
}

// RecvViaText collects the values in reverse: the topmost Via ends up last.
void CallRegisterSession::ApplyVia(const std::string&, const std::string& value)
{
    const std::string trimmed = TrimText(value);
    const std::string sentBy = trimmed.size() > kSentProtocolLength ? trimmed.substr(kSentProtocolLength) : "";
    RecvViaText = TrimText(sentBy) + kCrLf + RecvViaText;
}

void CallRegisterSession::ApplyFrom(const std::string& line, const std::string&)
{
    RecvFrom.Parse(line);
}

void CallRegisterSession::ApplyTo(const std::string& line, const std::string&)
{
    RecvTo.Parse(line);
}

void CallRegisterSession::ApplyCallID(const std::string&, const std::string& value)
{
    RecvCallID = TrimText(value);
}

void CallRegisterSession::ApplyCSeq(const std::string& line, const std::string&)
{
    DecodeSipH_CSeq(line, RecvCSeq);
}

void CallRegisterSession::ApplyContact(const std::string& line, const std::string&)
{
    DecodeSipH_Contact(line, RecvContact);
}

void CallRegisterSession::ApplyExpires(const std::string& line, const std::string&)
{
    RecvExpires.Parse(line);
}

void CallRegisterSession::ApplyAuthorization(const std::string& line, const std::string&)
{
    RecvAuthorization.Parse(line);
}

void CallRegisterSession::HandleRegister(const std::string& remoteIP, int remotePort)
{
    FillDialogState(remoteIP, remotePort);
    const int verifyResult = CheckCredentials();
    if (verifyResult == VERIFY_FAILED)
        Send401ForCaller(RecvViaText);
    else
        Send200ForRegister(RecvViaText, verifyResult);
}

void CallRegisterSession::FillDialogState(const std::string& remoteIP, int remotePort)
{
    DialogState.SetRemoteTarget(EncodeSipURL(RecvContact.URL));
    DialogState.SetRemoteCSeq(RecvCSeq.Number);
    DialogState.SetCallID(RecvCallID);
    DialogState.SetLocalTag(MakeLocalTag(m_wiring.Clock(), SessionID));
    DialogState.SetLocalCSeq(0);
    DialogState.SetRemoteTag(RecvFrom.GetTag());
    DialogState.SetRemoteUri(RecvFrom.GetValue());
    DialogState.SetLocalUri(RecvTo.GetValue());
    DialogState.SetRemoteAddress(remoteIP);
    DialogState.SetRemotePort(static_cast<uint16_t>(remotePort));
}

// Credentials count only with a nonce that this server issued to the
// sender's address and that is still fresh.
int CallRegisterSession::CheckCredentials()
{
    const std::string nonce = RecvAuthorization.GetNonce();
    if (nonce.empty() || RecvAuthorization.GetResponse().empty())
        return VERIFY_FAILED;
    if (m_wiring.NonceCache == nullptr || !m_wiring.NonceCache->FindPubKey(nonce, DialogState.GetRemoteAddress()))
        return VERIFY_FAILED;
    return VerifyUser(RecvAuthorization.GetUsername(), RecvAuthorization.GetRealm(), nonce,
                      RecvAuthorization.GetUri(), RecvAuthorization.GetResponse(), RecvAuthorization.GetAlgorithm(),
                      "REGISTER");
}

// A station account (DeviceLists) takes precedence: when exactly one row has
// the name, AtaList is not asked, even when that row is disabled or the
// digest differs.
int CallRegisterSession::VerifyUser(const std::string& username, const std::string& realm, const std::string& nonce,
                                    const std::string& uri, const std::string& response, const std::string& algorithm,
                                    const std::string& method)
{
    try {
        DatabaseConnection connection = m_wiring.Database->Open();
        DatabaseRows accounts;
        try {
            accounts = connection.Query("select CustomerPwd,UseState from DeviceLists WHERE CustomerNO=?", {username});
        } catch (const DatabaseError& error) {
            ReportError("CallRegisterSession::VerifyUser", VerifyDeviceListsReportLine, error.what());
            return VERIFY_FAILED;
        }
        if (accounts.size() == 1) {
            return CredentialsMatch(accounts[0], username, realm, nonce, uri, response, algorithm, method)
                       ? VERIFY_STATION_OK
                       : VERIFY_FAILED;
        }
        try {
            accounts = connection.Query("select CustomerPwd,UseState from AtaList WHERE CustomerNO=?", {username});
        } catch (const DatabaseError& error) {
            ReportError("CallRegisterSession::VerifyUser", VerifyAtaListReportLine, error.what());
            return VERIFY_FAILED;
        }
        if (accounts.size() == 1 &&
            CredentialsMatch(accounts[0], username, realm, nonce, uri, response, algorithm, method))
            return VERIFY_ATA_OK;
    } catch (const DatabaseError& error) {
        ReportError("CallRegisterSession::VerifyUser", VerifyOpenReportLine, error.what());
    } catch (const std::exception& error) {
        ReportError("CallRegisterSession::VerifyUser", VerifyReportLine, error.what());
    }
    return VERIFY_FAILED;
}

void CallRegisterSession::Send401ForCaller(const std::string& viaText)
{
    try {
        std::string message = ResponseHead("SIP/2.0 401 Unauthorized", viaText);
        const std::string nonce = NewDigestNonce();
        message += "WWW-Authenticate: Digest realm=\"" + RecvStartLine.RequestURI.Host + "\", nonce=\"" + nonce +
                   "\", algorithm=MD5" + kCrLf;
        message += std::string("Content-Length: 0") + kCrLf + kCrLf;
        // Recorded before the challenge goes out, so the answer can never come first.
        if (m_wiring.NonceCache != nullptr)
            m_wiring.NonceCache->AddPubKey(nonce, DialogState.GetRemoteAddress());
        SendMessage(message);
    } catch (const std::exception& error) {
        ReportError("CallRegisterSession::Send401ForCaller", Send401ReportLine, error.what());
    }
}

void CallRegisterSession::Send200ForRegister(const std::string& viaText, int verifyResult)
{
    try {
        const auto now = m_wiring.Clock();
        const std::string remoteAddress = DialogState.GetRemoteAddress();
        const int remotePort = DialogState.GetRemotePort();
        std::string message = ResponseHead("SIP/2.0 200 OK", viaText);
        message += ExpiresLineFor200();
        if (RecvContact.URL.Host != "*" && RecvExpires.GetText() != "0" && RecvContact.Expires != "0")
            message += EncodeSipH_Contact(RecvContact);
        message += std::string("Content-Length: 0") + kCrLf + kCrLf;
        SendMessage(message);
        // An ATA account is answered and nothing is recorded for it.
        if (verifyResult == VERIFY_STATION_OK)
            RecordContact(RecvAuthorization.GetUsername(), remoteAddress, remotePort, now);
    } catch (const std::exception& error) {
        ReportError("CallRegisterSession::Send200ForRegister", Send200ReportLine, error.what());
    }
}

// The Via lines come back in the order received; only the topmost loses ";rport".
std::string CallRegisterSession::ResponseHead(const std::string& statusLine, const std::string& viaText) const
{
    std::string head = statusLine + kCrLf;
    const std::vector<std::string> viaLines = SplitLines(viaText);
    for (size_t index = viaLines.size(); index-- > 0;) {
        std::string via = viaLines[index];
        if (index + 1 == viaLines.size() && via.find("rport") != std::string::npos)
            via = RemoveString(via, ";rport");
        head += "Via: SIP/2.0/UDP " + via + kCrLf;
    }
    head += RecvFrom.GetRawText() + kCrLf;
    head += RecvTo.GetRawText() + ";tag=" + DialogState.GetLocalTag() + kCrLf;
    head += "Call-ID: " + DialogState.GetCallID() + kCrLf;
    head += "CSeq: " + std::to_string(DialogState.GetRemoteCSeq()) + " REGISTER" + kCrLf;
    return head;
}

// The Expires header wins over the Contact's expires parameter when it is
// positive; without either the registration gets REGISTER_DEFAULT_EXPIRES.
std::string CallRegisterSession::ExpiresLineFor200()
{
    const int32_t expires = RecvExpires.GetValue();
    if (expires > 0) {
        RecvContact.Expires = RecvExpires.GetText();
        return "Expires: " + RecvContact.Expires + kCrLf;
    }
    if (expires != -1 || RecvContact.Expires == "0")
        return "";
    if (RecvContact.Expires.empty())
        RecvContact.Expires = std::to_string(REGISTER_DEFAULT_EXPIRES);
    return "Expires: " + RecvContact.Expires + kCrLf;
}

// Writes or clears the station's contact columns. A station is behind an
// address translation when its Contact names another address or port than
// the one the REGISTER came from; the source is then recorded as well.
void CallRegisterSession::RecordContact(const std::string& username, const std::string& remoteAddress, int remotePort,
                                        std::chrono::system_clock::time_point now)
{
    const int32_t expires = RecvExpires.GetValue();
    const std::string expiresText = RecvExpires.GetText();
    const std::string& contactExpires = RecvContact.Expires;
    const std::string& host = RecvContact.URL.Host;
    const bool removal = host == "*" || (expiresText == "0" && (contactExpires == "0" || contactExpires.empty())) ||
                         (expires == -1 && contactExpires == "0");
    if (removal) {
        UpdateContactInfo(username, "", "*", 0, 0, "", "", now);
        return;
    }
    if (host.empty())
        return;
    int64_t seconds = REGISTER_DEFAULT_EXPIRES;
    if (!contactExpires.empty() && contactExpires != "0")
        seconds = StrToInt(contactExpires);
    else if (expires != -1)
        seconds = expires;
    const int contactPort = RecvContact.URL.Port;
    const bool translated = host != remoteAddress || (contactPort != 0 && contactPort != remotePort);
    UpdateContactInfo(username, RecvContact.URL.User, host, contactPort,
                      translated ? remotePort : CONTACT_DEFAULT_PORT, translated ? remoteAddress : "",
                      std::to_string(seconds + REGISTER_EXPIRES_GRACE), now);
}

// Host "*" empties the nine columns; the other arguments then do not matter.
void CallRegisterSession::UpdateContactInfo(const std::string& customerNO, const std::string& userInfo,
                                            const std::string& host, int hostPort, int receivePort,
                                            const std::string& receiveAddress, const std::string& expiresText,
                                            std::chrono::system_clock::time_point time)
{
    try {
        std::string sql;
        std::vector<SqlValue> values;
        if (host == "*") {
            sql = "UPDATE DeviceLists SET UserInfo='',HostInfo='',HostPort='',RecvPort='',RecvAddr='',STime='',"
                  "ETime='',LocalIP='',LocalPort='' WHERE CustomerNO=?";
            values = {customerNO};
        } else {
            const auto endTime = time + std::chrono::seconds(StrToInt(expiresText));
            const int shownPort = hostPort == 0 ? CONTACT_DEFAULT_PORT : hostPort;
            sql = "UPDATE DeviceLists SET UserInfo=?,HostInfo=?,HostPort=?,RecvPort=?,RecvAddr=?,STime=?,ETime=?,"
                  "LocalIP=?,LocalPort=? WHERE CustomerNO=?";
            values = {userInfo.empty() ? host + "-" + std::to_string(shownPort) : userInfo,
                      host,
                      shownPort,
                      receivePort == 0 ? CONTACT_DEFAULT_PORT : receivePort,
                      receiveAddress,
                      FormatDateTime(kRegisterTimeFormat, time),
                      FormatDateTime(kRegisterTimeFormat, endTime),
                      RecvStartLine.RequestURI.Host,
                      RecvStartLine.RequestURI.Port,
                      customerNO};
        }
        DatabaseConnection connection = m_wiring.Database->Open();
        try {
            connection.Execute(sql, values);
        } catch (const DatabaseError& error) {
            ReportError("CallRegisterSession::UpdateContactInfo", UpdateWriteReportLine, error.what());
        }
    } catch (const DatabaseError& error) {
        ReportError("CallRegisterSession::UpdateContactInfo", UpdateOpenReportLine, error.what());
    } catch (const std::exception& error) {
        ReportError("CallRegisterSession::UpdateContactInfo", UpdateReportLine, error.what());
    }
}

// Answers go to the address and port the REGISTER came from, whatever its Via
// and Contact say. The dialog is cleared before the answer goes out: the
// peer's next REGISTER of the same dialog can arrive at once, and the
// dispatcher must then hand it to an idle worker, not to this one, which
// would drop it once it is idle again.
void CallRegisterSession::SendMessage(const std::string& message)
{
    const std::string address = DialogState.GetRemoteAddress();
    const int port = DialogState.GetRemotePort();
    DialogState.Clear();
    if (m_wiring.OnSend)
        m_wiring.OnSend(address, message, port);
}

void CallRegisterSession::ClearRuntimeDataForCaller()
{
    DialogState.Clear();
    const std::lock_guard guard(m_stateLock);
    State = IDLE;
}

void CallRegisterSession::ReportError(const char* method, int line, const std::string& message) const
{
    if (m_wiring.ErrorReporter != nullptr)
        m_wiring.ErrorReporter->ReportErrorThreadSafe(ReportTimeText(m_wiring.Clock()), method, line, message);
}

} // namespace zelmora
