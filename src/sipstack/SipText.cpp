/*
 * Small text helpers shared by the SIP parsers: ASCII case folding, strict integer reading,
 * splitting at a first separator with or without regard to quotes, cutting name-addr pieces and
 * walking parameter lists. Every splitter returns a TextSplit by value and leaves its input
 * unchanged.
 */
#include "sipstack/SipText.h"

#include "runtime/TextHelpers.h"
#include "sipstack/SipParseError.h"

#include <climits>

namespace zelmora {

std::string LowerCase(const std::string& text)
{
    std::string out = text;
    for (char& c : out)
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
    return out;
}

std::string UpperCase(const std::string& text)
{
    std::string out = text;
    for (char& c : out)
        if (c >= 'a' && c <= 'z')
            c = static_cast<char>(c - 'a' + 'A');
    return out;
}

std::string DropFinalCrLf(const std::string& text)
{
    if (text.size() >= 2 && text.compare(text.size() - 2, 2, "\r\n") == 0)
        return text.substr(0, text.size() - 2);
    return text;
}

int StrToInt(const std::string& text)
{
    size_t at = 0;
    bool negative = false;
    if (at < text.size() && (text[at] == '+' || text[at] == '-')) {
        negative = text[at] == '-';
        ++at;
    }
    // Empty text, or a sign on its own, has no digit and is rejected here.
    if (at == text.size())
        throw SipParseError("'" + text + "' is not a valid integer value");
    // Accumulate in 64 bits and stop as soon as the 32-bit range is left, so a
    // long run of digits can never overflow.
    const long long limit = negative ? -static_cast<long long>(INT_MIN) : INT_MAX;
    long long value = 0;
    for (; at < text.size(); ++at) {
        const char c = text[at];
        if (c < '0' || c > '9')
            throw SipParseError("'" + text + "' is not a valid integer value");
        value = value * 10 + (c - '0');
        // The check runs after each digit. For "2147483648" the last digit brings the value to
        // 2147483648, which is above INT_MAX, so it throws; the value never grows past ten times
        // the limit plus nine.
        if (value > limit)
            throw SipParseError("'" + text + "' is not a valid integer value");
    }
    return static_cast<int>(negative ? -value : value);
}

TextSplit SplitFirst(const std::string& text, char separator)
{
    const size_t at = text.find(separator);
    if (at == std::string::npos)
        return {false, text, ""};
    return {true, text.substr(0, at), text.substr(at + 1)};
}

TextSplit SplitFirstOutsideQuotes(const std::string& text, char separator)
{
    bool quoted = false;
    // Each double quote flips the quoted state, so a separator counts only after an even number of
    // quotes. In a="x,y",b the comma returned is the one before b.
    for (size_t at = 0; at < text.size(); ++at) {
        if (text[at] == '"')
            quoted = !quoted;
        else if (text[at] == separator && !quoted)
            return {true, text.substr(0, at), text.substr(at + 1)};
    }
    return {false, text, ""};
}

TextSplit SplitBracketedAddress(const std::string& text)
{
    // The first '>' ends the address, and anything before the '<', such as a display name, stays
    // in before. "<sip:a@h> ; tag=1" gives "<sip:a@h>" and "tag=1".
    const size_t close = text.find('>');
    if (close == std::string::npos)
        return {false, "", ""};
    std::string rest = TrimText(text.substr(close + 1));
    if (!rest.empty() && rest.front() == ';')
        rest.erase(0, 1);
    return {true, TrimText(text.substr(0, close + 1)), rest};
}

TextSplit SplitQuotedDisplayName(const std::string& text)
{
    // The search starts at 1, treating the first character as the opening quote. "\"Bob\"
    // <sip:b@h>" gives Bob and "<sip:b@h>".
    const size_t close = text.find('"', 1);
    if (close == std::string::npos)
        return {false, "", ""};
    const std::string rest = TrimText(text.substr(close + 1));
    if (rest.find(':') == std::string::npos)
        return {false, "", ""};
    return {true, text.substr(1, close - 1), rest};
}

void ForEachHeaderParameter(std::string list, const HeaderParameterVisitor& visit)
{
    // The list is taken by value and used up piece by piece. Empty pieces and bare flags have no
    // '=' and are skipped, and " B = 2" calls visit with "b", "2" and "B = 2".
    while (!list.empty()) {
        const TextSplit piece = SplitFirst(list, ';');
        list = piece.after;
        const std::string item = TrimText(piece.before);
        const TextSplit pair = SplitFirst(item, '=');
        if (pair.found)
            visit(LowerCase(TrimText(pair.before)), TrimText(pair.after), item);
    }
}

std::string WithoutEnclosingQuotes(const std::string& value)
{
    if (value.empty() || value.front() != '"' || value.back() != '"')
        return value;
    return value.size() == 1 ? "" : value.substr(1, value.size() - 2);
}

std::string TrimmedWithoutQuotes(const std::string& value)
{
    std::string text = TrimText(value);
    if (!text.empty() && text.front() == '"')
        text.erase(0, 1);
    if (!text.empty() && text.back() == '"')
        text.pop_back();
    return text;
}

} // namespace zelmora
