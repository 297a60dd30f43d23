/*
 * Reads one Remote-Party-ID value into display name, URI and the screen, party, id-type and
 * privacy parameters, keeping the raw line. Parse drops the header name, then picks a shape from
 * the text before the first ':': a quoted name, a name before '<', an unquoted name before a bare
 * URI, or a bare URI. A bracketed URI goes to ParseBracketedUri, whose trailing parameters
 * ReadParameters sorts into fields; a bare URI goes whole to ParseBareUri.
 */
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
    // Stored before anything can throw, so the raw line survives a failed parse.
    SetRawText(line);
    // The line is trimmed first, so a line end or leading blanks do not hide the name.
    std::string work = TrimText(line);
    const TextSplit header = SplitFirst(work, ':');
    if (header.found && LowerCase(TrimText(header.before)) == "remote-party-id")
        work = TrimText(header.after);

    if (work.find(':') == std::string::npos) {
        // "*" has no ':' but is the one such value taken, and goes to the URI parser as it stands.
        if (work != "*")
            throw SipParseError(kValueMessage);
        Display.clear();
        Quoted = false;
        ParseBareUri(work);
        return;
    }

    // Only the text up to the first ':' decides the shape; for "Bob <sip:2001@gw1>" it is "Bob
    // <sip".
    const std::string prefix = TrimText(SplitFirst(work, ':').before);
    if (!prefix.empty() && prefix.front() == '"') {
        const TextSplit quoted = SplitQuotedDisplayName(work);
        if (!quoted.found)
            throw SipParseError(kValueMessage);
        Display = quoted.before;
        Quoted = true;
        if (quoted.after.front() == '<')
            ParseBracketedUri(quoted.after);
        else
            ParseBareUri(quoted.after);
    } else if (prefix.find('<') != std::string::npos) {
        // "Bob <sip" gives "Bob " and then "Bob" once the one trailing blank is dropped.
        Display = SplitFirst(prefix, '<').before;
        if (!Display.empty() && Display.back() == ' ')
            Display.pop_back();
        Quoted = false;
        ParseBracketedUri(TrimText(work.substr(work.find('<'))));
    } else if (prefix.find(' ') != std::string::npos) {
        // For "Bob sip:2001@gw1" only the first word, "Bob", becomes the display name and the text
        // after the first blank is the URI.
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
    // The named parameters and extra items are reset here only; ParseBracketedUri adds to what is
    // held.
    Screen.clear();
    Party.clear();
    IdType.clear();
    Privacy.clear();
    Params.clear();
    // ';' parameters are left inside the text handed to the URI parser.
    Uri.Parse(uri);
}

void SipRemotePartyIdValue::ParseBracketedUri(const std::string& text)
{
    const TextSplit bracketed = SplitBracketedAddress(text);
    // '<' without a closing '>' is refused with the URI message.
    if (!bracketed.found)
        throw SipParseError(kUriMessage);
    Uri.Parse(bracketed.before);
    ReadParameters(bracketed.after);
}

void SipRemotePartyIdValue::ReadParameters(const std::string& list)
{
    // Each named parameter goes to its own field; anything else is kept as written in Params.
    ForEachHeaderParameter(list, [this](const std::string& name, const std::string& value, const std::string& item) {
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
    });
}

void SipRemotePartyIdValue::Clear()
{
    // Every field is reset, so a following Parse starts from nothing.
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
