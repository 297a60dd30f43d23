#pragma once

#include "console/pages/RoleRule.h"
#include "ui/BilingualText.h"

#include <array>

namespace zelmora {

// One tool-bar button, in the order of the settings keys Button1 .. Button10.
struct ToolbarRow {
    const char* ObjectName;
    BilingualText Hint;
    const char* IconName; // a freedesktop theme icon
    RoleRule Role;
    const char* CheckBoxName; // its box on the system parameter page, captioned like the hint
};

const std::array<ToolbarRow, 10>& ToolbarRows();

} // namespace zelmora
