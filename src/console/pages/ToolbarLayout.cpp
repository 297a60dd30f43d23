/*
 * Places the tool bar's buttons: each left edge is kButtonStep times the number of visible buttons
 * before it, so visibility yes, no, yes gives edges 0, 72 and 72, and a hidden button shares the
 * next visible button's edge.
 */
#include "console/pages/ToolbarLayout.h"

namespace zelmora {

int ToolbarLayout::CountVisibleToolbarButtons(const Visibility& visible, int count)
{
    int shown = 0;
    for (int i = 0; i < count - 1 && i < kButtonCount; ++i)
        shown += visible[static_cast<std::size_t>(i)] ? 1 : 0;
    return shown;
}

std::array<int, ToolbarLayout::kButtonCount> ToolbarLayout::LeftEdges(const Visibility& visible)
{
    std::array<int, kButtonCount> edges{};
    for (int i = 0; i < kButtonCount; ++i)
        edges[static_cast<std::size_t>(i)] = kButtonStep * CountVisibleToolbarButtons(visible, i + 1);
    return edges;
}

} // namespace zelmora
