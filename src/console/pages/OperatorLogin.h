#pragma once

#include "config/DatabaseRow.h"
#include "console/pages/LoginRole.h"
#include "console/pages/PageText.h"

#include <optional>
#include <string>

namespace zelmora {

class ConsoleCore;

// What a login attempt came to: the role now logged in (Nobody: none) and
// the text to show in a message box ("" none; a successful login shows none).
struct LoginAnswer {
    LoginRole role = LoginRole::Nobody;
    std::string message;
};

// The login page's rules: login and logout, the automatic login at start and
// the auto-login toggle. The outcome is the console's LOGIN_INFO, the system
// log and the [LOGIN] section of "history.ini"; the page turns the role into
// menus and pages.
class OperatorLogin {
public:
    static constexpr PageText kEnterUserID{"Please Enter User ID.", "帳號不能空白"};
    static constexpr PageText kEnterPassword{"Please Enter Password.", "密碼不能空白"};
    static constexpr PageText kLoginFailed{"Login Failed.Please check your User ID and Password.",
                                           "登入失敗，請檢查帳號或是密碼."};
    static constexpr PageText kLoginFailedLog{"Login Failed.User ID: ", "登入失敗.帳號: "};
    static constexpr PageText kLoginSuccessfulLog{"Login Successful.", "登入成功."};
    static constexpr PageText kLogoutSuccessfulLog{"Logout Successful.", "登出成功."};
    static constexpr const char* kDefaultUserID = "admin";

    explicit OperatorLogin(ConsoleCore& core);

    // The user ID the login page offers: the last one tried, from "history.ini"
    // when it exists, otherwise what the page shows already.
    std::string LoginPageUserID(const std::string& shown) const;

    // The login button (spSkinButton4Click).
    LoginAnswer Login(const std::string& userID, const std::string& password);
    // The automatic login at start: the remembered hash against its account's
    // stored value. Nothing happens (Nobody, no text) when it is off.
    LoginAnswer AutoLogin();
    // N4 and the tool bar's logout.
    void Logout();
    // N59: switches the automatic login and returns whether it is now on.
    bool ToggleAutoLogin();
    // Whether N59 shows checked for a role just logged in.
    bool AutoLoginChecked(LoginRole role) const;

private:
    struct Account {
        int group = 0;
        std::string storedPassword;
    };
    // The first enabled row of the user ID whose stored password the check accepts.
    template <typename Check>
    std::optional<DatabaseRow> FindAccount(const std::string& userID, const Check& accepts, std::string& failure);
    // Stores a hash in place of a legacy Base64 password; the stored text that now stands.
    std::string RewriteLegacyPassword(const std::string& userID, const std::string& password,
                                      const std::string& legacy);
    static LoginRole RoleOf(const DatabaseRow& row);
    LoginAnswer Refuse(const std::string& userID);
    LoginAnswer Admit(const std::string& userID, const DatabaseRow& row, const std::string& storedPassword);
    LoginAnswer LegacyAutoLogin(const std::string& certificate);
    void ReportError(const char* function, int line, const std::string& message);

    ConsoleCore& m_core;
};

} // namespace zelmora
