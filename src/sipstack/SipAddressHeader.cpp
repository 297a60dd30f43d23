/*
 * Parses one From or To header line into display name, URI, tag and the remaining header
 * parameters, and keeps the line as received for GetValue. Parse drops the line end and header
 * name, then picks one of four shapes from the text before the first ':': a quoted name, an
 * unquoted name before a bare URI, a name before '<', or a bare URI. It then hands the address to
 * ParseBracketedAddress or ParseBareAddress, which both end in ReadHeaderParameters. The Names a
 * subclass passes in supply the header names and the failure texts.
 */
#include "sipstack/SipAddressHeader.h"

#include "runtime/TextHelpers.h"
#include "sipstack/SipLineText.h"
#include "sipstack/SipParseError.h"
#include "sipstack/SipText.h"

namespace zelmora {

void SipAddressHeader::Parse(const std::string& line)
{
    // Stored before anything can throw, so the raw line survives a failed parse.
    SetRawText(line);
    // For example "f: sip:1001@gw1\r\n" becomes "sip:1001@gw1" and sets Compact to 1.
    const std::string s = TrimText(ReadHeaderName(DropLineEnd(line)));
    // Without a ':' the value cannot hold a URI scheme.
    if (s.find(':') == std::string::npos)
        throw SipParseError(Names.valueMessage);

    // Only the text up to the first ':' decides the shape; for "Alice <sip:1001@gw1>" it is "Alice
    // <sip".
    const std::string head = TrimText(SplitFirst(s, ':').before);
    if (!head.empty() && head.front() == '"') {
        const std::string rest = ReadQuotedDisplayName(s);
        if (!rest.empty() && rest.front() == '<')
            ParseBracketedAddress(rest);
        else
            ParseBareAddress(rest);
    } else if (head.find(' ') != std::string::npos && head.find('<') == std::string::npos) {
        // For "Alice sip:1001@gw1" the head is "Alice sip", so DisplayName is "Alice" and the
        // address is "sip:1001@gw1"; only the first word becomes the name.
        DisplayName = SplitFirst(head, ' ').before;
        Quoted = 0;
        const std::string rest = TrimText(SplitFirst(s, ' ').after);
        if (!rest.empty() && rest.front() == '<')
            ParseBracketedAddress(rest);
        else
            ParseBareAddress(rest);
    } else if (head.find('<') != std::string::npos) {
        // For "Alice <sip:1001@gw1>" this gives "Alice " and then "Alice" once the one trailing
        // blank is dropped.
        DisplayName = SplitFirst(head, '<').before;
        if (!DisplayName.empty() && DisplayName.back() == ' ')
            DisplayName.pop_back();
        Quoted = 0;
        // The address is taken from the first '<' of the whole value, not of the head.
        ParseBracketedAddress(TrimText(s.substr(s.find('<'))));
    } else {
        DisplayName.clear();
        Quoted = 0;
        ParseBareAddress(s);
    }
}

// Strips "From:" / "f:" (or "To:" / "t:") and records which form was used; any
// other text is a value handed over without its name.
std::string SipAddressHeader::ReadHeaderName(const std::string& line)
{
    const TextSplit header = SplitFirst(line, ':');
    const std::string name = LowerCase(TrimText(header.before));
    if (header.found && name == Names.longName) {
        Compact = 0;
        return TrimText(header.after);
    }
    if (header.found && name == Names.compactName) {
        Compact = 1;
        return TrimText(header.after);
    }
    return line;
}

// Returns the trimmed text after the closing quote.
std::string SipAddressHeader::ReadQuotedDisplayName(const std::string& value)
{
    const TextSplit quoted = SplitQuotedDisplayName(value);
    if (!quoted.found)
        throw SipParseError(Names.valueMessage);
    DisplayName = quoted.before;
    Quoted = 1;
    return quoted.after;
}

void SipAddressHeader::ParseBareAddress(const std::string& address)
{
    // Only the bare form resets the tag and parameters; the bracketed form adds to what is held,
    // hence Clear before Parse.
    Tag.clear();
    Params.clear();
    const TextSplit uri = SplitFirst(address, ';');
    // Everything after the first ';' is a header parameter, so "sip:1001@gw1;tag=abc" gives URI
    // "sip:1001@gw1" and tag "abc".
    Uri.Parse(uri.found ? TrimText(uri.before) : address);
    ReadHeaderParameters(uri.after);
}

void SipAddressHeader::ParseBracketedAddress(const std::string& address)
{
    const TextSplit bracketed = SplitBracketedAddress(address);
    if (!bracketed.found)
        throw SipParseError(Names.uriMessage);
    Uri.Parse(bracketed.before);
    ReadHeaderParameters(bracketed.after);
}

// "tag" (any case) sets the tag; other name=value items are kept as written.
void SipAddressHeader::ReadHeaderParameters(const std::string& list)
{
    ForEachHeaderParameter(list, [this](const std::string& name, const std::string& value, const std::string& item) {
        if (name == "tag")
            SetTag(value);
        else
            AddParam(item);
    });
}

void SipAddressHeader::Clear()
{
    Compact = 0;
    Quoted = 0;
    DisplayName.clear();
    Tag.clear();
    RawText.clear();
    Params.clear();
    Uri.Clear();
}

std::string SipAddressHeader::GetValue() const
{
    // The prefix is matched at the very start of the lower-case copy, so a raw line with a blank
    // before the name or the colon comes back whole.
    const std::string lower = LowerCase(RawText);
    const std::string longPrefix = std::string(Names.longName) + ":";
    const std::string compactPrefix = std::string(Names.compactName) + ":";
    if (lower.compare(0, longPrefix.size(), longPrefix) == 0 ||
        lower.compare(0, compactPrefix.size(), compactPrefix) == 0)
        return SplitFirst(RawText, ':').after;
    return RawText;
}

} // namespace zelmora
