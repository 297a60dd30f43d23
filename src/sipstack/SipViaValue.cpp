/*
 * Reads a Via header value into its protocol, sent-by host and port, known parameters, other
 * parameters and comment, and writes it back in a fixed order with BulidValue. RewriteTopVia
 * chains the two: it parses a stored value, fills received and rport from a packet's source and
 * rebuilds the line. This is how a stateless response gets its top Via.
 */
#include "sipstack/SipViaValue.h"

#include "runtime/TextHelpers.h"
#include "sipstack/SipParseError.h"
#include "sipstack/SipText.h"

namespace zelmora {
namespace {

bool IsAcceptedRport(int32_t port)
{
    // Accepts 1 through 65534. For 0, negatives and 65535 or more, the callers keep the Rport they
    // had.
    return port > 0 && port < 65535;
}

} // namespace

void SipViaValue::ParseValue(const std::string& text)
{
    SetRawText(text);
    std::string work = TrimText(text);
    if (work.compare(0, 3, "SIP") != 0)
        throw SipParseError("The protocol name is invalid.");

    // The protocol ends at the first space, so "SIP/2.0/UDP h:5060;branch=x" leaves
    // "h:5060;branch=x". Without a space Protocol stays empty and BulidValue later throws.
    const TextSplit protocol = SplitFirst(work, ' ');
    Protocol = protocol.found ? protocol.before : "";
    if (protocol.found)
        work = protocol.after;

    // Everything behind the first "(" is the comment, wherever it stands.
    const TextSplit comment = SplitFirst(work, '(');
    if (comment.found) {
        ParseComment(TrimText(comment.after));
        work = comment.before;
    }

    TextSplit piece = SplitFirst(work, ';');
    ParseSentBy(TrimText(piece.before));
    work = piece.after;
    while (!work.empty()) {
        piece = SplitFirst(work, ';');
        ParseParameter(TrimText(piece.before));
        work = piece.after;
    }
}

void SipViaValue::ParseParameter(const std::string& piece)
{
    const TextSplit parameter = SplitFirst(piece, '=');
    const std::string name = TrimText(parameter.before);
    const std::string value = TrimText(parameter.after);
    const std::string lowerName = LowerCase(name);
    if (lowerName == "ttl") {
        SetTtl(value);
    } else if (lowerName == "maddr") {
        SetMaddr(value);
    } else if (lowerName == "received") {
        SetReceived(value);
    } else if (lowerName == "branch") {
        SetBranch(value);
    } else if (lowerName == "comp") {
        SetComp(value);
    } else if (lowerName == "rport") {
        SetRportText(value);
        // The flag is set even for a bare "rport" with no value, and it is what lets BulidValue
        // write rport and received back.
        RportFlag = true;
    } else {
        // Unknown parameters keep their name as written, and a flag such as lr stays without '='.
        AddParam(value.empty() ? name : name + "=" + value);
    }
}

void SipViaValue::ParseSentBy(const std::string& text)
{
    const TextSplit sentBy = SplitFirst(text, ':');
    Host = TrimText(sentBy.before);
    // Port 0 means no port was given. A port that is not an integer makes StrToInt throw
    // SipParseError out of ParseValue.
    Port = sentBy.found ? StrToInt(TrimText(sentBy.after)) : 0;
}

void SipViaValue::ParseComment(const std::string& text)
{
    Comment = text;
    if (!Comment.empty() && Comment.front() == '(')
        Comment.erase(0, 1);
    if (!Comment.empty() && Comment.back() == ')')
        Comment.pop_back();
}

void SipViaValue::SetRportText(const std::string& text)
{
    const std::string digits = TrimText(text);
    // Empty or non-digit text is ignored and leaves Rport as it was. A run of digits beyond the
    // 32-bit range still throws from StrToInt.
    if (digits.empty() || !IsDigitString(digits))
        return;
    const int32_t port = StrToInt(digits);
    if (IsAcceptedRport(port))
        Rport = port;
}

void SipViaValue::SetRport(int32_t port)
{
    if (IsAcceptedRport(port))
        Rport = port;
}

std::string SipViaValue::GetSentBy() const
{
    if (Host.empty())
        return "";
    return Port > 0 ? Host + ":" + std::to_string(Port) : Host;
}

std::string SipViaValue::GetParam(int index) const
{
    if (index < 0 || index >= GetParamCount())
        return "";
    return Params[static_cast<size_t>(index)];
}

// Known parameters come out in a fixed order, whatever their order in the
// parsed text. received goes out only with rport: a peer that did not ask for
// symmetric response routing gets its Via back as it sent it.
std::string SipViaValue::BulidValue() const
{
    if (Protocol.empty())
        throw SipParseError("No protocol for Via header value on SipViaValue::BulidValue");
    if (GetSentBy().empty())
        throw SipParseError("No sent-by for Via header value on SipViaValue::BulidValue");

    std::string value = Protocol + " " + GetSentBy();
    if (!Ttl.empty())
        value += ";ttl=" + Ttl;
    if (!Maddr.empty())
        value += ";maddr=" + Maddr;
    if (!Received.empty() && RportFlag)
        value += ";received=" + Received;
    if (!Branch.empty())
        value += ";branch=" + Branch;
    if (!Comp.empty())
        value += ";comp=" + Comp;
    if (Rport > 0 && RportFlag)
        value += ";rport=" + std::to_string(Rport);
    for (const std::string& param : Params)
        value += ";" + param;
    if (!Comment.empty())
        value += " (" + Comment + ")";
    return value;
}

std::string SipViaValue::RewriteTopVia(const std::string& storedValue, const std::string& sourceAddress,
                                       int32_t sourcePort)
{
    // A value without the text "rport" comes back as received, under the long name "Via". The
    // search also matches rport inside another parameter.
    if (storedValue.find("rport") == std::string::npos)
        return "Via: SIP/2.0/UDP " + storedValue + "\r\n";
    SipViaValue via;
    via.ParseValue("SIP/2.0/UDP " + storedValue);
    if (via.GetHost() != sourceAddress)
        via.SetReceived(sourceAddress);
    if (via.GetPort() != sourcePort)
        via.SetRport(sourcePort);
    return "Via: " + via.BulidValue() + "\r\n";
}

} // namespace zelmora
