#pragma once

#include "runtime/TextHelpers.h"

#include <functional>
#include <string>

namespace zelmora {

// The text rules that every SIP parser follows. Trimming is the system's one
// rule (TrimText, TrimLeft, TrimRight); lower-casing touches ASCII letters
// only, never the locale.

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
// The same, but a separator between double quotes does not count: digest
// parameter lists split at commas outside quotes (qop="auth,auth-int").
TextSplit SplitFirstOutsideQuotes(const std::string& text, char separator);

// The pieces of a name-addr that the value classes share. Both report
// found = false for a text they cannot split.
// "<uri>;params": before is the text up to and including the first '>',
// trimmed; after is the trimmed rest less one leading ';'.
TextSplit SplitBracketedAddress(const std::string& text);
// "\"name\" address": before is the name between the opening quote and the
// next one, after is the trimmed text behind it, which must still hold the
// address's ':'. The name itself may hold a colon.
TextSplit SplitQuotedDisplayName(const std::string& text);

// Quoted parameter values follow two rules, kept apart on purpose because the
// parsers that use them differ on a value with one quote only: a challenge
// (WWW- and Proxy-Authenticate) cut at the comma inside a quoted list must
// keep that piece's opening quote, while credentials (Authorization) drop a
// quote found at either end by itself.
// Challenges: the quotes removed only when the value both begins and ends
// with one ("\"" alone gives ""); nothing trimmed.
std::string WithoutEnclosingQuotes(const std::string& value);
// Credentials: trimmed, then one leading and one trailing quote removed
// where present.
std::string TrimmedWithoutQuotes(const std::string& value);

// Walks the header parameters "a=1; B = 2; c" and calls visit with the name in
// lower case, the trimmed value and the trimmed item for every item that holds
// '='; items without '=' are dropped.
using HeaderParameterVisitor =
    std::function<void(const std::string& name, const std::string& value, const std::string& item)>;
void ForEachHeaderParameter(std::string list, const HeaderParameterVisitor& visit);

} // namespace zelmora
