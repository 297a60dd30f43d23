/*
 * Stateless string and file helpers. The trimming, URI and tag helpers build on one another:
 * GetHostFromUri calls GetUriInBrackets, which calls TrimText, which calls TrimRight and then
 * TrimLeft. The last-resort trace uses the same line shape as FunctionLineText.
 */
#include "runtime/TextHelpers.h"

#include "platform/DebugTrace.h"

#include <sys/stat.h>

#include <climits>
#include <cstdio>

namespace zelmora {
namespace {

bool IsTrimmed(char c)
{
    // The cast to unsigned keeps bytes of 128 and above (UTF-8 lead and continuation bytes) from
    // turning negative, so 0xC3 counts as 195 and is never trimmed.
    return static_cast<unsigned char>(c) <= 32;
}

} // namespace

int GetFileLength(const std::string& fileName)
{
    struct stat info {};
    // The empty name is refused before stat is called; S_ISREG turns away folders, devices and
    // other non-regular entries.
    if (fileName.empty() || stat(fileName.c_str(), &info) != 0 || !S_ISREG(info.st_mode))
        return -1;
    // A size above INT_MAX gives -1 rather than a value cut down to fit the int.
    if (info.st_size > INT_MAX)
        return -1;
    return static_cast<int>(info.st_size);
}

bool IsDigitString(const std::string& text)
{
    for (unsigned char c : text)
        if (c < '0' || c > '9')
            return false;
    return true;
}

std::string RemoveAngleBrackets(const std::string& text)
{
    std::string out;
    out.reserve(text.size());
    for (char c : text)
        if (c != '<' && c != '>')
            out += c;
    return out;
}

std::string RemoveString(const std::string& text, const std::string& pattern)
{
    if (text.empty() || pattern.empty())
        return text;
    std::string out = text;
    // Each search starts again from the left after an erase, so a join is caught: "aabb" without
    // "ab" gives "ab", then "".
    for (size_t at = out.find(pattern); at != std::string::npos; at = out.find(pattern))
        out.erase(at, pattern.size());
    return out;
}

std::string ReplaceString(const std::string& text, const std::string& pattern, const std::string& replacement)
{
    if (pattern.empty() || replacement.empty())
        return text;
    std::string out = text;
    if (replacement.find(pattern) != std::string::npos) {
        // The next search starts after the text just inserted, so that text is never matched
        // again: "aa" with "a" replaced by "aa" gives "aaa", then "aaaa", then the search finds
        // nothing.
        for (size_t at = out.find(pattern); at != std::string::npos; at = out.find(pattern, at + replacement.size()))
            out.replace(at, pattern.size(), replacement);
        return out;
    }
    // Each search starts again from the left, so a match formed across a replacement is replaced
    // too: "abb" with "ab" replaced by "a" gives "ab", then "a".
    for (size_t at = out.find(pattern); at != std::string::npos; at = out.find(pattern))
        out.replace(at, pattern.size(), replacement);
    return out;
}

std::string BinToHex(const uint8_t* bytes, int count)
{
    static constexpr char kDigits[] = "0123456789abcdef";
    std::string out;
    for (int i = 0; i < count; ++i) {
        // Shifting the uint8_t right by four leaves 0..15, a valid index into the sixteen digits;
        // a count of 0 or less gives "".
        out += kDigits[bytes[i] >> 4];
        out += kDigits[bytes[i] & 0x0F];
    }
    return out;
}

std::string CvtHex(const uint8_t (&digest)[16])
{
    return BinToHex(digest, 16);
}

std::string TrimText(const std::string& text)
{
    return TrimLeft(TrimRight(text));
}

std::string TrimLeft(const std::string& text)
{
    size_t start = 0;
    while (start < text.size() && IsTrimmed(text[start]))
        ++start;
    // A text made only of bytes of code 32 or less comes back as "".
    return text.substr(start);
}

std::string TrimRight(const std::string& text)
{
    size_t end = text.size();
    while (end > 0 && IsTrimmed(text[end - 1]))
        --end;
    return text.substr(0, end);
}

std::string GetUriInBrackets(const std::string& text)
{
    const std::string trimmed = TrimText(text);
    if (trimmed.empty() || trimmed[0] != '<')
        return trimmed;
    const size_t close = trimmed.find('>');
    // The length is close - 1 because the '<' at 0 is skipped: "<sip:a@b>;tag=x" has '>' at 8 and
    // gives the 7 bytes "sip:a@b".
    return close == std::string::npos ? std::string() : trimmed.substr(1, close - 1);
}

std::string GetTagValue(const std::string& text)
{
    const size_t at = text.find("tag=");
    if (at == std::string::npos)
        return {};
    // The value starts 4 bytes past the match, skipping "tag="; with no ';' after it, the whole
    // rest is kept.
    const std::string value = text.substr(at + 4);
    return value.substr(0, value.find(';'));
}

std::string GetHostFromUri(const std::string& text)
{
    std::string uri = GetUriInBrackets(text);
    // rfind from position 0 is a prefix test; it is case-sensitive, so "SIP:" is left in place.
    if (uri.rfind("sip:", 0) == 0)
        uri.erase(0, 4);
    else if (uri.rfind("sips:", 0) == 0)
        uri.erase(0, 5);
    // Everything up to and including the first '@' (the user part) is cut off.
    if (const size_t at = uri.find('@'); at != std::string::npos)
        uri.erase(0, at + 1);
    // The host ends at the first ':' (port) or ';' (parameters); with neither, the whole rest is
    // the host.
    return uri.substr(0, uri.find_first_of(":;"));
}

std::string RightString(const std::string& text, int n)
{
    // An n larger than the text gives "", not the whole text.
    if (n <= 0 || text.size() < static_cast<size_t>(n))
        return {};
    return text.substr(text.size() - static_cast<size_t>(n));
}

std::string LeftString(const std::string& text, int n)
{
    if (n <= 0 || text.size() < static_cast<size_t>(n))
        return {};
    return text.substr(0, static_cast<size_t>(n));
}

std::string PadEventField(const std::string& text)
{
    constexpr size_t kWidth = 15;
    return text.size() >= kWidth ? text : text + std::string(kWidth - text.size(), ' ');
}

std::string SeatText(int seat)
{
    char text[24];
    // %04d pads to four digits but never cuts: 12345 gives "Seat:12345", and -3 gives "Seat:-003".
    std::snprintf(text, sizeof text, "Seat:%04d", seat);
    return text;
}

std::string FunctionLineText(const std::string& time, const std::string& functionName, int lineNumber,
                             const std::string& message)
{
    return time + " fn:" + functionName + " LN:" + std::to_string(lineNumber) + " " + message;
}

void OutputDebugTrace(const std::string& time, const std::string& functionName, int lineNumber,
                      const std::string& message)
{
    WriteDebugOutput(FunctionLineText(time, functionName, lineNumber, message));
}

} // namespace zelmora
