#pragma once

#include "console/pages/LoginRole.h"

namespace zelmora {

// The resize rule of the two microphone pages: their station boxes take the
// window's width beside the page's column of quick-broadcast buttons, never
// less than the width their controls need. Resizing does nothing while nobody
// is logged in or the window is minimised.
struct StationViewResize {
    static constexpr int kMinimumBoxWidth = 868;

    static bool Applies(LoginRole role, bool minimised) { return role != LoginRole::Nobody && !minimised; }
    // The width of the page's station boxes for the window's width and the button column's width.
    static int BoxWidth(int windowWidth, int buttonColumnWidth)
    {
        const int width = windowWidth - buttonColumnWidth - 2;
        return width < kMinimumBoxWidth ? kMinimumBoxWidth : width;
    }
};

} // namespace zelmora
