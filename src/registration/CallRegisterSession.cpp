#include "registration/CallRegisterSession.h"

#include "config/ConfigDatabase.h"
#include "config/ConsoleServices.h"
#include "config/DatabaseError.h"
#include "platform/Base64.h"
#include "platform/DateTimeText.h"
#include "platform/DebugTrace.h"
#include "platform/ThreadIdText.h"
#include "sipstack/DigestCalc.h"
#include "runtime/ReportErrorThread.h"
#include "runtime/ReportIpMsgThread.h"
#include "runtime/TextHelpers.h"
#include "sipstack/NonceKeyCache.h"
#include "sipstack/SipHost.h"
#include "sipstack/SipLineText.h"
#include "sipstack/SipText.h"
#include "sipstack/SipViaValue.h"

#include <algorithm>
#include <cstdio>
#include <optional>
#include <utility>

namespace zelmora {
namespace {

constexpr const char* kLineEnd = "\r\n";
constexpr const char* kContentLengthEnd = "Content-Length: 0\r\n\r\n";
constexpr const char* kRegisterTimeFormat = "yyyy/mm/dd hh:nn:ss";
// The sent-protocol "SIP/2.0/UDP" in front of a Via value.
constexpr size_t kSentProtocolLength = 11;

// The account's password matches the credentials; a disabled account never does.
bool CredentialsMatch(const DatabaseRow& account, const SipAuthorizationHeader& credentials, const std::string& method)
{
    if (account.Text(1) != "true")
        return false;
    const std::optional<std::string> password = Base64Decode(account.Text(0));
    return password && credentials.ProvesPassword(*password, method);
}

} // namespace

CallRegisterSession::CallRegisterSession(int sessionID, ConsoleServices& console, NonceKeyCache& nonceCache,
                                         ContactWriter& contactWriter, RegisterTransactionTable& transactions,
                                         ReportErrorThread* errorReporter,
                                         ReportIpMsgThread* ipMsgReporter, WallClock clock,
                                         std::atomic<int>* unreservedCount, TakeWaiting takeWaiting)
    : LoopThread(IdleTickMs),
      SessionID(sessionID),
      m_console(console),
      m_nonceCache(nonceCache),
      m_contactWriter(contactWriter),
      m_transactions(transactions),
      m_errorReporter(errorReporter),
      m_ipMsgReporter(ipMsgReporter),
      m_clock(std::move(clock)),
      m_unreservedCount(unreservedCount),
      m_takeWaiting(std::move(takeWaiting))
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

bool CallRegisterSession::IsIdle() const
{
    const std::lock_guard guard(m_stateLock);
    return IdleLocked();
}

bool CallRegisterSession::IdleLocked() const
{
    return State == IDLE && !m_handling && EventQueue.Size() == 0;
}

bool CallRegisterSession::ReserveIfIdle()
{
    if (State.load() != IDLE)
        return false;
    const std::lock_guard guard(m_stateLock);
    if (!IdleLocked())
        return false;
    State = REGISTING;
    if (m_unreservedCount != nullptr)
        m_unreservedCount->fetch_sub(1);
    return true;
}

CALL_STATE CallRegisterSession::GetState() const
{
    return State.load();
}

bool CallRegisterSession::IsRegisting() const
{
    return GetState() == REGISTING;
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

// A worker that has answered a REGISTER takes the next one waiting at the
// pool, if any, before it goes idle: under a storm it answers one after the
// other without sleeping between them.
std::deque<std::unique_ptr<CallSessionEventData>> CallRegisterSession::FinishHandling()
{
    std::deque<std::unique_ptr<CallSessionEventData>> next;
    if (m_takeWaiting && !StopRequested()) {
        if (auto record = m_takeWaiting())
            next.push_back(std::move(record));
        return next;
    }
    EndHandling();
    return next;
}

void CallRegisterSession::EndHandling()
{
    const std::lock_guard guard(m_stateLock);
    m_handling = false;
}

void CallRegisterSession::ReserveWhileHandling()
{
    const std::lock_guard guard(m_stateLock);
    State = REGISTING;
    if (m_unreservedCount != nullptr)
        m_unreservedCount->fetch_sub(1);
}

void CallRegisterSession::RunPass()
{
    auto records = TakeRecords();
    while (!records.empty()) {
        HandleRecords(records);
        records = FinishHandling();
    }
}

void CallRegisterSession::HandleRecords(std::deque<std::unique_ptr<CallSessionEventData>>& records)
{
    for (auto& record : records) {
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
}

void CallRegisterSession::OnPassException(const std::exception& error)
{
    ClearRuntimeDataForCaller();
    EndHandling();
    ReportError("CallRegisterSession::Execute", ExecuteReportLine, error.what());
}

// Only a REGISTER handed to a reserved worker has an effect. Responses,
// retransmissions routed to a worker that is no longer reserved, and
// CALL_CLEAR_EVENT end in the clear that follows every record.
void CallRegisterSession::HandleRecord(const CallSessionEventData& record)
{
    if (record.GetEventType() != SIP_REQUEST_EVENT)
        return;
    // The REGISTER's transaction ends with this record, answered or not: a
    // retransmission of one dropped here is then handled, not taken for a
    // copy of one in hand.
    m_transaction = RegisterTransactionTable::KeyOf(record.GetRemoteIP(), record.GetRemotePort(),
                                                    record.GetSipMessage());
    if (!IsRegisting())
        return;
    RecvText = record.GetSipMessage();
    SipLines = SplitLines(RecvText);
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
    m_hasExpires = false;
    m_hasContact = false;
}

const std::vector<CallRegisterSession::HeaderRule>& CallRegisterSession::HeaderRules()
{
    static const std::vector<HeaderRule> rules = {
        {"via", ViaReportLine, &CallRegisterSession::ApplyVia},
        {"v", CompactViaReportLine, &CallRegisterSession::ApplyVia},
        {"from", FromReportLine, &CallRegisterSession::ApplyFrom},
        {"f", FromReportLine, &CallRegisterSession::ApplyFrom},
        {"to", ToReportLine, &CallRegisterSession::ApplyTo},
        {"t", ToReportLine, &CallRegisterSession::ApplyTo},
        {"call-id", CallIdReportLine, &CallRegisterSession::ApplyCallID},
        {"i", CallIdReportLine, &CallRegisterSession::ApplyCallID},
        {"cseq", CSeqReportLine, &CallRegisterSession::ApplyCSeq},
        {"contact", ContactReportLine, &CallRegisterSession::ApplyContact},
        {"m", ContactReportLine, &CallRegisterSession::ApplyContact},
        {"expires", ExpiresReportLine, &CallRegisterSession::ApplyExpires},
        {"authorization", AuthorizationReportLine, &CallRegisterSession::ApplyAuthorization},
    };
    return rules;
}

// Header names are matched in any letter case, long and compact forms alike.
// A line that cannot be read is reported and leaves its field as reset; the
// scan goes on.
void CallRegisterSession::ScanHeaders()
{
    ScanHeaderLines(SipLines, HeaderRules(),
                    [this](const HeaderRule& rule, const std::string& line, const std::string& value) {
                        try {
                            (this->*rule.apply)(line, value);
                        } catch (const std::exception& error) {
                            ReportError("CallRegisterSession::DecodeSipMessageForCaller", rule.reportLine,
                                        error.what());
                        }
                    });
}

// RecvViaText collects the values in reverse: the topmost Via ends up last.
void CallRegisterSession::ApplyVia(const std::string&, const std::string& value)
{
    const std::string trimmed = TrimText(value);
    const std::string sentBy = trimmed.size() > kSentProtocolLength ? trimmed.substr(kSentProtocolLength) : "";
    RecvViaText = TrimText(sentBy) + kLineEnd + RecvViaText;
}

// Each header is read into a fresh value and kept only when it reads whole.
void CallRegisterSession::ApplyFrom(const std::string& line, const std::string&)
{
    SipFromHeader from;
    from.Parse(line);
    RecvFrom = from;
}

void CallRegisterSession::ApplyTo(const std::string& line, const std::string&)
{
    SipToHeader to;
    to.Parse(line);
    RecvTo = to;
}

void CallRegisterSession::ApplyCallID(const std::string&, const std::string& value)
{
    RecvCallID = TrimText(value);
}

// The line decoders know the header by its usual spelling only.
void CallRegisterSession::ApplyCSeq(const std::string&, const std::string& value)
{
    Sip_CSeq cseq;
    DecodeSipH_CSeq("CSeq:" + value, cseq);
    RecvCSeq = cseq;
}

void CallRegisterSession::ApplyContact(const std::string&, const std::string& value)
{
    m_hasContact = true;
    Sip_Contact_URL contact;
    DecodeSipH_Contact("Contact:" + value, contact);
    RecvContact = contact;
}

// A number too large for the reader is a very long expiry: it is cut to the
// longest granted anyway.
void CallRegisterSession::ApplyExpires(const std::string&, const std::string& value)
{
    SipExpiresHeader expires;
    try {
        expires.Parse(value);
    } catch (const std::exception&) {
        if (!IsDigitString(RemoveBlanks(TrimText(value))))
            throw;
        expires.Parse(std::to_string(REGISTER_MAX_EXPIRES));
    }
    RecvExpires = expires;
    m_hasExpires = true;
}

void CallRegisterSession::ApplyAuthorization(const std::string& line, const std::string&)
{
    SipAuthorizationHeader authorization;
    authorization.Parse(line);
    RecvAuthorization = authorization;
}

void CallRegisterSession::HandleRegister(const std::string& remoteIP, int remotePort)
{
    FillDialogState(remoteIP, remotePort);
    if (!HasRequiredHeaders() || !LimitExpiry() || ContactUnusable()) {
        SendBadRequest(RecvViaText);
        return;
    }
    bool staleNonce = false;
    const int verifyResult = CheckCredentials(staleNonce);
    if (verifyResult == VERIFY_FAILED) {
        Send401ForCaller(RecvViaText, staleNonce);
        return;
    }
    LogAcceptedRegister(remoteIP, remotePort);
    Send200ForRegister(RecvViaText, verifyResult);
}

// The dispatcher logs a REGISTER by its first line only, as it logs every
// stranger's: it cannot tell a station from a stranger before the
// credentials are checked. Once they are proved the REGISTER is a station's
// (or an ATA's) and goes to the log in full, as the datagrams of a known
// party do, before its answer. Its length is that of its text: what followed a
// NUL byte in the datagram was never part of the REGISTER.
void CallRegisterSession::LogAcceptedRegister(const std::string& remoteIP, int remotePort) const
{
    if (m_ipMsgReporter == nullptr)
        return;
    const std::string head =
        ReportIpMsgThread::ReceivedHead(ReportTimeText(m_clock()), remoteIP, remotePort, RecvText.size());
    m_ipMsgReporter->ReportIpMsgThreadSafe(ReportIpMsgThread::ReceivedInFull(head, RecvText));
}

void CallRegisterSession::FillDialogState(const std::string& remoteIP, int remotePort)
{
    DialogState.SetRemoteTarget(EncodeSipURL(RecvContact.URL));
    DialogState.SetRemoteCSeq(RecvCSeq.Number);
    DialogState.SetCallID(RecvCallID);
    DialogState.SetLocalTag(SipUaDialogState::MakeLocalTag(m_clock(), SessionID));
    DialogState.SetLocalCSeq(0);
    DialogState.SetRemoteTag(RecvFrom.GetTag());
    DialogState.SetRemoteUri(RecvFrom.GetValue());
    DialogState.SetLocalUri(RecvTo.GetValue());
    DialogState.SetRemoteAddress(remoteIP);
    DialogState.SetRemotePort(static_cast<uint16_t>(remotePort));
}

bool CallRegisterSession::HasRequiredHeaders() const
{
    return !RecvFrom.GetRawText().empty() && !RecvTo.GetRawText().empty() && !RecvCallID.empty() &&
           RecvCSeq.Method != SIP_METHOD_NONE;
}

// Removal is "*" or an expiry of 0 and needs no address; a REGISTER without
// Contact asks only what is registered. Any other Contact replaces the
// station's binding: a host that is no address or host name, or a written
// port that no datagram can be sent to (0 among them, which the row would
// turn into 5060), would leave a station that cannot be paged until it
// registers again. A Contact without a port is paged at 5060.
bool CallRegisterSession::ContactUnusable() const
{
    const Sip_URL& url = RecvContact.URL;
    if (!m_hasContact || url.Host == "*" || GrantedSeconds() == 0)
        return false;
    return !IsSipHost(url.Host) || (url.PortWritten && (url.Port < 1 || url.Port > 65535));
}

bool CallRegisterSession::LimitExpiry()
{
    if (m_hasExpires && RecvExpires.GetValue() < 0)
        return false;
    if (RecvExpires.GetValue() > REGISTER_MAX_EXPIRES)
        RecvExpires.Parse(std::to_string(REGISTER_MAX_EXPIRES));
    std::string& contactExpires = RecvContact.Expires;
    if (contactExpires.empty())
        return true;
    if (!IsDigitString(contactExpires))
        return false;
    // Leading zeros do not count; more than nine digits are past the limit anyway.
    const size_t firstDigit = std::min(contactExpires.find_first_not_of('0'), contactExpires.size() - 1);
    const std::string digits = contactExpires.substr(firstDigit);
    if (digits.size() > 9 || StrToInt(digits) > REGISTER_MAX_EXPIRES)
        contactExpires = std::to_string(REGISTER_MAX_EXPIRES);
    return true;
}

// Credentials count only with a nonce that this server issued to the
// sender's address and that is still fresh, and only as a use of it that was
// not taken before (a copy of a station's REGISTER, sent again from its
// address to move its row, is one taken before). A nonce of ours whose life
// is over, or a use taken before, is checked all the same: only credentials
// that are correct for it make the new challenge say the nonce was stale, and
// the station, if it was the station, answers the new nonce at once.
int CallRegisterSession::CheckCredentials(bool& staleNonce)
{
    staleNonce = false;
    const std::string nonce = RecvAuthorization.GetNonce();
    if (nonce.empty() || RecvAuthorization.GetResponse().empty())
        return VERIFY_FAILED;
    const NonceKeyCache::NonceState nonceState = m_nonceCache.FindPubKey(nonce, DialogState.GetRemoteAddress());
    if (nonceState == NonceKeyCache::NonceState::Unknown)
        return VERIFY_FAILED;
    const int verifyResult = VerifyUser(RecvAuthorization, "REGISTER");
    if (verifyResult == VERIFY_FAILED)
        return verifyResult;
    if (nonceState == NonceKeyCache::NonceState::Fresh &&
        m_nonceCache.TakeNonceUse(nonce, DialogState.GetRemoteAddress(), RecvAuthorization.GetUsername(),
                                  RecvAuthorization.GetCnonce(), RecvAuthorization.GetNc()))
        return verifyResult;
    staleNonce = true;
    return VERIFY_FAILED;
}

// A station account (DeviceLists) takes precedence: when exactly one row has
// the name, AtaList is not asked, even when that row is disabled or the
// digest differs.
int CallRegisterSession::VerifyUser(const SipAuthorizationHeader& credentials, const std::string& method)
{
    const std::string username = credentials.GetUsername();
    try {
        DatabaseRows stations;
        DatabaseRows ataAccounts;
        {
            // One hold of the lock for both reads (every extra take is a wait
            // when many workers want the database), and none for the digests.
            ConfigDatabase& database = m_console.GetConfigDatabase();
            const std::lock_guard guard(database.DatabaseLock());
            KeptDatabaseConnection& connection = database.GetKeptConnection();
            connection.Open();
            try {
                stations =
                    connection.Query("select CustomerPwd,UseState from DeviceLists WHERE CustomerNO=?", {username});
            } catch (const DatabaseError& error) {
                ReportError("CallRegisterSession::VerifyUser", VerifyDeviceListsReportLine, error.what());
                return VERIFY_FAILED;
            }
            try {
                if (stations.size() != 1)
                    ataAccounts =
                        connection.Query("select CustomerPwd,UseState from AtaList WHERE CustomerNO=?", {username});
            } catch (const DatabaseError& error) {
                ReportError("CallRegisterSession::VerifyUser", VerifyAtaListReportLine, error.what());
                return VERIFY_FAILED;
            }
        }
        if (stations.size() == 1) {
            return CredentialsMatch(stations[0], credentials, method) ? VERIFY_STATION_OK : VERIFY_FAILED;
        }
        if (ataAccounts.size() == 1 && CredentialsMatch(ataAccounts[0], credentials, method))
            return VERIFY_ATA_OK;
    } catch (const DatabaseError& error) {
        ReportError("CallRegisterSession::VerifyUser", VerifyOpenReportLine, error.what());
    } catch (const std::exception& error) {
        ReportError("CallRegisterSession::VerifyUser", VerifyReportLine, error.what());
    }
    return VERIFY_FAILED;
}

void CallRegisterSession::Send401ForCaller(const std::string& viaText, bool staleNonce)
{
    try {
        std::string message = ResponseHead("SIP/2.0 401 Unauthorized", viaText);
        // Recorded before the challenge goes out, so the answer can never come first.
        const std::string nonce = m_nonceCache.IssuePubKey(DialogState.GetRemoteAddress());
        message += "WWW-Authenticate: " + DigestChallenge(RecvStartLine.RequestURI.Host, nonce, staleNonce) + kLineEnd;
        message += kContentLengthEnd;
        SendMessage(message);
    } catch (const std::exception& error) {
        ReportError("CallRegisterSession::Send401ForCaller", Send401ReportLine, error.what());
    }
}

// The 200 tells the station it is registered, so when its row changes the
// answer waits for the commit: the contact writer sends it then, or a 500
// when the row cannot be written, and the station tries again.
void CallRegisterSession::Send200ForRegister(const std::string& viaText, int verifyResult)
{
    try {
        const auto now = m_clock();
        std::string message = ResponseHead("SIP/2.0 200 OK", viaText);
        message += ExpiresLineFor200();
        // A REGISTER without Contact only asks: its answer names no binding.
        if (m_hasContact && RecvContact.URL.Host != "*" && GrantedSeconds() != 0)
            message += EncodeSipH_Contact(RecvContact);
        message += kContentLengthEnd;
        // The 200 echoes the Contact, so a long one can make it too long to
        // send: the station would take its registration for failed while its
        // row had moved. It is refused before anything is recorded, with an
        // answer that leaves the Contact out: 513, as the REGISTER is well
        // formed and only its size is more than the server handles. Its
        // password was proved, so its copies get the 513 however busy it is.
        if (message.size() > ConsoleServices::LongestSipDatagram) {
            SendProvedAnswer(ResponseHead("SIP/2.0 513 Message Too Large", viaText) + kContentLengthEnd);
            return;
        }
        // An ATA account is answered and nothing is recorded for it.
        std::string failureAnswer = ResponseHead("SIP/2.0 500 Server Internal Error", viaText) + kContentLengthEnd;
        std::optional<ContactRowWrite> row;
        if (verifyResult == VERIFY_STATION_OK) {
            try {
                row = RecordContact(RecvAuthorization.GetUsername(), DialogState.GetRemoteAddress(),
                                    DialogState.GetRemotePort(), now);
            } catch (const std::exception& error) {
                ReportError("CallRegisterSession::UpdateContactInfo", UpdateReportLine, error.what());
                SendProvedAnswer(failureAnswer);
                return;
            }
        }
        if (!row) {
            SendProvedAnswer(message);
            return;
        }
        row->answer = std::move(message);
        row->failureAnswer = std::move(failureAnswer);
        row->address = DialogState.GetRemoteAddress();
        row->port = DialogState.GetRemotePort();
        row->transaction = std::exchange(m_transaction, std::nullopt);
        row->account = RecvAuthorization.GetUsername();
        // As in SendMessage: the dialog is cleared before the answer can go out.
        DialogState.Clear();
        m_contactWriter.Submit(std::move(*row));
    } catch (const std::exception& error) {
        ReportError("CallRegisterSession::Send200ForRegister", Send200ReportLine, error.what());
    }
}

void CallRegisterSession::SendBadRequest(const std::string& viaText)
{
    SendMessage(ResponseHead("SIP/2.0 400 Bad Request", viaText) + kContentLengthEnd);
}

// The Via lines come back in the order received, the topmost with the
// packet's source written in when it asked for it (rport). A To that has a
// tag already keeps it alone.
std::string CallRegisterSession::ResponseHead(const std::string& statusLine, const std::string& viaText) const
{
    std::string head = statusLine + kLineEnd;
    const std::vector<std::string> viaLines = SplitLines(viaText);
    for (size_t index = viaLines.size(); index-- > 0;) {
        if (index + 1 == viaLines.size())
            head += TopViaLine(viaLines[index]);
        else
            head += "Via: SIP/2.0/UDP " + viaLines[index] + kLineEnd;
    }
    if (!RecvFrom.GetRawText().empty())
        head += RecvFrom.GetRawText() + kLineEnd;
    if (!RecvTo.GetRawText().empty()) {
        head += RecvTo.GetRawText();
        if (RecvTo.GetTag().empty())
            head += ";tag=" + DialogState.GetLocalTag();
        head += kLineEnd;
    }
    if (!RecvCallID.empty())
        head += "Call-ID: " + RecvCallID + kLineEnd;
    if (RecvCSeq.Method != SIP_METHOD_NONE)
        head += "CSeq: " + std::to_string(RecvCSeq.Number) + " REGISTER" + kLineEnd;
    return head;
}

// A top Via that cannot be read is copied as it came: the peer still finds
// its transaction by the branch.
std::string CallRegisterSession::TopViaLine(const std::string& value) const
{
    try {
        return SipViaValue::RewriteTopVia(value, DialogState.GetRemoteAddress(), DialogState.GetRemotePort());
    } catch (const std::exception&) {
        return "Via: SIP/2.0/UDP " + value + kLineEnd;
    }
}

// RFC 3261 10.3: the Contact's expires parameter, else the Expires header,
// else REGISTER_DEFAULT_EXPIRES; 0 removes the registration. LimitExpiry has
// kept both within REGISTER_MAX_EXPIRES.
int64_t CallRegisterSession::GrantedSeconds() const
{
    if (!RecvContact.Expires.empty())
        return StrToInt(RecvContact.Expires);
    if (RecvExpires.GetValue() != -1)
        return RecvExpires.GetValue();
    return REGISTER_DEFAULT_EXPIRES;
}

// The time granted, in the Expires line and in the Contact's parameter; no
// line when the registration is removed.
std::string CallRegisterSession::ExpiresLineFor200()
{
    const int64_t seconds = GrantedSeconds();
    if (seconds == 0)
        return "";
    RecvContact.Expires = std::to_string(seconds);
    return "Expires: " + RecvContact.Expires + kLineEnd;
}

// The change that writes or clears the station's contact columns; none when
// the Contact names no host. A station is behind an address translation when
// its Contact names another address or port than the one the REGISTER came
// from; the source is then recorded as well.
std::optional<ContactRowWrite> CallRegisterSession::RecordContact(const std::string& username,
                                                                  const std::string& remoteAddress, int remotePort,
                                                                  std::chrono::system_clock::time_point now) const
{
    const std::string& host = RecvContact.URL.Host;
    const int64_t seconds = GrantedSeconds();
    if (host == "*" || seconds == 0)
        return UpdateContactInfo(username, "", "*", 0, 0, "", "", now);
    if (host.empty())
        return std::nullopt;
    const int contactPort = RecvContact.URL.Port;
    const bool translated = host != remoteAddress || (contactPort != 0 && contactPort != remotePort);
    return UpdateContactInfo(username, RecvContact.URL.User, host, contactPort,
                             translated ? remotePort : CONTACT_DEFAULT_PORT, translated ? remoteAddress : "",
                             std::to_string(seconds + REGISTER_EXPIRES_GRACE), now);
}

// Host "*" empties the nine columns; the other arguments then do not matter.
ContactRowWrite CallRegisterSession::UpdateContactInfo(const std::string& customerNO, const std::string& userInfo,
                                                       const std::string& host, int hostPort, int receivePort,
                                                       const std::string& receiveAddress,
                                                       const std::string& expiresText,
                                                       std::chrono::system_clock::time_point time) const
{
    ContactRowWrite row;
    if (host == "*") {
        row.sql = "UPDATE DeviceLists SET UserInfo='',HostInfo='',HostPort='',RecvPort='',RecvAddr='',STime='',"
                  "ETime='',LocalIP='',LocalPort='' WHERE CustomerNO=?";
        row.values = {customerNO};
        return row;
    }
    const auto endTime = time + std::chrono::seconds(StrToInt(expiresText));
    const int shownPort = hostPort == 0 ? CONTACT_DEFAULT_PORT : hostPort;
    row.sql = "UPDATE DeviceLists SET UserInfo=?,HostInfo=?,HostPort=?,RecvPort=?,RecvAddr=?,STime=?,ETime=?,"
              "LocalIP=?,LocalPort=? WHERE CustomerNO=?";
    row.values = {userInfo.empty() ? host + "-" + std::to_string(shownPort) : userInfo,
                  host,
                  shownPort,
                  receivePort == 0 ? CONTACT_DEFAULT_PORT : receivePort,
                  receiveAddress,
                  FormatDateTime(kRegisterTimeFormat, time),
                  FormatDateTime(kRegisterTimeFormat, endTime),
                  RecvStartLine.RequestURI.Host,
                  RecvStartLine.RequestURI.Port,
                  customerNO};
    return row;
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
    if (m_transaction)
        m_transactions.Answer(*std::exchange(m_transaction, std::nullopt), message);
    m_console.UdpSend(address, message, port);
}

// The answer to a REGISTER whose credentials proved their account's password
// is kept under that account, where no other party's traffic pushes it out.
void CallRegisterSession::SendProvedAnswer(const std::string& message)
{
    if (m_transaction)
        m_transactions.AnswerProved(*std::exchange(m_transaction, std::nullopt), RecvAuthorization.GetUsername(),
                                    message);
    SendMessage(message);
}

// A REGISTER left without an answer (its handling failed) is forgotten: its
// retransmission is handled as new rather than dropped.
void CallRegisterSession::ClearRuntimeDataForCaller()
{
    if (m_transaction)
        m_transactions.Forget(*std::exchange(m_transaction, std::nullopt));
    DialogState.Clear();
    const std::lock_guard guard(m_stateLock);
    if (State == REGISTING && m_unreservedCount != nullptr)
        m_unreservedCount->fetch_add(1);
    State = IDLE;
}

void CallRegisterSession::ReportError(const char* method, int line, const std::string& message) const
{
    if (m_errorReporter != nullptr)
        m_errorReporter->ReportErrorThreadSafe(ReportTimeText(m_clock()), method, line, message);
}

} // namespace zelmora
