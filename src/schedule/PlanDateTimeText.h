#pragma once

#include <cstddef>
#include <string>

namespace zelmora {

// The stored forms of schedule dates and times, which the poller compares as
// text: "yyyy/mm/dd" and "hh:nn:ss" (24-hour), with every digit present. Only
// these forms order and match like the moments they stand for, so a page
// refuses anything else rather than store a row that never runs.
bool IsPlanDate(const std::string& text);
bool IsPlanTime(const std::string& text);

// Whether a date or time that is being typed into its masked field, with
// `blank` where no digit stands yet, can still become one of those forms:
// "2_:__:__" can, "25:__:__" and "12:6_:__" cannot, so a field that asks this
// at every key refuses the key that would make it wrong.
bool CanBecomePlanDate(const std::string& text, char blank);
bool CanBecomePlanTime(const std::string& text, char blank);

// A field typed over from its start holds the operator's digits before
// `typedEnd` and the old ones, which the next keys replace, from there on:
// this is the text with those old digits as `blank`, the part to judge with
// the two above. Judging the whole text instead would refuse the 2 of
// "22:59:00" typed over "04:02:20", since the field holds "24:02:20" on the way.
std::string TypedSoFar(const std::string& text, size_t typedEnd, char blank);

} // namespace zelmora
