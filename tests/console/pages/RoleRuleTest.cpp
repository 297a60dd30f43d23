/*
 * Checks which login roles each RoleRule enables and how a stored user-group number maps to a
 * role; Hidden enables exactly what Administrators does, and LoggedOutOnly enables only Nobody.
 */
#include "console/pages/RoleRule.h"

#include <gtest/gtest.h>

namespace zelmora {
namespace {

TEST(RoleRule, EnablesByRole)
{
    struct Case {
        RoleRule rule;
        bool nobody, administrators, users;
    };
    const Case cases[] = {
        {RoleRule::Always, true, true, true},
        {RoleRule::Administrators, false, true, false},
        {RoleRule::BothRoles, false, true, true},
        {RoleRule::LoggedOutOnly, true, false, false},
        {RoleRule::Hidden, false, true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.rule));
        EXPECT_EQ(RoleRuleEnables(c.rule, LoginRole::Nobody), c.nobody);
        EXPECT_EQ(RoleRuleEnables(c.rule, LoginRole::Administrators), c.administrators);
        EXPECT_EQ(RoleRuleEnables(c.rule, LoginRole::Users), c.users);
    }
}

TEST(LoginRole, OfTheStoredUserGroup)
{
    EXPECT_EQ(LoginRoleOfUserGroup(0), LoginRole::Administrators);
    EXPECT_EQ(LoginRoleOfUserGroup(1), LoginRole::Users);
    // Any group other than 0 or 1, whether negative, just above or far above, maps to Nobody.
    for (int group : {-1, 2, 99})
        EXPECT_EQ(LoginRoleOfUserGroup(group), LoginRole::Nobody) << group;
}

} // namespace
} // namespace zelmora
