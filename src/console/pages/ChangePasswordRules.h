#pragma once

#include "console/pages/PageText.h"

#include <string>

namespace zelmora {

class ConsoleCore;

// What Confirm came to in the change-password dialog.
struct ChangePasswordAnswer {
    enum class Outcome {
        Mismatch,  // error box, the dialog stays open with both edits as they are
        Empty,     // error box, focus on the first edit, the dialog stays open
        Attempted, // the database was tried: plain message box, the dialog closes
    };
    Outcome outcome = Outcome::Attempted;
    std::string message;
    bool changed = false;
};

// The change-password dialog's rules: the logged-in operator's new password,
// typed twice, replaces the stored hash of his account.
class ChangePasswordRules {
public:
    static constexpr PageText kMismatch{"Passwords do not match.", "密碼不相符，無法修改."};
    static constexpr PageText kEmpty{"The new password is empty.", "密碼不能是空白."};
    static constexpr PageText kChanged{"Your password was changed.", "密碼變更成功"};
    // Followed by the database's own words on a second line.
    static constexpr PageText kNotChanged{"Your password was not changed.", "密碼未變更."};
    static constexpr PageText kNoAccount{"Your password was not changed: the account no longer exists.",
                                         "密碼未變更：帳號已不存在."};

    explicit ChangePasswordRules(ConsoleCore& core);

    ChangePasswordAnswer Confirm(const std::string& newPassword, const std::string& repeated);

private:
    // The remembered login follows the change only when it is this account's.
    void UpdateRememberedLogin(const std::string& hash);

    ConsoleCore& m_core;
};

} // namespace zelmora
