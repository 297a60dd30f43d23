#pragma once

// Small steps shared by the header classes that read one header line.

#include <optional>
#include <string>

namespace zelmora {

// The line without one line end: CR LF, else LF, else CR.
std::string DropLineEnd(const std::string& line);

// When the trimmed text before the first ':' is the header name (given in
// lower case, compared in any case), the text after that ':', untrimmed;
// otherwise nothing, and the caller takes the text as a bare value.
std::optional<std::string> ValueAfterHeaderName(const std::string& text, const std::string& lowerName);

} // namespace zelmora
