/*
 * Reads single SIP lines into the plain records of Sipapi.h and writes a URI or a whole Contact
 * line back out. Each header decoder checks its header name, drops a final CR LF and cuts the rest
 * at the first delimiter with the SplitFirst helpers. URI, Contact and challenge parameters all
 * pass through ReadParameterList, which fills the named fields it is given and appends everything
 * else to the record's Other text. The start line and the Contact line hand their address on to
 * DecodeSipURL.
 */
#include "sipstack/Sipapi.h"

#include "platform/DebugTrace.h"
#include "runtime/TextHelpers.h"
#include "sipstack/SipText.h"

#include <array>
#include <initializer_list>

namespace zelmora {

namespace {

// Indexed by SipMethod code, so kMethodTexts[5] is "ACK"; slot 0 holds the place of
// SIP_METHOD_NONE and the lookup starts at 1. A new method needs its text at the index of its enum
// value.
constexpr std::array<const char*, 15> kMethodTexts = {
    "",       "INVITE",    "INFO",   "MESSAGE", "NOTIFY",   "ACK",       "OPTIONS", "PRACK",
    "PUBLISH", "BYE",      "CANCEL", "REFER",   "REGISTER", "SUBSCRIBE", "UPDATE",
};

// Both texts are 8 characters long, and the start-line functions cut them off with a literal 8, so
// changing either text means changing those offsets.
constexpr char kVersionSuffix[] = " SIP/2.0";
constexpr char kVersionPrefix[] = "SIP/2.0 ";
constexpr char kVersion[] = "SIP/2.0";

// URI and Contact parameters are split at every ';'. Challenge parameters are
// split at ',' outside double quotes, and their quoted values lose the quotes.
enum class ParameterList { Semicolons, Challenge };

struct NamedField {
    const char* name;
    std::string* field;
};

// No ';' goes before the first entry, so appending "lr" and then "x=1" to an empty Other gives
// "lr;x=1".
void AppendOther(std::string& other, const std::string& entry)
{
    if (!other.empty())
        other += ';';
    other += entry;
}

// An empty value never counts as stored, so "transport=" falls through to Other as "transport". A
// challenge value loses its enclosing quotes: realm="home" stores home.
bool StoreNamedField(const std::string& name, const std::string& value, std::initializer_list<NamedField> fields,
                     ParameterList kind)
{
    if (value.empty())
        return false;
    for (const NamedField& known : fields) {
        if (name == known.name) {
            *known.field = kind == ParameterList::Challenge ? WithoutEnclosingQuotes(value) : value;
            return true;
        }
    }
    return false;
}

// Example with Semicolons and an empty Other: ";transport=udp;lr;x=1" loses its leading ';', puts
// udp in Transport and leaves Other as "lr;x=1".
void ReadParameterList(std::string list, ParameterList kind, std::initializer_list<NamedField> fields,
                       std::string& other)
{
    if (kind == ParameterList::Semicolons && !list.empty() && list.front() == ';')
        list = TrimText(list.substr(1));
    while (!list.empty()) {
        const TextSplit next = kind == ParameterList::Challenge ? SplitFirstOutsideQuotes(list, ',') : SplitFirst(list, ';');
        const std::string item = TrimText(next.before);
        list = TrimText(next.after);

        const TextSplit pair = SplitFirst(item, '=');
        const std::string name = TrimText(pair.before);
        const std::string value = TrimText(pair.after);
        // Pieces without a name, such as the empty one in ";;" or "=x", are dropped instead of
        // being appended.
        if (StoreNamedField(name, value, fields, kind) || name.empty())
            continue;
        AppendOther(other, value.empty() ? name : name + "=" + value);
    }
}

// "host:port" split at the port's colon: an IPv6 reference keeps its
// brackets, and the colons between them are the address's own.
TextSplit SplitHostPort(const std::string& text)
{
    const size_t close = text.starts_with('[') ? text.find(']') : std::string::npos;
    if (close == std::string::npos)
        return SplitFirst(text, ':');
    // Only the text after ']' is searched for the port colon. For "[2001:db8::1]:5062" that text
    // is ":5062", which yields the port 5062, and the bracketed address is then put back in front
    // as the host.
    TextSplit split = SplitFirst(text.substr(close + 1), ':');
    split.before = text.substr(0, close + 1) + split.before;
    return split;
}

void DecodeChallenge(const std::string& line, const std::string& headerName, Sip_Proxy_Authenticate& challenge)
{
    // The header name must match exactly, case included. The scheme word is compared in upper
    // case, so "digest " and "DIGEST " both read.
    if (!line.starts_with(headerName))
        return;
    const std::string rest = DropFinalCrLf(TrimLeft(line.substr(headerName.size())));
    // A Basic challenge sets only Scheme, and its parameters are not read. Any scheme other than
    // Basic or Digest leaves the record untouched.
    if (UpperCase(LeftString(rest, 6)) == "BASIC ") {
        challenge.Scheme = "Basic";
        return;
    }
    if (UpperCase(LeftString(rest, 7)) != "DIGEST ")
        return;
    challenge.Scheme = "Digest";
    ReadParameterList(TrimText(rest.substr(7)), ParameterList::Challenge,
                      {{"realm", &challenge.Realm},
                       {"domain", &challenge.Domain},
                       {"nonce", &challenge.Nonce},
                       {"opaque", &challenge.Opaque},
                       {"stale", &challenge.Stale},
                       {"algorithm", &challenge.Algorithm},
                       {"qop", &challenge.Qop}},
                      challenge.Other);
}

} // namespace

SipMethod SipMethodFromText(const std::string& name)
{
    for (size_t code = 1; code < kMethodTexts.size(); ++code)
        if (name == kMethodTexts[code])
            return static_cast<SipMethod>(code);
    return SIP_METHOD_NONE;
}

void DecodeSipURL(const std::string& text, Sip_URL& url)
{
    if (!text.starts_with("sip:"))
        return;
    std::string rest = DropFinalCrLf(TrimLeft(text.substr(4)));

    // Everything before the first '@' becomes User, untrimmed. Without an '@', User keeps its old
    // value.
    const TextSplit user = SplitFirst(rest, '@');
    if (user.found) {
        url.User = user.before;
        rest = user.after;
    }
    const TextSplit params = SplitFirst(rest, ';');
    const TextSplit hostPort = SplitHostPort(TrimText(params.before));
    url.Host = hostPort.before;
    // PortWritten records that a port colon was present, even in "gw:0".
    if (hostPort.found) {
        url.Port = StrToInt(hostPort.after);
        url.PortWritten = true;
    }

    const std::string list = TrimText(params.after);
    if (!list.empty())
        ReadParameterList(list, ParameterList::Semicolons,
                          {{"transport", &url.Transport},
                           {"user", &url.UserParam},
                           {"method", &url.Method},
                           {"ttl", &url.Ttl},
                           {"maddr", &url.Maddr}},
                          url.Other);
}

std::string EncodeSipURL(const Sip_URL& url)
{
    std::string text = "sip:";
    if (!url.User.empty())
        text += url.User + "@";
    text += url.Host;
    // Port 0 is never written, even after decoding "gw:0" set PortWritten.
    if (url.Port != 0)
        text += ":" + std::to_string(url.Port);
    // The known parameters go out in this fixed order, each only when it is non-empty, and Other
    // follows. User 2004, host gw, port 5060, Transport udp and Other "lr" give
    // "sip:2004@gw:5060;transport=udp;lr".
    const std::initializer_list<std::pair<const char*, const std::string*>> params = {
        {";transport=", &url.Transport}, {";user=", &url.UserParam}, {";method=", &url.Method},
        {";ttl=", &url.Ttl},             {";maddr=", &url.Maddr},
    };
    for (const auto& [prefix, value] : params)
        if (!value->empty())
            text += prefix + *value;
    if (!url.Other.empty())
        text += ";" + url.Other;
    return text;
}

void DecodeSipH_StartLine(const std::string& line, Sip_Start_URL& startLine)
{
    const std::string text = DropFinalCrLf(line);
    // "INVITE sip:2004@gw SIP/2.0" loses its last 8 characters and splits at the first blank into
    // "INVITE" and the Request-URI.
    if (text.ends_with(kVersionSuffix)) {
        const TextSplit request = SplitFirst(text.substr(0, text.size() - 8), ' ');
        if (!request.found)
            return;
        // Kind and Version are set before the method is checked. An unknown method still marks the
        // line as a request, but Method and RequestURI are left as they were.
        startLine.Version = kVersion;
        startLine.Kind = SIP_START_REQUEST;
        const SipMethod method = SipMethodFromText(request.before);
        if (method == SIP_METHOD_NONE)
            return;
        startLine.Method = method;
        DecodeSipURL(request.after, startLine.RequestURI);
        return;
    }
    // A response needs a blank after the code. "SIP/2.0 200 OK" gives 200, while "SIP/2.0 200"
    // sets only Version.
    if (text.starts_with(kVersionPrefix)) {
        startLine.Version = kVersion;
        const TextSplit status = SplitFirst(text.substr(8), ' ');
        if (!status.found)
            return;
        startLine.StatusCode = StrToInt(TrimText(status.before));
        startLine.Kind = SIP_START_RESPONSE;
    }
}

void DecodeSipH_Contact(const std::string& line, Sip_Contact_URL& contact)
{
    std::string rest;
    if (line.starts_with("Contact:"))
        rest = line.substr(8);
    else if (line.starts_with("m:"))
        rest = line.substr(2);
    else
        return;
    rest = DropFinalCrLf(TrimLeft(rest));

    std::string address;
    std::string params;
    const size_t open = rest.find('<');
    // With angle brackets, the display name is the right-trimmed text before '<'. The address runs
    // to the next '>', and the contact parameters follow the first '>'.
    if (open != std::string::npos && rest.find('>') != std::string::npos) {
        contact.DisplayName = TrimRight(rest.substr(0, open));
        params = TrimText(SplitFirst(rest, '>').after);
        address = TrimText(SplitFirst(rest.substr(open + 1), '>').before);
    } else {
        // Without brackets, the whole rest, parameters included, is handed to DecodeSipURL. When
        // no "sip:" appears at all, DisplayName is cleared.
        const size_t scheme = rest.find("sip:");
        contact.DisplayName = scheme == std::string::npos ? "" : TrimRight(rest.substr(0, scheme));
        address = rest;
    }
    DecodeSipURL(address, contact.URL);
    if (!params.empty())
        ReadParameterList(params, ParameterList::Semicolons,
                          {{"q", &contact.Q}, {"action", &contact.Action}, {"expires", &contact.Expires}},
                          contact.Other);
}

std::string EncodeSipH_Contact(const Sip_Contact_URL& contact)
{
    // Always writes the long header name and angle brackets, so a decoded compact "m:" line comes
    // back as "Contact:".
    std::string line = "Contact: ";
    line += contact.DisplayName.empty() ? "<" : contact.DisplayName + " <";
    line += EncodeSipURL(contact.URL) + ">";
    if (!contact.Q.empty())
        line += ";q=" + contact.Q;
    if (!contact.Action.empty())
        line += ";action=" + contact.Action;
    if (!contact.Expires.empty())
        line += ";expires=" + contact.Expires;
    if (!contact.Other.empty())
        line += ";" + contact.Other;
    return line + "\r\n";
}

void DecodeSipH_CSeq(const std::string& line, Sip_CSeq& cseq)
{
    if (!line.starts_with("CSeq:"))
        return;
    const std::string rest = DropFinalCrLf(TrimLeft(line.substr(5)));
    const TextSplit parts = SplitFirst(rest, ' ');
    if (!parts.found) {
        WriteDebugOutput("DecodeSipH_CSeq a Bad format");
        return;
    }
    cseq.Number = StrToInt(TrimText(parts.before));
    // "CSeq: 101 INVITE" gives 101 and SIP_METHOD_INVITE. An unknown method name still overwrites
    // Method with SIP_METHOD_NONE. A number that fails StrToInt throws before either field is
    // assigned.
    cseq.Method = SipMethodFromText(TrimText(parts.after));
}

void DecodeSipH_ProxyAuthenticate(const std::string& line, Sip_Proxy_Authenticate& challenge)
{
    DecodeChallenge(line, "Proxy-Authenticate:", challenge);
}

void DecodeSipH_WWWAuthenticate(const std::string& line, Sip_Proxy_Authenticate& challenge)
{
    DecodeChallenge(line, "WWW-Authenticate:", challenge);
}

// Each Clear function assigns a default-constructed record, which resets every field to its
// in-class default, the Other text included.
void ClearSipURL(Sip_URL& url)
{
    url = Sip_URL{};
}

void ClearSipStartURL(Sip_Start_URL& startLine)
{
    startLine = Sip_Start_URL{};
}

void ClearSipContactURL(Sip_Contact_URL& contact)
{
    contact = Sip_Contact_URL{};
}

void ClearSipCSeq(Sip_CSeq& cseq)
{
    cseq = Sip_CSeq{};
}

void ClearSipProxyAuthenticate(Sip_Proxy_Authenticate& challenge)
{
    challenge = Sip_Proxy_Authenticate{};
}

void ClearSipWWWAuthenticate(Sip_Proxy_Authenticate& challenge)
{
    challenge = Sip_Proxy_Authenticate{};
}

std::string RemoveBlanks(const std::string& text)
{
    std::string out;
    out.reserve(text.size());
    for (char c : text)
        if (c != ' ' && c != '\t')
            out += c;
    return out;
}

bool IsAllDigits(const std::string& text)
{
    return IsDigitString(text);
}

bool IsSipRequestLine(const std::string& line)
{
    // The length check demands at least one character before " SIP/2.0", so " SIP/2.0" alone is no
    // request line.
    return line.size() >= 9 && RightString(line, 8) == kVersionSuffix;
}

std::string GetSipRequestMethod(const std::string& line)
{
    // Unlike IsSipRequestLine, this drops a final CR LF first. The first word is returned without
    // checking it against the method table, so "FOO sip:x SIP/2.0" gives "FOO".
    const std::string text = DropFinalCrLf(line);
    if (!IsSipRequestLine(text))
        return "";
    const TextSplit request = SplitFirst(text.substr(0, text.size() - 8), ' ');
    return request.found ? request.before : "";
}

int32_t GetSipResponseCode(const std::string& line)
{
    // No line end is dropped, yet the code is still read because it ends at the blank before the
    // reason phrase. "SIP/2.0 180 Ringing\r\n" gives 180, while "SIP/2.0 180" without a phrase
    // gives SIP_RESPONSE_NONE.
    if (LeftString(line, 8) != kVersionPrefix)
        return SIP_RESPONSE_NONE;
    const TextSplit status = SplitFirst(line.substr(8), ' ');
    if (!status.found)
        return SIP_RESPONSE_NONE;
    return StrToInt(TrimText(status.before));
}

} // namespace zelmora
