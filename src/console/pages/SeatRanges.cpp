/*
 * Builds the range selector's entry texts, one for each block of up to 15 seats.
 */
#include "console/pages/SeatRanges.h"

#include <algorithm>

namespace zelmora {

namespace {
constexpr int kSeatsPerRange = 15;
}

std::vector<std::string> SeatRangeTexts(int sessionCount)
{
    std::vector<std::string> texts;
    for (int first = 1; first <= sessionCount; first += kSeatsPerRange) {
        // The last block is cut at the session count: 31 seats end with "No.3 (31~31)". A count of
        // 0 or less gives no entries.
        const int last = std::min(first + kSeatsPerRange - 1, sessionCount);
        const int number = static_cast<int>(texts.size()) + 1;
        texts.push_back("No." + std::to_string(number) + " (" + std::to_string(first) + "~" + std::to_string(last) + ")");
    }
    return texts;
}

} // namespace zelmora
