/*
 * Splits a text into lines and reads one header line's name and value; the header classes and
 * ScanHeaderLines rely on these.
 */
#include "sipstack/SipLineText.h"

#include "runtime/TextHelpers.h"
#include "sipstack/SipText.h"

namespace zelmora {

std::vector<std::string> SplitLines(const std::string& text)
{
    std::vector<std::string> lines;
    size_t start = 0;
    // An empty text yields no lines, and a break at the very end yields no trailing empty line,
    // since the loop stops once start reaches the size.
    while (start < text.size()) {
        const size_t end = text.find_first_of("\r\n", start);
        if (end == std::string::npos) {
            lines.push_back(text.substr(start));
            break;
        }
        lines.push_back(text.substr(start, end - start));
        // CR LF counts as one break, so "a\r\n\r\nb" gives "a", "" and "b"; a lone CR or LF is one
        // break each.
        start = end + ((text[end] == '\r' && end + 1 < text.size() && text[end + 1] == '\n') ? 2 : 1);
    }
    return lines;
}

std::string DropLineEnd(const std::string& line)
{
    // Only one line end is removed, so "a\r\n\r\n" keeps its second CR LF.
    if (line.ends_with("\r\n"))
        return line.substr(0, line.size() - 2);
    if (line.ends_with('\n') || line.ends_with('\r'))
        return line.substr(0, line.size() - 1);
    return line;
}

std::optional<std::string> ValueAfterHeaderName(const std::string& text, const std::string& lowerName)
{
    const TextSplit header = SplitFirst(text, ':');
    // The name is trimmed and lower-cased before the compare, so " Content-Type :" matches
    // "content-type".
    if (header.found && LowerCase(TrimText(header.before)) == lowerName)
        return header.after;
    return std::nullopt;
}

} // namespace zelmora
