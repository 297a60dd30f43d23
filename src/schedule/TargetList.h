#pragma once

#include <string>
#include <vector>

namespace zelmora {

// A schedule's targets are comma lists without blanks: the IDs in TargetID
// and, on the pages, the names in the same order. A list is cut the way a
// string list takes a text: an empty text has no element, a trailing comma
// adds none, and elements keep their blanks.
std::vector<std::string> SplitTargetList(const std::string& list);
std::string JoinTargetList(const std::vector<std::string>& elements);

} // namespace zelmora
