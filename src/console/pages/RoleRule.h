#pragma once

#include "console/pages/LoginRole.h"

namespace zelmora {

// When a menu item or tool-bar button is enabled.
enum class RoleRule {
    Always,         // whatever the login state (exit, the conversion tool, the menus' own lists)
    Administrators, // only while an administrator is logged in
    BothRoles,      // while an administrator or a user is logged in
    LoggedOutOnly,  // only while nobody is logged in (login)
    Hidden,         // never shown (the seat monitor's menu item, unless debug tracing is on)
};

// Whether an item with the rule is enabled for the role. A hidden item counts
// as an administrators' item for when it is shown for debugging.
bool RoleRuleEnables(RoleRule rule, LoginRole role);

} // namespace zelmora
