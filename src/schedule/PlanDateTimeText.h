#pragma once

#include <string>

namespace zelmora {

// The stored forms of schedule dates and times, which the poller compares as
// text: "yyyy/mm/dd" and "hh:nn:ss" (24-hour), with every digit present. Only
// these forms order and match like the moments they stand for, so a page
// refuses anything else rather than store a row that never runs.
bool IsPlanDate(const std::string& text);
bool IsPlanTime(const std::string& text);

} // namespace zelmora
