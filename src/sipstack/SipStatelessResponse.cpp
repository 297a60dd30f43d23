/*
 * Builds the text of a response to a request that no transaction holds, using the request's own
 * header lines. MakeStatelessResponse reads the headers once and passes the first Via through
 * TopViaLine and the To through ToLine. It copies From, Call-ID and CSeq and joins everything
 * under the status line. TopViaLine leaves the received and rport rewriting to
 * SipViaValue::RewriteTopVia.
 */
#include "sipstack/SipStatelessResponse.h"

#include "sipstack/SipLineText.h"
#include "sipstack/SipText.h"
#include "sipstack/SipToHeader.h"
#include "sipstack/SipViaValue.h"

namespace zelmora {
namespace {

constexpr const char* kCrLf = "\r\n";
// The sent-protocol in front of a Via value.
constexpr const char* kSentProtocol = "SIP/2.0/UDP ";

bool IsHeader(const std::string& line, const char* longName, const char* compactName)
{
    // compactName is nullptr for a header with no short form, such as CSeq, and then only the long
    // name is tried.
    return ValueAfterHeaderName(line, longName) || (compactName != nullptr && ValueAfterHeaderName(line, compactName));
}

// A top Via that cannot be read is copied as it came: the sender still finds
// its transaction by the branch.
std::string TopViaLine(const std::string& line, const std::string& sourceAddress, int sourcePort)
{
    const std::string value = TrimText(*ValueAfterHeaderName(line, IsHeader(line, "via", nullptr) ? "via" : "v"));
    const std::string protocol = kSentProtocol;
    // Only a UDP Via is rewritten. The prefix is compared upper-cased, so "sip/2.0/udp " also
    // counts, and any other transport is copied unchanged.
    if (UpperCase(value.substr(0, protocol.size())) != protocol)
        return line + kCrLf;
    try {
        return SipViaValue::RewriteTopVia(TrimText(value.substr(protocol.size())), sourceAddress, sourcePort);
    } catch (const std::exception&) {
        return line + kCrLf;
    }
}

// The To line as received, with the tag added when it has none.
std::string ToLine(const std::string& line, const std::string& toTag)
{
    SipToHeader to;
    try {
        to.Parse(line);
    } catch (const std::exception&) {
        return line + kCrLf;
    }
    return to.GetTag().empty() ? line + ";tag=" + toTag + kCrLf : line + kCrLf;
}

} // namespace

std::string MakeStatelessResponse(const std::vector<std::string>& requestLines, const std::string& statusLine,
                                  const std::string& sourceAddress, int sourcePort, const std::string& toTag,
                                  const std::string& extraLines)
{
    std::string vias;
    std::string from;
    std::string to;
    std::string callID;
    std::string cseq;
    // The loop starts at 1 to skip the start line and stops at the first empty line, which ends
    // the headers. A repeated From, To, Call-ID or CSeq keeps its last copy, while every Via is
    // kept in order.
    for (size_t index = 1; index < requestLines.size() && !requestLines[index].empty(); ++index) {
        const std::string& line = requestLines[index];
        if (IsHeader(line, "via", "v"))
            vias += vias.empty() ? TopViaLine(line, sourceAddress, sourcePort) : line + kCrLf;
        else if (IsHeader(line, "from", "f"))
            from = line + kCrLf;
        else if (IsHeader(line, "to", "t"))
            to = ToLine(line, toTag);
        else if (IsHeader(line, "call-id", "i"))
            callID = line + kCrLf;
        else if (IsHeader(line, "cseq", nullptr))
            cseq = line + kCrLf;
    }
    if (vias.empty())
        return "";
    const bool complete = !to.empty() && !cseq.empty();
    return (complete ? statusLine : std::string("SIP/2.0 400 Bad Request")) + kCrLf + vias + from + to + callID +
           cseq + (complete ? extraLines : std::string()) + "Content-Length: 0" + kCrLf + kCrLf;
}

} // namespace zelmora
