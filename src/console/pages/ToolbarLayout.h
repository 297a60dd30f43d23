#pragma once

#include <array>
#include <cstddef>

namespace zelmora {

// The tool bar's ten buttons, in the order of the settings keys Button1 ..
// Button10: a hidden button keeps its place in the order and takes no room.
class ToolbarLayout {
public:
    static constexpr int kButtonCount = 10;
    static constexpr int kButtonStep = 72; // pixels from one visible button's left edge to the next

    using Visibility = std::array<bool, kButtonCount>;

    // How many of the first count - 1 buttons are visible (count 1 .. 10).
    static int CountVisibleToolbarButtons(const Visibility& visible, int count);
    // The left edge of each button: 72 pixels times the visible buttons before it.
    static std::array<int, kButtonCount> LeftEdges(const Visibility& visible);
};

} // namespace zelmora
