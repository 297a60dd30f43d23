/*
 * Parse keeps the raw text and strips angle brackets. SplitAddress then cuts scheme, user, host
 * and port at the first ':', '@' and ':' in turn, and each ';' piece goes to ReadParameter, which
 * routes known names to their setters and keeps the rest in Params. Parse empties only Params, so
 * fields missing from a second text keep their earlier values; calling Clear first gives a fresh
 * result.
 */
#include "sipstack/UniformResourceLocators.h"

#include "runtime/TextHelpers.h"
#include "sipstack/SipParseError.h"
#include "sipstack/SipText.h"
#include "sipstack/Sipapi.h"

namespace zelmora {

void UniformResourceLocators::Parse(const std::string& text)
{
    RawText = text;
    std::string s = TrimText(text);
    // A trailing '>' is dropped whether or not a '<' led. Parse itself never resets Bracketed to
    // 0.
    if (!s.empty() && s.front() == '<') {
        Bracketed = 1;
        s.erase(0, 1);
    }
    if (!s.empty() && s.back() == '>')
        s.pop_back();

    const TextSplit params = SplitFirst(s, ';');
    // "<sip:2004@gw:5060>" gives Scheme sip, User 2004, Host gw and Port 5060.
    SplitAddress(params.found ? TrimText(params.before) : RemoveBlanks(s));

    Params.clear();
    std::string list = TrimText(params.after);
    // An empty piece, as between ";;", reaches ReadParameter as "" and is kept as an empty Params
    // entry.
    while (!list.empty()) {
        const TextSplit item = SplitFirst(list, ';');
        list = item.after;
        ReadParameter(TrimText(item.before));
    }
}

// scheme ":" user "@" host ":" port; a password after the user stays in User.
void UniformResourceLocators::SplitAddress(std::string address)
{
    const TextSplit scheme = SplitFirst(address, ':');
    if (scheme.found) {
        Scheme = RemoveBlanks(TrimText(scheme.before));
        address = TrimText(scheme.after);
    }
    const TextSplit user = SplitFirst(address, '@');
    if (user.found) {
        User = RemoveBlanks(TrimText(user.before));
        address = TrimText(user.after);
    }
    const TextSplit hostPort = SplitFirst(address, ':');
    Host = RemoveBlanks(hostPort.found ? TrimText(hostPort.before) : address);
    if (!hostPort.found)
        return;
    const std::string port = RemoveBlanks(TrimText(hostPort.after));
    // A port with any non-digit leaves Port as it was.
    if (IsDigitString(port))
        Port = StrToInt(port);
}

void UniformResourceLocators::ReadParameter(const std::string& item)
{
    const TextSplit pair = SplitFirst(item, '=');
    // A piece without '=', such as "lr" or a bare "rport", is kept whole in Params and leaves
    // Rport unchanged.
    if (!pair.found) {
        AddParam(item);
        return;
    }
    // Only the name is lowercased, so "Transport=UDP" stores UDP. An unknown piece such as
    // "x-Foo=1" is kept in Params exactly as written.
    const std::string name = LowerCase(TrimText(pair.before));
    const std::string value = TrimText(pair.after);
    if (name == "transport")
        SetTransport(value);
    else if (name == "user")
        SetUserParam(value);
    else if (name == "method")
        SetMethod(value);
    else if (name == "ttl")
        SetTtl(value);
    else if (name == "maddr")
        SetMaddr(value);
    else if (name == "tag")
        SetTag(value);
    else if (name == "branch")
        SetBranch(value);
    else if (name == "received")
        SetReceived(value);
    else if (name == "comp")
        SetComp(value);
    else if (name == "rport")
        SetRport(value);
    else
        AddParam(item);
}

void UniformResourceLocators::SetRport(const std::string& value)
{
    const std::string digits = TrimText(value);
    if (!IsDigitString(digits))
        throw SipParseError("rport value is not a digit for URL.");
    Rport = StrToInt(digits);
}

void UniformResourceLocators::Clear()
{
    Scheme.clear();
    User.clear();
    Host.clear();
    Port = 0;
    Bracketed = 0;
    ClearParams();
}

void UniformResourceLocators::ClearParams()
{
    Transport.clear();
    UserParam.clear();
    Method.clear();
    Ttl.clear();
    Maddr.clear();
    Tag.clear();
    Branch.clear();
    Received.clear();
    Comp.clear();
    Rport = 0;
    Params.clear();
}

} // namespace zelmora
