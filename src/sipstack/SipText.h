#pragma once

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

} // namespace zelmora
