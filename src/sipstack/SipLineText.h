#pragma once

// Line handling shared by the header classes, the SDP body, the dialog state
// and the header scans of received messages.

#include <optional>
#include <string>
#include <vector>

namespace zelmora {

// The lines of a text: a line ends at CR LF, CR or LF; a break at the very
// end adds no empty line.
std::vector<std::string> SplitLines(const std::string& text);

// The line without one line end: CR LF, else LF, else CR.
std::string DropLineEnd(const std::string& line);

// When the trimmed text before the first ':' is the header name (given in
// lower case, compared in any case), the text after that ':', untrimmed;
// otherwise nothing, and the caller takes the text as a bare value.
std::optional<std::string> ValueAfterHeaderName(const std::string& text, const std::string& lowerName);

// Walks the header lines of a message split by SplitLines: from the line after
// the start line up to the first empty one, where the body begins. A line
// named by a rule's `lowerName` (any letter case, as ValueAfterHeaderName
// compares) goes to `visit(rule, line, value)` with the first such rule, the
// value being the untrimmed text after the ':'; a line no rule names is passed
// over. `Rule` is any type with a `lowerName` member.
template <typename Rule, typename Visit>
void ScanHeaderLines(const std::vector<std::string>& lines, const std::vector<Rule>& rules, Visit&& visit)
{
    for (size_t index = 1; index < lines.size(); ++index) {
        const std::string& line = lines[index];
        if (line.empty())
            return;
        for (const Rule& rule : rules) {
            if (const std::optional<std::string> value = ValueAfterHeaderName(line, rule.lowerName)) {
                visit(rule, line, *value);
                break;
            }
        }
    }
}

} // namespace zelmora
