#include "sipstack/SipRemotePartyIdValue.h"

#include "runtime/TextHelpers.h"
#include "sipstack/SipParseError.h"
#include "sipstack/SipText.h"

namespace zelmora {

namespace {

constexpr char kValueMessage[] = "Unavailable Remote-Party-ID Value.";
constexpr char kUriMessage[] = "Unavailable Remote-Party-ID uri.";

} // namespace

void SipRemotePartyIdValue::Parse(const std::string& line)
{
    SetRawText(line);
    std::string work = TrimText(line);
    const TextSplit header = SplitFirst(work, ':');
    if (header.found && LowerCase(TrimText(header.before)) == "remote-party-id")
        work = TrimText(header.after);

    if (work.find(':') == std::string::npos) {
        if (work != "*")
            throw SipParseError(kValueMessage);
        Display.clear();
        Quoted = false;
        ParseBareUri(work);
        return;
    }

    const std::string prefix = TrimText(SplitFirst(work, ':').before);
    if (!prefix.empty() && prefix.front() == '"') {
        // The closing quote is sought in the whole value, so the name may hold
        // a colon; an address must still follow it.
        const size_t close = work.find('"', 1);
        if (close == std::string::npos)
            throw SipParseError(kValueMessage);
        const std::string rest = TrimText(work.substr(close + 1));
        if (rest.find(':') == std::string::npos)
            throw SipParseError(kValueMessage);
        Display = work.substr(1, close - 1);
        Quoted = true;
        if (rest.front() == '<')
            ParseBracketedUri(rest);
        else
            ParseBareUri(rest);
    } else if (prefix.find('<') != std::string::npos) {
        Display = SplitFirst(prefix, '<').before;
        if (!Display.empty() && Display.back() == ' ')
            Display.pop_back();
        Quoted = false;
        ParseBracketedUri(TrimText(work.substr(work.find('<'))));
    } else if (prefix.find(' ') != std::string::npos) {
        Display = SplitFirst(prefix, ' ').before;
        Quoted = false;
        ParseBareUri(TrimText(SplitFirst(work, ' ').after));
    } else {
        Display.clear();
        Quoted = false;
        ParseBareUri(work);
    }
}

// Parameters written behind a URI without brackets belong to the URI.
void SipRemotePartyIdValue::ParseBareUri(const std::string& uri)
{
    Screen.clear();
    Party.clear();
    IdType.clear();
    Privacy.clear();
    Params.clear();
    Uri.Parse(uri);
}

void SipRemotePartyIdValue::ParseBracketedUri(const std::string& text)
{
    const size_t close = text.find('>');
    if (close == std::string::npos)
        throw SipParseError(kUriMessage);
    Uri.Parse(TrimText(text.substr(0, close + 1)));
    std::string rest = TrimText(text.substr(close + 1));
    if (!rest.empty() && rest.front() == ';')
        rest.erase(0, 1);
    ReadParameters(rest);
}

void SipRemotePartyIdValue::ReadParameters(std::string list)
{
    while (!list.empty()) {
        const TextSplit piece = SplitFirst(list, ';');
        list = piece.after;
        const std::string item = TrimText(piece.before);
        const TextSplit pair = SplitFirst(item, '=');
        if (!pair.found)
            continue;
        const std::string name = LowerCase(TrimText(pair.before));
        const std::string value = TrimText(pair.after);
        if (name == "screen")
            SetScreen(value);
        else if (name == "party")
            SetParty(value);
        else if (name == "id-type")
            SetIdType(value);
        else if (name == "privacy")
            SetPrivacy(value);
        else
            AddParam(item);
    }
}

void SipRemotePartyIdValue::Clear()
{
    Display.clear();
    Quoted = false;
    Uri.Clear();
    Screen.clear();
    Party.clear();
    IdType.clear();
    Privacy.clear();
    Params.clear();
    RawText.clear();
}

} // namespace zelmora
