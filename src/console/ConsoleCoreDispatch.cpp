// The receive routine: every SIP datagram that reaches the server is read
// here and queued on the thread that must handle it (a call session, a
// registrar worker or the PBX client); stations' sound reports in MESSAGE
// requests are read by the console itself.

#include "console/ConsoleCore.h"

#include "platform/DateTimeText.h"
#include "platform/RandomBytes.h"
#include "registration/RegisterClient.h"
#include "registration/RegisterSessionPool.h"
#include "runtime/CallSessionEventData.h"
#include "runtime/ReportIpMsgThread.h"
#include "runtime/TextHelpers.h"
#include "session/CallSession.h"
#include "session/SessionSipLines.h"
#include "sipstack/DigestCalc.h"
#include "sipstack/NonceKeyCache.h"
#include "sipstack/SipFromHeader.h"
#include "sipstack/SipKeyPressMask.h"
#include "sipstack/SipLineText.h"
#include "sipstack/SipParseError.h"
#include "sipstack/SipProxyAuthorizationHeader.h"
#include "sipstack/SipStatelessResponse.h"
#include "sipstack/SipText.h"
#include "sipstack/SipToHeader.h"
#include "sipstack/Sipapi.h"

#include <strings.h>

#include <cstring>
#include <algorithm>
#include <map>
#include <optional>
#include <string_view>

