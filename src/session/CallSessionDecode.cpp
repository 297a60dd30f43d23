#include "session/CallSession.h"

#include "runtime/TextHelpers.h"
#include "sipstack/SipText.h"

namespace zelmora {
namespace {

// The sent-protocol "SIP/2.0/UDP" in front of a Via value.
constexpr size_t kSentProtocolLength = 11;

// What a header line does to the working fields.
enum class HeaderKind { None, Via, RecordRoute, From, To, CallID, CSeq, Contact, RemotePartyId, ProxyAuthorization,
                        ContentType };

// Header names are compared in any letter case and the compact forms are
// read, as RFC 3261 asks of every receiver.
HeaderKind KindOf(const std::string& lowerName)
{
    static const struct {
        const char* name;
        const char* compact;
        HeaderKind kind;
    } names[] = {
        {"via", "v", HeaderKind::Via},
        {"record-route", nullptr, HeaderKind::RecordRoute},
        {"from", "f", HeaderKind::From},
        {"to", "t", HeaderKind::To},
        {"call-id", "i", HeaderKind::CallID},
        {"cseq", nullptr, HeaderKind::CSeq},
        {"contact", "m", HeaderKind::Contact},
        {"remote-party-id", nullptr, HeaderKind::RemotePartyId},
        {"proxy-authorization", nullptr, HeaderKind::ProxyAuthorization},
        {"content-type", "c", HeaderKind::ContentType},
    };
    for (const auto& entry : names) {
        if (lowerName == entry.name || (entry.compact != nullptr && lowerName == entry.compact))
            return entry.kind;
    }
    return HeaderKind::None;
}

// One route entry without its enclosing angle brackets.
std::string WithoutBrackets(std::string entry)
{
    if (entry.starts_with('<'))
        entry.erase(0, 1);
    if (entry.ends_with('>'))
        entry.pop_back();
    return entry;
}

} // namespace

void CallSession::DecodeSipMessageFromCaller(const std::string& remoteIP, int remotePort)
{
    DecodeSipMessage(true, "CallSession::DecodeSipMessageFromCaller");
    if (RecvStartLine.Kind == SIP_START_NONE)
        return;
    try {
        HandleCallerMessage(remoteIP, remotePort);
    } catch (const std::exception& error) {
        ReportError("CallSession::DecodeSipMessageFromCaller", __LINE__, error.what());
    }
}

void CallSession::DecodeSipMessageFromCalled(int leg)
{
    DecodeSipMessage(false, "CallSession::DecodeSipMessageFromCalled");
    if (RecvStartLine.Kind == SIP_START_NONE)
        return;
    try {
        HandleCalledMessage(leg);
    } catch (const std::exception& error) {
        ReportError("CallSession::DecodeSipMessageFromCalled", __LINE__, error.what());
    }
}

// Fills the working fields from SipLines. A line that cannot be read is
// reported; its field keeps what the failed parse left and decoding goes on.
void CallSession::DecodeSipMessage(bool fromCaller, const char* method)
{
    ResetWorkingFields(fromCaller);
    if (SipLines.empty())
        return;
    try {
        DecodeSipH_StartLine(SipLines.front(), RecvStartLine);
    } catch (const std::exception& error) {
        ReportError(method, __LINE__, error.what());
    }
    if (RecvStartLine.Kind == SIP_START_NONE)
        return;
    for (size_t index = 1; index < SipLines.size(); ++index) {
        const std::string& line = SipLines[index];
        if (line.empty()) {
            // Everything after the first empty line is the body, whatever Content-Length says.
            RecvBody.assign(SipLines.begin() + static_cast<std::ptrdiff_t>(index) + 1, SipLines.end());
            return;
        }
        try {
            DecodeHeaderLine(line, fromCaller);
        } catch (const std::exception& error) {
            ReportError(method, __LINE__, error.what());
        }
    }
}

void CallSession::ResetWorkingFields(bool fromCaller)
{
    ClearSipStartURL(RecvStartLine);
    RecvViaText.clear();
    RecvRouteList.clear();
    RecvFrom.Clear();
    RecvTo.Clear();
    RecvCallID.clear();
    ClearSipCSeq(RecvCSeq);
    ClearSipContactURL(RecvContact);
    RecvContentType.clear();
    RecvBody.clear();
    if (fromCaller) {
        RecvRemotePartyId.Clear();
        RecvProxyAuthorization.Clear();
    }
}

void CallSession::DecodeHeaderLine(const std::string& line, bool fromCaller)
{
    const TextSplit header = SplitFirst(line, ':');
    if (!header.found)
        return;
    const std::string& value = header.after;
    switch (KindOf(LowerCase(TrimText(header.before)))) {
    case HeaderKind::Via: {
        // Collected in reverse: the topmost Via of the message ends up last.
        const std::string trimmed = TrimText(value);
        const std::string sentBy = trimmed.size() > kSentProtocolLength ? trimmed.substr(kSentProtocolLength) : "";
        RecvViaText = TrimText(sentBy) + "\r\n" + RecvViaText;
        break;
    }
    case HeaderKind::RecordRoute:
        AddRouteEntries(TrimText(value), fromCaller);
        break;
    case HeaderKind::From:
        RecvFrom.Parse(line);
        break;
    case HeaderKind::To:
        RecvTo.Parse(line);
        break;
    case HeaderKind::CallID:
        RecvCallID = TrimText(value);
        break;
    case HeaderKind::CSeq:
        DecodeSipH_CSeq("CSeq:" + value, RecvCSeq);
        break;
    case HeaderKind::Contact:
        DecodeSipH_Contact("Contact:" + value, RecvContact);
        break;
    case HeaderKind::RemotePartyId:
        if (fromCaller && line.find("party=calling") != std::string::npos)
            RecvRemotePartyId.Parse(line);
        break;
    case HeaderKind::ProxyAuthorization:
        if (fromCaller)
            RecvProxyAuthorization.Parse(line);
        break;
    case HeaderKind::ContentType:
        RecvContentType = TrimText(value);
        break;
    case HeaderKind::None:
        break;
    }
}

// The caller decoder reads one entry per comma-separated URI, the station
// decoder the whole value as one entry. An INVITE keeps the message's order;
// every other message gets the entries in reverse, as a client's route set.
void CallSession::AddRouteEntries(const std::string& value, bool fromCaller)
{
    std::vector<std::string> entries;
    if (fromCaller) {
        size_t start = 0;
        while (true) {
            const size_t comma = value.find(',', start);
            entries.push_back(WithoutBrackets(TrimText(value.substr(start, comma - start))));
            if (comma == std::string::npos)
                break;
            start = comma + 1;
        }
    } else {
        entries.push_back(WithoutBrackets(value));
    }
    const bool isInvite = RecvStartLine.Kind == SIP_START_REQUEST && RecvStartLine.Method == SIP_METHOD_INVITE;
    for (std::string& entry : entries) {
        if (isInvite)
            RecvRouteList.push_back(std::move(entry));
        else
            RecvRouteList.insert(RecvRouteList.begin(), std::move(entry));
    }
}

} // namespace zelmora
