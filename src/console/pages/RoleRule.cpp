/*
 * Decides whether a menu item or tool-bar button with a given RoleRule is enabled for the login
 * role.
 */
#include "console/pages/RoleRule.h"

namespace zelmora {

bool RoleRuleEnables(RoleRule rule, LoginRole role)
{
    switch (rule) {
    case RoleRule::Always:
        return true;
    case RoleRule::Administrators:
    case RoleRule::Hidden:
        return role == LoginRole::Administrators;
    case RoleRule::BothRoles:
        return role != LoginRole::Nobody;
    case RoleRule::LoggedOutOnly:
        return role == LoginRole::Nobody;
    }
    // Reached only for a value outside the RoleRule enumerators, which then enables nothing.
    return false;
}

} // namespace zelmora
