/*
 * Changes the logged-in user's password. Confirm checks the two entries and stores a hash in
 * SysUserInfo. Only when that update hits a row does UpdateRememberedLogin bring the in-memory
 * login and the remembered login in the settings file in line with the new hash.
 */
#include "console/pages/ChangePasswordRules.h"

#include "config/DatabaseError.h"
#include "console/ConsoleCore.h"
#include "platform/DateTimeText.h"
#include "platform/PasswordHash.h"

namespace zelmora {

ChangePasswordRules::ChangePasswordRules(ConsoleCore& core) : m_core(core) {}

ChangePasswordAnswer ChangePasswordRules::Confirm(const std::string& newPassword, const std::string& repeated)
{
    using Outcome = ChangePasswordAnswer::Outcome;
    const int language = m_core.GetLanguage();
    // Mismatch is tested first, so "a" against an empty repeat reports Mismatch, and only two
    // empty entries report Empty.
    if (newPassword != repeated)
        return {Outcome::Mismatch, kMismatch.In(language), false};
    if (newPassword.empty())
        return {Outcome::Empty, kEmpty.In(language), false};

    // Hashed before the database lock is taken: the engine threads share that lock.
    const std::string hash = MakePasswordHash(newPassword);
    const std::string userID = m_core.GetLogin().UserID;
    try {
        // A connection of its own for this one update; DatabaseError from opening it or from the
        // update is caught alike.
        DatabaseConnection connection = m_core.GetConfigDatabase().Open();
        // An account deleted meanwhile changes no row: that is no success.
        if (connection.Execute("UPDATE SysUserInfo SET UserPassword=? WHERE UserID=?", {hash, userID}) == 0)
            return {Outcome::Attempted, kNoAccount.In(language), false};
    } catch (const DatabaseError& error) {
        // The database's error text is placed into the message shown.
        return {Outcome::Attempted, kNotChanged.In(language, error.what()), false};
    }
    // Reached only after a row changed, so on any failure the remembered login keeps the old hash.
    UpdateRememberedLogin(hash);
    return {Outcome::Attempted, kChanged.In(language), true};
}

void ChangePasswordRules::UpdateRememberedLogin(const std::string& hash)
{
    LOGIN_INFO login = m_core.GetLogin();
    // The in-memory certificate is replaced only when it belongs to this user, leaving a
    // remembered login of another account untouched.
    if (login.CertificateUserID == login.UserID) {
        login.Certificate = hash;
        m_core.SetLogin(login);
    }
    SettingsFile& settings = m_core.GetSettingsFile();
    // The settings file is written only when auto-login is on and the file's remembered user is
    // this one.
    if (!login.AutoLogin || settings.ReadLogin().CertificateUserID != login.UserID)
        return;
    // A failed write is only reported, and Confirm still answers success because the database
    // already holds the new hash.
    if (!settings.WriteCertificate(hash))
        m_core.GetErrorReporter().ReportErrorNonThreadSafe(ReportTimeText(), "TChangePasswordDlg_Form::spSkinButton1Click",
                                                            __LINE__, "The remembered login could not be written to "
                                                                          + settings.FilePath());
}

} // namespace zelmora
