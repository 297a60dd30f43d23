#pragma once

#include <functional>
#include <string>

namespace zelmora {

// The text rules that every SIP parser follows. Trimming removes every byte of
// code 32 or less; lower-casing touches ASCII letters only, never the locale.

std::string TrimLeft(const std::string& text);
std::string TrimRight(const std::string& text);

std::string LowerCase(const std::string& text);
std::string UpperCase(const std::string& text);

// Drops one final CR LF pair; any other ending stays.
std::string DropFinalCrLf(const std::string& text);

// Strict decimal conversion: an optional sign and at least one digit, nothing
// else, within the signed 32-bit range. Anything else throws SipParseError
// "'<text>' is not a valid integer value".
int StrToInt(const std::string& text);

// Splits at the first occurrence of the separator: the text before it and the
// text after it. Without the separator, before is the whole text, after is "".
struct TextSplit {
    bool found = false;
    std::string before;
    std::string after;
};
TextSplit SplitFirst(const std::string& text, char separator);

// The pieces of a name-addr that the value classes share. Both report
// found = false for a text they cannot split.
// "<uri>;params": before is the text up to and including the first '>',
// trimmed; after is the trimmed rest less one leading ';'.
TextSplit SplitBracketedAddress(const std::string& text);
// "\"name\" address": before is the name between the opening quote and the
// next one, after is the trimmed text behind it, which must still hold the
// address's ':'. The name itself may hold a colon.
TextSplit SplitQuotedDisplayName(const std::string& text);

// Walks the header parameters "a=1; B = 2; c" and calls visit with the name in
// lower case, the trimmed value and the trimmed item for every item that holds
// '='; items without '=' are dropped.
using HeaderParameterVisitor =
    std::function<void(const std::string& name, const std::string& value, const std::string& item)>;
void ForEachHeaderParameter(std::string list, const HeaderParameterVisitor& visit);

} // namespace zelmora
