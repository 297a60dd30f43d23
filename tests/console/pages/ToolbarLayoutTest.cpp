/*
 * Checks the toolbar layout helpers over a visibility array of ten buttons, keyed 1 to 10:
 * LeftEdges places the visible buttons 72 apart from 0, and CountVisibleToolbarButtons counts the
 * shown buttons before a key.
 */
#include "console/pages/ToolbarLayout.h"

#include <gtest/gtest.h>

namespace zelmora {
namespace {

// Keys are 1-based, so key 1 is index 0.
ToolbarLayout::Visibility AllShownBut(std::initializer_list<int> hiddenKeys)
{
    ToolbarLayout::Visibility visible;
    visible.fill(true);
    for (int key : hiddenKeys)
        visible[static_cast<size_t>(key - 1)] = false;
    return visible;
}

TEST(ToolbarLayout, HiddenButtonsTakeNoRoom)
{
    using Edges = std::array<int, 10>;
    EXPECT_EQ(ToolbarLayout::LeftEdges(AllShownBut({})), (Edges{0, 72, 144, 216, 288, 360, 432, 504, 576, 648}));
    // Button1 and Button4 hidden: 2 and 3 move to 0 and 72, 5 to 144; the hidden ones keep their place in the order.
    EXPECT_EQ(ToolbarLayout::LeftEdges(AllShownBut({1, 4})), (Edges{0, 0, 72, 144, 144, 216, 288, 360, 432, 504}));
    // With nothing shown every edge is 0.
    EXPECT_EQ(ToolbarLayout::LeftEdges(AllShownBut({1, 2, 3, 4, 5, 6, 7, 8, 9, 10})), Edges{});
}

TEST(ToolbarLayout, CountsTheVisibleButtonsBefore)
{
    const ToolbarLayout::Visibility visible = AllShownBut({1, 4});
    EXPECT_EQ(ToolbarLayout::CountVisibleToolbarButtons(visible, 1), 0);
    // Before key 5 only buttons 2 and 3 are shown, so the count is 2; before key 10 it is 7.
    EXPECT_EQ(ToolbarLayout::CountVisibleToolbarButtons(visible, 5), 2);
    EXPECT_EQ(ToolbarLayout::CountVisibleToolbarButtons(visible, 10), 7);
}

} // namespace
} // namespace zelmora
