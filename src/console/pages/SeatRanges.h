#pragma once

#include <string>
#include <vector>

namespace zelmora {

// The seat monitor's range list (ComboBox2): one entry per group of 15
// consecutive seats counted from 1, "No.1 (1~15)", "No.2 (16~30)", ...; the
// last group may hold fewer seats. No entry for no seat.
std::vector<std::string> SeatRangeTexts(int sessionCount);

} // namespace zelmora
