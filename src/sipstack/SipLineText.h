#pragma once

// Line handling shared by the header classes, the SDP body and the dialog state.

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

} // namespace zelmora
