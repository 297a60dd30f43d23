/*
 * Strips a line end and finds the value after a named header, for the single-line header readers.
 */
#include "sipstack/SipHeaderLine.h"

#include "runtime/TextHelpers.h"
#include "sipstack/SipText.h"

namespace zelmora {

std::string DropLineEnd(const std::string& line)
{
    // Only one line end goes: "a\r\n\r\n" becomes "a\r\n".
    if (line.ends_with("\r\n"))
        return line.substr(0, line.size() - 2);
    if (line.ends_with('\n') || line.ends_with('\r'))
        return line.substr(0, line.size() - 1);
    return line;
}

std::optional<std::string> ValueAfterHeaderName(const std::string& text, const std::string& lowerName)
{
    const TextSplit header = SplitFirst(text, ':');
    // For "  Expires : 60" with "expires" the result is " 60", left untrimmed.
    if (header.found && LowerCase(TrimText(header.before)) == lowerName)
        return header.after;
    return std::nullopt;
}

} // namespace zelmora
