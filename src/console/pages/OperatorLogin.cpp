#include "console/pages/OperatorLogin.h"

#include "config/DatabaseError.h"
#include "console/ConsoleCore.h"
#include "platform/Base64.h"
#include "platform/DateTimeText.h"
#include "platform/PasswordHash.h"

namespace zelmora {

namespace {

constexpr size_t kUserPasswordColumn = 2;
constexpr size_t kUserGroupColumn = 3;

} // namespace

OperatorLogin::OperatorLogin(ConsoleCore& core) : m_core(core) {}

std::string OperatorLogin::LoginPageUserID(const std::string& shown) const
{
    SettingsFile& settings = m_core.GetSettingsFile();
    return settings.Exists() ? settings.ReadLoginUserID(kDefaultUserID) : shown;
}

LoginAnswer OperatorLogin::Login(const std::string& userID, const std::string& password)
{
    const int language = m_core.GetLanguage();
    if (userID.empty())
        return {LoginRole::Nobody, kEnterUserID.In(language)};
    if (password.empty())
        return {LoginRole::Nobody, kEnterPassword.In(language)};
    // Kept whatever the outcome: the next show of the login page offers it.
    m_core.GetSettingsFile().WriteLoginUserID(userID);

    std::string failure;
    bool legacy = false;
    const std::optional<DatabaseRow> row = FindAccount(
        userID,
        [&](const std::string& stored) {
            const PasswordCheck check = CheckPassword(password, stored);
            legacy = check == PasswordCheck::LegacyMatch;
            return check != PasswordCheck::Mismatch;
        },
        failure);
    if (!failure.empty())
        return {LoginRole::Nobody, failure};
    if (!row)
        return Refuse(userID);
    std::string stored = row->Text(kUserPasswordColumn);
    if (legacy && RoleOf(*row) != LoginRole::Nobody)
        stored = RewriteLegacyPassword(userID, password, stored);
    return Admit(userID, *row, stored);
}

LoginAnswer OperatorLogin::AutoLogin()
{
    const LOGIN_INFO login = m_core.GetLogin();
    if (!login.AutoLogin || login.Certificate.empty())
        return {};
    if (!IsPasswordHash(login.Certificate) || login.CertificateUserID.empty())
        return LegacyAutoLogin(login.Certificate);

    const std::string& userID = login.CertificateUserID;
    m_core.GetSettingsFile().WriteLoginUserID(userID);
    std::string failure;
    const std::optional<DatabaseRow> row = FindAccount(
        userID, [&](const std::string& stored) { return ConstantTimeEquals(stored, login.Certificate); }, failure);
    if (!failure.empty())
        return {LoginRole::Nobody, failure};
    if (!row)
        return Refuse(userID);
    return Admit(userID, *row, row->Text(kUserPasswordColumn));
}

// A file written before the hash remembers the Base64 text of a password for
// the user ID last tried. It logs in once as it always did; then the file
// holds the hash of that account instead, or nothing when the login failed,
// so that no password stays in it.
LoginAnswer OperatorLogin::LegacyAutoLogin(const std::string& certificate)
{
    SettingsFile& settings = m_core.GetSettingsFile();
    const std::string userID = settings.ReadLoginUserID(kDefaultUserID);
    const std::optional<std::string> password = Base64Decode(certificate);
    LoginAnswer answer = password ? Login(userID, *password) : Refuse(userID);

    LOGIN_INFO login = m_core.GetLogin();
    if (answer.role != LoginRole::Administrators) {
        login.Certificate.clear();
        login.CertificateUserID.clear();
        m_core.SetLogin(login);
    }
    if (!settings.WriteCertificate(login.Certificate) || !settings.WriteCertificateUserID(login.CertificateUserID))
        ReportError("TMainForm::SystemStart", __LINE__, "The remembered login could not be rewritten in " + settings.FilePath());
    return answer;
}

template <typename Check>
std::optional<DatabaseRow> OperatorLogin::FindAccount(const std::string& userID, const Check& accepts,
                                                      std::string& failure)
{
    DatabaseRows rows;
    try {
        rows = m_core.GetConfigDatabase().Query("select * from SysUserInfo WHERE UseState='true' AND UserID=?",
                                                {userID});
    } catch (const DatabaseError& error) {
        failure = error.what();
        return std::nullopt;
    }
    // The slow hash runs after the database lock is released: the engine threads share that lock.
    for (const DatabaseRow& row : rows) {
        if (accepts(row.Text(kUserPasswordColumn)))
            return row;
    }
    return std::nullopt;
}

std::string OperatorLogin::RewriteLegacyPassword(const std::string& userID, const std::string& password,
                                                 const std::string& legacy)
{
    const std::string hash = MakePasswordHash(password);
    try {
        DatabaseConnection connection = m_core.GetConfigDatabase().Open();
        // Only the value just checked is replaced: a change made meanwhile stands.
        if (connection.Execute("UPDATE SysUserInfo SET UserPassword=? WHERE UserID=? AND UserPassword=?",
                               {hash, userID, legacy})
            > 0)
            return hash;
        ReportError("TMainForm::spSkinButton4Click", __LINE__,
                    "The password of " + userID + " changed during the login; it stays as it is.");
    } catch (const DatabaseError& error) {
        // The login stands on the password just checked; the next login tries again.
        ReportError("TMainForm::spSkinButton4Click", __LINE__,
                    "The password of " + userID + " could not be stored hashed: " + error.what());
    }
    return legacy;
}

LoginAnswer OperatorLogin::Refuse(const std::string& userID)
{
    const int language = m_core.GetLanguage();
    m_core.WriteSystemLog(kLoginFailedLog.In(language) + userID);
    return {LoginRole::Nobody, kLoginFailed.In(language)};
}

LoginAnswer OperatorLogin::Admit(const std::string& userID, const DatabaseRow& row, const std::string& storedPassword)
{
    const LoginRole role = RoleOf(row);
    // A stored group other than 0 or 1 logs nobody in, and nothing is logged.
    if (role == LoginRole::Nobody)
        return {LoginRole::Nobody, kLoginFailed.In(m_core.GetLanguage())};
    LOGIN_INFO login = m_core.GetLogin();
    login.UserID = userID;
    if (role == LoginRole::Administrators) {
        login.UserGroup = kAdministratorsGroup;
        // What the auto-login toggle remembers: this account's stored hash, never the password.
        login.Certificate = storedPassword;
        login.CertificateUserID = userID;
    } else {
        login.UserGroup = kUsersGroup;
    }
    m_core.SetLogin(login);
    m_core.WriteSystemLog(kLoginSuccessfulLog.In(m_core.GetLanguage()));
    return {role, ""};
}

LoginRole OperatorLogin::RoleOf(const DatabaseRow& row)
{
    return LoginRoleOfUserGroup(row.Integer(kUserGroupColumn, kNobodyLoggedIn));
}

void OperatorLogin::Logout()
{
    // Written while the user ID still names the operator who leaves.
    m_core.WriteSystemLog(kLogoutSuccessfulLog.In(m_core.GetLanguage()));
    LOGIN_INFO login = m_core.GetLogin();
    login.UserID.clear();
    login.UserGroup = kNobodyLoggedIn;
    m_core.SetLogin(login);
}

bool OperatorLogin::ToggleAutoLogin()
{
    LOGIN_INFO login = m_core.GetLogin();
    login.AutoLogin = !login.AutoLogin;
    m_core.SetLogin(login);
    SettingsFile& settings = m_core.GetSettingsFile();
    const std::string certificate = login.AutoLogin ? login.Certificate : "";
    const std::string account = login.AutoLogin ? login.CertificateUserID : "";
    if (!settings.WriteAutoLogin(login.AutoLogin) || !settings.WriteCertificate(certificate)
        || !settings.WriteCertificateUserID(account))
        ReportError("TMainForm::N59Click", __LINE__, "The automatic login could not be written to " + settings.FilePath());
    return login.AutoLogin;
}

bool OperatorLogin::AutoLoginChecked(LoginRole role) const
{
    return role == LoginRole::Administrators && m_core.GetLogin().AutoLogin;
}

void OperatorLogin::ReportError(const char* function, int line, const std::string& message)
{
    m_core.GetErrorReporter().ReportErrorNonThreadSafe(ReportTimeText(), function, line, message);
}

} // namespace zelmora
