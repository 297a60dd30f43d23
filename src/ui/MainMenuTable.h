#pragma once

#include "console/pages/RoleRule.h"
#include "ui/BilingualText.h"

#include <vector>

namespace zelmora {

// One entry of the main menu: a list that opens (a menu), an item, or a separator line.
struct MenuItemRow {
    enum class Kind { Menu, Item, CheckedItem, Separator };

    const char* ObjectName;
    const char* Parent; // the objectName of the menu it stands in; "" for the menu bar
    Kind Type;
    BilingualText Caption; // unused for a separator
    RoleRule Role;
};

// The main menu in order: every menu before its entries, the entries of one
// menu in the order they stand in it.
const std::vector<MenuItemRow>& MainMenuRows();

} // namespace zelmora