namespace zelmora {

namespace {

enum class RequestRoute { Register, Invite, SoundReport, Options, InDialog };

// Where a request goes by its method; a method not listed is not supported.
const std::map<std::string, RequestRoute>& RequestRoutes()
{
    static const std::map<std::string, RequestRoute> routes = {
        {"REGISTER", RequestRoute::Register},  {"INVITE", RequestRoute::Invite},
        {"MESSAGE", RequestRoute::SoundReport}, {"OPTIONS", RequestRoute::Options},
        {"UPDATE", RequestRoute::InDialog},    {"NOTIFY", RequestRoute::InDialog},
        {"REFER", RequestRoute::InDialog},     {"INFO", RequestRoute::InDialog},
        {"BYE", RequestRoute::InDialog},       {"ACK", RequestRoute::InDialog},
        {"CANCEL", RequestRoute::InDialog},
    };
    return routes;
}

// The value of a header line named by its long or compact name, in any case.
std::optional<std::string> HeaderValue(const std::string& line, const char* longName, const char* compactName)
{
    if (auto value = ValueAfterHeaderName(line, longName))
        return value;
    return ValueAfterHeaderName(line, compactName);
}

// The tag and user of a From line as the From header class reads them, so a
// bare address carries its tag as a bracketed one does; nothing for a line
// the class refuses.
std::optional<SipFromHeader> ParseFrom(const std::string& line)
{
    SipFromHeader from;
    try {
        from.Parse(line);
    } catch (const SipParseError&) {
        return std::nullopt;
    }
    return from;
}

// The To tag of a request; "" without one or for a line the class refuses.
std::string ToTagOf(const std::string& line)
{
    SipToHeader to;
    try {
        to.Parse(line);
    } catch (const SipParseError&) {
        return "";
    }
    return to.GetTag();
}

// Whether a header line of the text names Authorization, in any letter case:
// read in place, without splitting the text into lines.
bool HasAuthorizationLine(const std::string& text)
{
    static constexpr std::string_view name = "authorization";
    for (size_t end = text.find('\n'); end != std::string::npos; end = text.find('\n', end + 1)) {
        const size_t start = end + 1;
        if (start >= text.size() || text[start] == '\r' || text[start] == '\n')
            return false; // the blank line before the body
        if (text.size() - start <= name.size() || strncasecmp(text.data() + start, name.data(), name.size()) != 0)
            continue;
        size_t colon = start + name.size();
        while (colon < text.size() && (text[colon] == ' ' || text[colon] == '\t'))
            ++colon;
        if (colon < text.size() && text[colon] == ':')
            return true;
    }
    return false;
}

// Calls `visit` with the untrimmed value of every header line of this name.
template <typename Visit>
void ForEachHeaderValue(const std::vector<std::string>& lines, const char* lowerName, Visit&& visit)
{
    struct Rule {
        const char* lowerName;
    };
    ScanHeaderLines(lines, std::vector<Rule>{{lowerName}},
                    [&](const Rule&, const std::string&, const std::string& value) { visit(value); });
}

// Whether a Max-Forwards line says the request may go no further.
bool HasNoHopsLeft(const std::vector<std::string>& lines)
{
    bool none = false;
    ForEachHeaderValue(lines, "max-forwards", [&](const std::string& value) {
        const std::string hops = TrimText(value);
        none = !hops.empty() && hops.find_first_not_of('0') == std::string::npos;
    });
    return none;
}

// The option tags of the Require lines that the server does not support,
// as the value of an Unsupported line; "" when there are none. The one
// extension the server names in its Supported line is "replaces".
std::string UnsupportedRequirements(const std::vector<std::string>& lines)
{
    std::string unsupported;
    ForEachHeaderValue(lines, "require", [&](const std::string& value) {
        size_t start = 0;
        while (start <= value.size()) {
            const size_t comma = std::min(value.find(',', start), value.size());
            const std::string tag = TrimText(value.substr(start, comma - start));
            if (!tag.empty() && LowerCase(tag) != "replaces")
                unsupported += (unsupported.empty() ? "" : ", ") + tag;
            start = comma + 1;
        }
    });
    return unsupported;
}

// The nonce of the Proxy-Authorization lines as the session reads them (a
// later line's fields replace an earlier one's); "" without one or for a line
// the header class refuses.
std::string ProxyAuthorizationNonce(const std::vector<std::string>& lines)
{
    struct Rule {
        const char* lowerName;
    };
    static const std::vector<Rule> rules = {{"proxy-authorization"}};
    SipProxyAuthorizationHeader credentials;
    try {
        ScanHeaderLines(lines, rules, [&](const Rule&, const std::string& line, const std::string&) {
            credentials.Parse(line);
        });
    } catch (const SipParseError&) {
        return "";
    }
    return credentials.GetNonce();
}

} // namespace

// At most 200 characters: a stranger's first line may be as long as the datagram.
std::string ConsoleCore::FirstLineForLog(const std::string& text)
{
    constexpr size_t kLongestShown = 200;
    return text.substr(0, std::min(text.find_first_of("\r\n"), kLongestShown));
}

void ConsoleCore::UdpRecv(const std::string& remoteIP, int remotePort, const uint8_t* data, int length)
{
    ReceivedDatagram datagram;
    datagram.remoteIP = remoteIP;
    datagram.remotePort = remotePort;
    // The datagram's text ends at its first NUL byte.
    if (data != nullptr && length > 0) {
        const auto* bytes = reinterpret_cast<const char*>(data);
        datagram.text.assign(bytes, strnlen(bytes, static_cast<size_t>(length)));
    }
    datagram.length = length;
    if (!m_miscInfo.GetEnabled())
        return;
    try {
        ReceiveDatagram(datagram);
    } catch (const std::exception& error) {
        ReportError("TMainForm::UdpRecv", __LINE__, error.what());
    }
}

void ConsoleCore::ReceiveDatagram(ReceivedDatagram& datagram)
{
    if (TurnedAwayUnread(datagram)) {
        LogReceived(datagram, false);
        return;
    }
    datagram.lines = SplitLines(datagram.text);
    if (datagram.lines.empty())
        return;
    const std::string& startLine = datagram.lines.front();
    if (IsSipRequestLine(startLine))
        datagram.method = GetSipRequestMethod(startLine);
    else
        datagram.responseCode = GetSipResponseCode(startLine);
    if (datagram.method.empty() && datagram.responseCode == SIP_RESPONSE_NONE) {
        LogReceived(datagram, false);
        return;
    }

    ScanCallIDAndFromTag(datagram);
    LogReceived(datagram, true);
    if (datagram.fromTag.empty()) {
        ReportWarning(__LINE__, kNoFromTagWarning + startLine);
        return;
    }
    if (datagram.callID.empty()) {
        ReportWarning(__LINE__, kNoCallIdWarning + startLine);
        return;
    }
    if (!datagram.method.empty())
        RouteRequest(datagram);
    else
        RouteResponse(datagram);
}

// The IP-message log holds a datagram in full when it comes from a party the
// server knows: the PBX, an enabled peer host, or one in a call or a
// registration that the server is making. Anyone else, a station's REGISTER
// and a caller's INVITE among them, is logged by the first line alone and at
// most once a second (with a count of those held back), so that a stranger's
// flood cannot fill the disk. A REGISTER that the registrar accepts is logged
// in full by its worker once the credentials are proved. The keys a caller
// types by INFO are masked: the voice menu's password is one of them.
void ConsoleCore::LogReceived(const ReceivedDatagram& datagram, bool parsed)
{
    ReportIpMsgThread* reporter = m_ipMsgReporter;
    if (reporter == nullptr)
        return;
    const std::string head = ReportIpMsgThread::ReceivedHead(ReportTimeText(), datagram.remoteIP,
                                                             datagram.remotePort, static_cast<size_t>(datagram.length));
    if (parsed && IsFromKnownParty(datagram)) {
        reporter->ReportIpMsgThreadSafe(ReportIpMsgThread::ReceivedInFull(head, MaskInfoKeyPresses(datagram.text)));
        return;
    }
    if (const auto entry = m_strangerReceipts.Admit(head + " First line:" + FirstLineForLog(datagram.text)))
        reporter->ReportIpMsgThreadSafe(*entry);
}

// Only requests in a dialog and responses are looked up in the tables: a
// new request from outside costs no search of them.
bool ConsoleCore::IsFromKnownParty(const ReceivedDatagram& datagram)
{
    if (datagram.remoteIP == GetPbxInfo().ServerIP || m_peerHosts.Contains(datagram.remoteIP))
        return true;
    if (datagram.callID.empty())
        return false;
    if (datagram.method.empty())
        return FindIndexByCallID(datagram.callID, datagram.fromTag) >= 0 ||
               FindRegisterClientByCallID(datagram.callID, datagram.fromTag);
    return !datagram.toTag.empty() && FindIndexByCallID(datagram.callID, datagram.fromTag) >= 0;
}

// In a storm nearly every datagram is a REGISTER that the registrar turns
// away: that is decided by its first word and whether it carries credentials,
// before the datagram is split into lines and its headers are read.
bool ConsoleCore::TurnedAwayUnread(ReceivedDatagram& datagram)
{
    if (!m_registerPool || !datagram.text.starts_with("REGISTER "))
        return false;
    datagram.hasAuthorization = HasAuthorizationLine(datagram.text);
    if (!m_registerPool->TurnAway(datagram.remoteIP, datagram.remotePort, datagram.text, datagram.hasAuthorization))
        return false;
    ShowRegisterOverload();
    return true;
}

// Only the headers are read: the scan stops at the blank line before the
// body. A later Call-ID or From line replaces an earlier one.
void ConsoleCore::ScanCallIDAndFromTag(ReceivedDatagram& datagram) const
{
    for (const std::string& line : datagram.lines) {
        if (auto callID = HeaderValue(line, "call-id", "i")) {
            datagram.callID = TrimText(*callID);
        } else if (HeaderValue(line, "from", "f")) {
            const auto from = ParseFrom(line);
            datagram.fromTag = from ? from->GetTag() : std::string();
        } else if (HeaderValue(line, "to", "t")) {
            datagram.toTag = ToTagOf(line);
        }
        if (line.empty())
            break;
    }
}

void ConsoleCore::RouteRequest(const ReceivedDatagram& datagram)
{
    const auto route = RequestRoutes().find(datagram.method);
    if (route == RequestRoutes().end()) {
        ReportWarning(__LINE__, kUnsupportedMethodWarning + datagram.lines.front());
        AnswerStatelessly(datagram, kUnknownMethodStatus, session_text::Line(session_text::kAllowLine));
        return;
    }
    // RFC 3261 8.2.2.3: a REGISTER or INVITE that needs an extension the
    // server lacks is refused before anything acts on it.
    if ((route->second == RequestRoute::Register || route->second == RequestRoute::Invite) &&
        RefusedForExtensions(datagram))
        return;
    switch (route->second) {
    case RequestRoute::Register:
        if (!m_registerPool ||
            !m_registerPool->DispatchRegister(datagram.remoteIP, datagram.remotePort, datagram.text, datagram.callID,
                                              datagram.fromTag, datagram.hasAuthorization))
            ShowRegisterOverload();
        return;
    case RequestRoute::Invite:
        RouteInvite(datagram);
        return;
    case RequestRoute::SoundReport:
        DeocdeMESSAGE(datagram);
        return;
    case RequestRoute::Options:
        AnswerOptions(datagram);
        return;
    case RequestRoute::InDialog:
        if (const int index = FindIndexByCallID(datagram.callID, datagram.fromTag); index >= 0)
            SessionAt(index)->DispatchNewMem(MakeSipRecord(datagram));
        else if (datagram.method != "ACK")
            AnswerStatelessly(datagram, kNoDialogStatus);
        return;
    }
}

// OPTIONS is answered here, in a dialog or outside one: a request that may
// go no further or that requires an extension the server lacks is refused
// as RFC 3261 says, any other learns what the server takes.
void ConsoleCore::AnswerOptions(const ReceivedDatagram& datagram)
{
    if (HasNoHopsLeft(datagram.lines)) {
        AnswerStatelessly(datagram, kNoHopsLeftStatus);
        return;
    }
    if (RefusedForExtensions(datagram))
        return;
    AnswerStatelessly(datagram, "SIP/2.0 200 OK", session_text::Line(session_text::kAllowLine));
}

// A request whose Require lines name an option tag the server does not
// support is answered 420 with those tags in an Unsupported line; true then.
bool ConsoleCore::RefusedForExtensions(const ReceivedDatagram& datagram)
{
    const std::string unsupported = UnsupportedRequirements(datagram.lines);
    if (unsupported.empty())
        return false;
    AnswerStatelessly(datagram, kBadExtensionStatus, session_text::Line("Unsupported: " + unsupported));
    return true;
}

// An INVITE of a call in hand goes to its session, a new one to an idle
// seat; an INVITE inside a dialog that no session has is answered 481, and
// a new call with every seat taken hears busy at once instead of waiting
// out its timers. While the program stops, a new call is told to come back
// later rather than being given a seat that the stop would abandon.
void ConsoleCore::RouteInvite(const ReceivedDatagram& datagram)
{
    int index = FindIndexByCallID(datagram.callID, datagram.fromTag);
    if (index < 0 && !datagram.toTag.empty()) {
        AnswerStatelessly(datagram, kNoDialogStatus);
        return;
    }
    if (index < 0 && m_stopping) {
        AnswerStatelessly(datagram, kStoppingStatus,
                          "Retry-After: " + std::to_string(kStoppingRetryAfterSeconds) + "\r\n");
        return;
    }
    if (index < 0 && !MayTakeSeat(datagram)) {
        ChallengeStatelessly(datagram);
        return;
    }
    if (index < 0)
        index = FindIdleHandleForInvite(datagram.callID, datagram.fromTag);
    if (index < 0) {
        ShowInformation(kSeatOverload);
        AnswerStatelessly(datagram, kNoSeatStatus);
        return;
    }
    SessionAt(index)->DispatchNewMem(MakeSipRecord(datagram));
}

// A seat goes only to a caller that its session may serve: the PBX, a
// trusted peer host, or one whose credentials carry a nonce that this server
// issued to its address (a stale one too: the session tells it so). Anyone
// else must log in first, and is challenged here: a stranger's flood of
// INVITEs costs no seat, so pages, schedules and alarms still find one.
// Anyone may ask for a nonce, so until its password has been accepted from
// its address and port such a caller holds one seat at most, and none for a
// while after a wrong one from its address.
bool ConsoleCore::MayTakeSeat(const ReceivedDatagram& datagram)
{
    if (m_challengeNonces == nullptr || datagram.remoteIP == GetPbxInfo().ServerIP ||
        m_peerHosts.Contains(datagram.remoteIP))
        return true;
    const std::string nonce = ProxyAuthorizationNonce(datagram.lines);
    if (nonce.empty() ||
        m_challengeNonces->FindPubKey(nonce, datagram.remoteIP) == NonceKeyCache::NonceState::Unknown)
        return false;
    return m_callerSeats.MayTakeSeat(datagram.remoteIP, datagram.remotePort, datagram.callID, datagram.fromTag,
                                     [this](uint64_t callDigest) { return CallerCallInHand(callDigest); });
}

void ConsoleCore::CallerPasswordChecked(const std::string& address, int port, bool proved)
{
    m_callerSeats.PasswordChecked(address, port, proved);
}

// The session's challenge, without a session: the nonce is recorded before
// the 407 goes; the caller's ACK finds no dialog and is dropped.
void ConsoleCore::ChallengeStatelessly(const ReceivedDatagram& datagram)
{
    const std::string nonce = m_challengeNonces->IssuePubKey(datagram.remoteIP);
    AnswerStatelessly(datagram, kChallengeStatus,
                      "Proxy-Authenticate: " + DigestChallenge(m_miscInfo.GetLocalIP(), nonce, false) + "\r\n");
}

// The REGISTER is dropped unanswered: the station sends it again within a
// second (a dropped request is retransmitted from 500 ms on, doubling), which
// spreads a storm out as a Retry-After would, and a 503 would cost a send per
// REGISTER turned away when the server has the least to spare.
void ConsoleCore::ShowRegisterOverload()
{
    static const std::string notice = kRegisterOverload;
    if (m_registerOverloadNotices.Admit(notice))
        ShowInformation(notice);
}

// The answer goes back to where the request came from; nothing is kept.
void ConsoleCore::AnswerStatelessly(const ReceivedDatagram& datagram, const std::string& statusLine,
                                    const std::string& extraLines)
{
    const std::string tag = BinToHex(reinterpret_cast<const uint8_t*>(RandomBytes(4).data()), 4);
    const std::string response =
        MakeStatelessResponse(datagram.lines, statusLine, datagram.remoteIP, datagram.remotePort, tag, extraLines);
    if (!response.empty())
        UdpSend(datagram.remoteIP, response, datagram.remotePort);
}

// A 487 answers a session's CANCEL, never the PBX client's REGISTER; the
// registrar workers send no requests, so they get no responses.
void ConsoleCore::RouteResponse(const ReceivedDatagram& datagram)
{
    if (const int index = FindIndexByCallID(datagram.callID, datagram.fromTag); index >= 0) {
        SessionAt(index)->DispatchNewMem(MakeSipRecord(datagram));
        return;
    }
    if (datagram.responseCode != 487 && FindRegisterClientByCallID(datagram.callID, datagram.fromTag))
        m_registerClient->DispatchNewMem(MakeSipRecord(datagram));
}

std::unique_ptr<CallSessionEventData> ConsoleCore::MakeSipRecord(const ReceivedDatagram& datagram)
{
    auto record = std::make_unique<CallSessionEventData>();
    record->SetEventType(datagram.method.empty() ? SIP_RESPONSE_EVENT : SIP_REQUEST_EVENT);
    record->SetRemoteIP(datagram.remoteIP);
    record->SetRemotePort(datagram.remotePort);
    record->SetKey(datagram.callID);
    record->SetSipMessage(datagram.text);
    return record;
}

// A station reports its sound level in a MESSAGE: the From user names the
// station, a "[RV218]Sound=" line gives the level. Only a station that a
// session has connected has an entry; the report replaces its value and
// never adds one, and counts only when it comes from the address the
// station's leg was set up with, so that no other host can change what the
// operator sees.
void ConsoleCore::DeocdeMESSAGE(const ReceivedDatagram& datagram)
{
    if (datagram.text.find("Sound=") == std::string::npos)
        return;
    const std::string prefix = kSoundReportPrefix;
    std::string userInfo;
    std::string level;
    for (const std::string& line : datagram.lines) {
        if (HeaderValue(line, "from", "f")) {
            const auto from = ParseFrom(line);
            if (!from) {
                ReportError("TMainForm::DeocdeMESSAGE", __LINE__, "Unreadable From line: " + line);
                return;
            }
            userInfo = from->GetUser();
        } else if (line.starts_with(prefix)) {
            level = TrimText(line.substr(prefix.size()));
        }
    }
    // The address check reads every session's legs: only for a station that has an entry.
    if (userInfo.empty() || level.empty() || GetStationSound(userInfo).empty() ||
        !IsStationAddress(userInfo, datagram.remoteIP))
        return;
    std::lock_guard guard(m_stationSoundLock);
    const auto entry = m_stationSoundList.find(userInfo);
    if (entry != m_stationSoundList.end() && !entry->second.empty())
        entry->second = level;
}

bool ConsoleCore::IsStationAddress(const std::string& userInfo, const std::string& remoteIP)
{
    const int count = SessionsInUse();
    for (int index = 0; index < count; ++index) {
        const CallSession* session = SessionAt(index);
        if (session == nullptr)
            continue;
        const CallSession::ShownInfo shown = session->GetShownInfo();
        for (int leg = 0; leg < session->CalledLegCount(); ++leg) {
            const UaInfo& station = shown.CalledUaInfo[static_cast<size_t>(leg)];
            if (station.UserInfo == userInfo && (station.MediaAddr == remoteIP || station.HostAddr == remoteIP))
                return true;
        }
    }
    return false;
}

} // namespace zelmora
