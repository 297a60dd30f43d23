/*
 * Loads the SysUserInfo accounts, formats them for the grid and the editor, and stores new,
 * modified and deleted accounts. m_modes holds browse, new or modify mode: BeginNew starts new
 * mode, Save dispatches on the mode, and Load returns it to browse. Each write opens one
 * connection, checks the last-administrator rule on it, writes, and then reloads the table through
 * Stored or Gone.
 */
#include "console/pages/SysUserInfoRules.h"

#include "config/DatabaseError.h"
#include "console/ConsoleCore.h"
#include "platform/PasswordHash.h"

namespace zelmora {

SysUserInfoRules::SysUserInfoRules(ConsoleCore& core) : m_core(core) {}

std::string SysUserInfoRules::Load()
{
    // Mode and accounts are reset before the read, so a failed read leaves an empty list in browse
    // mode along with the returned text.
    m_modes.BackToBrowse();
    m_accounts.clear();
    DatabaseRows rows;
    try {
        rows = m_core.GetConfigDatabase().Query("select * from SysUserInfo");
    } catch (const DatabaseError& error) {
        return kReadFailed.In(m_core.GetLanguage(), error.what());
    }
    for (const DatabaseRow& row : rows) {
        const int group = row.Integer(3, -1);
        // A group outside the two known values, or missing, is kept as -1 and shows an empty group
        // cell.
        m_accounts.push_back({row.Text(0), row.Text(1), row.Text(2),
                              group == kAdministratorsGroup || group == kUsersGroup ? group : -1, row.Flag(4),
                              row.Text(5)});
    }
    return "";
}

std::array<std::string, SysUserInfoRules::kColumnCount> SysUserInfoRules::GridCells(const UserAccount& account,
                                                                                    int language)
{
    std::string group;
    if (account.UserGroup == kAdministratorsGroup)
        group = kAdministrators.In(language);
    else if (account.UserGroup == kUsersGroup)
        group = kUsers.In(language);
    return {account.UserID, account.UserName, group, (account.UseState ? kEnabled : kDisabled).In(language),
            account.NoteText};
}

UserAccountEdit SysUserInfoRules::EditorOf(const UserAccount& account)
{
    // The password field always opens empty; any account not in the administrators group, -1
    // included, opens with group entry 1.
    return {account.UserID, account.UserName, "", account.UserGroup == kAdministratorsGroup ? 0 : 1,
            account.UseState, account.NoteText};
}

UserAccountEdit SysUserInfoRules::BeginNew()
{
    m_modes.BeginNew();
    UserAccountEdit edit;
    edit.GroupEntry = kUsersGroup;
    edit.Enabled = true;
    return edit;
}

UserAccountAnswer SysUserInfoRules::Save(const UserAccountEdit& edit)
{
    const int language = m_core.GetLanguage();
    switch (m_modes.Mode()) {
    case EditorMode::New:
        return SaveNew(edit, language);
    case EditorMode::Modify:
        return SaveModify(edit, language);
    case EditorMode::Browse:
        break;
    }
    // In browse mode Save writes nothing and returns a default answer.
    return {};
}

UserAccountAnswer SysUserInfoRules::SaveNew(const UserAccountEdit& edit, int language)
{
    // An empty ID or password is refused before hashing or opening the database.
    if (edit.UserID.empty())
        return {false, true, kEmptyAccount};
    if (edit.Password.empty())
        return {false, true, kEmptyPassword};
    const std::string hash = MakePasswordHash(edit.Password);
    try {
        DatabaseConnection connection = m_core.GetConfigDatabase().Open();
        // Looked up and inserted under one hold of the database lock.
        if (connection.Query("SELECT COUNT(*) FROM SysUserInfo WHERE UserID=?", {edit.UserID}).at(0).Integer(0) > 0)
            return {false, true, kAccountExists.In(language)};
        // Reached only when no row has this UserID, so no duplicate account is inserted.
        connection.Execute(
            "INSERT INTO SysUserInfo (UserID,UserName,UserPassword,UserGroup,UseState,NoteText) VALUES(?,?,?,?,?,?)",
            {edit.UserID, edit.UserName, hash, edit.GroupEntry, SqlBool(edit.Enabled), edit.NoteText});
    } catch (const DatabaseError& error) {
        // A failed write leaves new mode set, so the same edit can be saved again.
        return {false, false, kSaveFailed.In(language, error.what())};
    }
    m_modes.BackToBrowse();
    return Stored(kCreated, language);
}

UserAccountAnswer SysUserInfoRules::SaveModify(const UserAccountEdit& edit, int language)
{
    // The row is found by the key the editor was opened with; the edit's UserID is not written, so
    // modifying never renames an account.
    const std::string key = m_modes.EditKey();
    // An empty password field keeps the stored one: the page never shows it.
    const std::string hash = edit.Password.empty() ? "" : MakePasswordHash(edit.Password);
    int changed = 0;
    try {
        DatabaseConnection connection = m_core.GetConfigDatabase().Open();
        // Checked and written under one hold of the database lock, so no other write slips in between.
        const bool staysAdministrator = edit.GroupEntry == kAdministratorsGroup && edit.Enabled;
        // The check runs only when the edit takes the account out of the administrators group or
        // disables it: the only enabled administrator set to disabled is refused.
        if (!staysAdministrator && IsLastAdministrator(connection, key))
            return {false, true, kLastAdministrator.In(language)};
        // changed counts the rows the update touched; zero means the key no longer exists, and the
        // answer comes from Gone.
        changed =
            hash.empty()
                ? connection.Execute("UPDATE SysUserInfo SET UserName=?,UserGroup=?,UseState=?,NoteText=? WHERE UserID=?",
                                     {edit.UserName, edit.GroupEntry, SqlBool(edit.Enabled), edit.NoteText, key})
                : connection.Execute(
                      "UPDATE SysUserInfo SET UserName=?,UserPassword=?,UserGroup=?,UseState=?,NoteText=? WHERE UserID=?",
                      {edit.UserName, hash, edit.GroupEntry, SqlBool(edit.Enabled), edit.NoteText, key});
    } catch (const DatabaseError& error) {
        // Still modifying what was typed: a Save once the database takes writes again stores it.
        return {false, false, kSaveFailed.In(language, error.what())};
    }
    // Read again once the connection is closed; the reading ends in browse mode.
    return changed == 0 ? Gone(language) : Stored(kModified, language);
}

UserAccountAnswer SysUserInfoRules::Delete(const std::string& userID)
{
    const int language = m_core.GetLanguage();
    int changed = 0;
    try {
        DatabaseConnection connection = m_core.GetConfigDatabase().Open();
        // Deletion keeps the last-administrator rule too, but does not depend on the editor's
        // mode.
        if (IsLastAdministrator(connection, userID))
            return {false, false, kLastAdministrator.In(language)};
        changed = connection.Execute("DELETE FROM SysUserInfo WHERE UserID=?", {userID});
    } catch (const DatabaseError& error) {
        return {false, false, kDeleteFailed.In(language, error.what())};
    }
    return changed == 0 ? Gone(language) : Stored(kDeleted, language);
}

bool SysUserInfoRules::IsLastAdministrator(DatabaseConnection& connection, const std::string& userID)
{
    // True only when `userID` is itself an enabled administrator and no other enabled one exists:
    // with A enabled and B disabled, A counts as last and B does not.
    const char* const enabledAdministrators = "SELECT COUNT(*) FROM SysUserInfo WHERE UserGroup=0 AND UseState='true'";
    const bool isOne = connection.Query(std::string(enabledAdministrators) + " AND UserID=?", {userID}).at(0).Integer(0) > 0;
    return isOne
           && connection.Query(std::string(enabledAdministrators) + " AND UserID<>?", {userID}).at(0).Integer(0) == 0;
}

UserAccountAnswer SysUserInfoRules::Stored(const PageText& text, int language)
{
    // Load also puts the editor back in browse mode and refreshes the accounts.
    const std::string failure = Load();
    // The change is stored even when the table cannot be read again; both are said.
    return {true, false, failure.empty() ? text.In(language) : text.In(language) + "\n" + failure, true};
}

UserAccountAnswer SysUserInfoRules::Gone(int language)
{
    // The table is reloaded so the grid drops the account that no longer exists.
    const std::string failure = Load();
    const std::string gone = kNoAccount.In(language);
    return {false, false, failure.empty() ? gone : gone + "\n" + failure, true};
}

} // namespace zelmora
