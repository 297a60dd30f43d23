#pragma once

#include "console/pages/EditorModeMachine.h"
#include "console/pages/PageText.h"

#include <array>
#include <string>
#include <vector>

namespace zelmora {

class ConsoleCore;
class DatabaseConnection;

// One SysUserInfo row as stored, column by column.
struct UserAccount {
    std::string UserID;
    std::string UserName;
    std::string UserPassword; // the password hash (or, in older files, its Base64 text)
    int UserGroup = -1;       // 0 Administrators, 1 Users, -1 anything else
    bool UseState = false;
    std::string NoteText;
};

// What the user page's editor holds.
struct UserAccountEdit {
    std::string UserID;
    std::string UserName;
    std::string Password; // "" keeps the stored password when modifying
    int GroupEntry = 0;   // 0 Administrators, 1 Users
    bool Enabled = true;
    std::string NoteText;
};

// What Save or Delete came to.
struct UserAccountAnswer {
    bool stored = false;
    // A check refused the typed values: the message box, and the mode stays.
    bool refusedByCheck = false;
    std::string message;
    // The table was read again (after a stored change, or an account found
    // gone), so the grid shows Accounts() anew.
    bool reloaded = false;
};

// The user accounts page's rules: loading the table, the editor's modes and
// checks, and the writes, none of which may leave the console without an
// enabled administrator.
class SysUserInfoRules {
public:
    static constexpr int kColumnCount = 5;
    static constexpr PageText kColumnTitles[kColumnCount] = {
        {"Account", "帳號"}, {"Name", "名稱"}, {"Group", "群組"}, {"Enable", "啟用"}, {"Remark", "備註"}};
    static constexpr PageText kAdministrators{"Administrators", "管理者"};
    static constexpr PageText kUsers{"Users", "使用者"};
    static constexpr PageText kEnabled{"Yes", "啟用"};
    static constexpr PageText kDisabled{"No", "不啟用"};
    // The two checks of Save speak Chinese in both languages.
    static constexpr const char* kEmptyAccount = "帳號不能空白";
    static constexpr const char* kEmptyPassword = "密碼不能空白";
    static constexpr PageText kCreated{"Successfully created.", "新增成功"};
    static constexpr PageText kModified{"Successfully modified.", "修改成功"};
    static constexpr PageText kDeleted{"Successfully deleted.", "刪除成功"};
    static constexpr PageText kAccountExists{"The account already exists.", "帳號已存在."};
    // Followed by the database's own words on a second line.
    static constexpr PageText kReadFailed{"The accounts could not be read.", "無法讀取帳號資料."};
    static constexpr PageText kSaveFailed{"The account was not saved.", "帳號未儲存."};
    static constexpr PageText kDeleteFailed{"The account was not deleted.", "帳號未刪除."};
    static constexpr PageText kNoAccount{"write data error: the account no longer exists.",
                                         "write data error: 帳號已不存在."};
    static constexpr PageText kDeleteAdministrator{"Please confirm you are deleting a Administrator.",
                                                   "再次確認,\"目前刪除為管理者帳號,確定是否刪除\""};
    static constexpr PageText kLastAdministrator{
        "The last enabled administrator cannot be deleted, made a user or disabled: nobody could manage the "
        "accounts or shut down the program.",
        "最後一個啟用的管理者帳號不能刪除、改為使用者或停用，否則無人能管理帳號或關閉程式."};

    explicit SysUserInfoRules(ConsoleCore& core);

    // Reads every row in table order; "" or the failure text. Ends in browse mode.
    std::string Load();
    const std::vector<UserAccount>& Accounts() const { return m_accounts; }
    // The five grid cells of a row in the language in force.
    static std::array<std::string, kColumnCount> GridCells(const UserAccount& account, int language);
    // The editor's content for a row: the password stays hidden, so the field starts empty.
    static UserAccountEdit EditorOf(const UserAccount& account);

    // New mode; the editor's content for a new account: enabled, of the lowest role.
    UserAccountEdit BeginNew();

    EditorModeMachine& Modes() { return m_modes; }
    const EditorModeMachine& Modes() const { return m_modes; }

    // Save in the mode in force (nothing in browse mode). A stored change
    // returns to browse mode and reloads the table; an insert that was
    // refused or failed stays in new mode with the typed values, so they can
    // never be taken for another account's, and a change that was refused or
    // failed stays in modify mode on its account, so a later Save stores it.
    UserAccountAnswer Save(const UserAccountEdit& edit);
    // Deletes the account and reloads the table.
    UserAccountAnswer Delete(const std::string& userID);
    // A Save or Delete that found its account removed by another operator
    // also reloads the table, so that the account leaves the grid.

private:
    UserAccountAnswer SaveNew(const UserAccountEdit& edit, int language);
    UserAccountAnswer SaveModify(const UserAccountEdit& edit, int language);
    // True when changing the account so that it is no enabled administrator
    // would leave no enabled administrator at all.
    static bool IsLastAdministrator(DatabaseConnection& connection, const std::string& userID);
    // The answer to a stored write: the table is read again.
    UserAccountAnswer Stored(const PageText& text, int language);
    // The answer to a write whose account is gone: a failure, and the table is read again.
    UserAccountAnswer Gone(int language);

    ConsoleCore& m_core;
    EditorModeMachine m_modes;
    std::vector<UserAccount> m_accounts;
};

} // namespace zelmora
