#pragma once

namespace zelmora {

// Who is logged in at the console, by user group: nobody (-1), an
// administrator (group 0) or a user (group 1).
enum class LoginRole {
    Nobody,
    Administrators,
    Users,
};

// The role of a stored user group; any group other than 0 and 1 logs nobody in.
inline LoginRole LoginRoleOfUserGroup(int userGroup)
{
    if (userGroup == 0)
        return LoginRole::Administrators;
    if (userGroup == 1)
        return LoginRole::Users;
    return LoginRole::Nobody;
}

} // namespace zelmora
