#include "console/pages/SeatRanges.h"

#include <gtest/gtest.h>

namespace zelmora {
namespace {

TEST(SeatRanges, OneEntryPerFifteenSeats)
{
    using Texts = std::vector<std::string>;
    EXPECT_EQ(SeatRangeTexts(5), Texts{"No.1 (1~5)"});
    EXPECT_EQ(SeatRangeTexts(15), Texts{"No.1 (1~15)"});
    EXPECT_EQ(SeatRangeTexts(16), (Texts{"No.1 (1~15)", "No.2 (16~16)"}));
    EXPECT_EQ(SeatRangeTexts(31), (Texts{"No.1 (1~15)", "No.2 (16~30)", "No.3 (31~31)"}));
    EXPECT_TRUE(SeatRangeTexts(0).empty());
}

} // namespace
} // namespace zelmora
