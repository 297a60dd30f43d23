#pragma once

#include "console/pages/PageText.h"

#include <string>

namespace zelmora {

// One grid column of an editor page: its title in both languages and its width in pixels.
struct GridColumn {
    PageText title;
    int width;
};

// The grid's display text of a stored boolean: "Yes" / "啟用" or "No" / "不啟用".
std::string YesNoText(bool value, int language);
// True for the "yes" text of either language, whatever the current one.
bool IsYesText(const std::string& text);

} // namespace zelmora
