/*
 * Keeps an editable copy of the running PBX settings record and, on Save, checks it, writes the
 * PBXInfo table inside a transaction and hands the saved record back through the apply callback.
 * Show refills the editor from the read callback only outside modify mode, clamping port, interval
 * and volume into their control ranges. Modify and Cancel switch the mode, and Cancel also refills
 * the editor. Save runs FailedCheck, then Write, then builds the new running record, so a failed
 * check or a database error never reaches the apply callback.
 */
#include "console/pages/PbxInfoModel.h"

#include "config/ConfigDatabase.h"
#include "config/DatabaseError.h"
#include "config/DatabaseTransaction.h"
#include "console/pages/EditorPageTexts.h"
#include "console/pages/PeerHostModel.h"
#include "console/pages/SaveChecks.h"
#include "console/pages/StationVolume.h"
#include "runtime/TextHelpers.h"

#include <algorithm>

namespace zelmora {
namespace {

constexpr PageText kIvrPasswordEmpty{"The Password is empty.Please enter a password.", "驗證密碼有啟用，密碼不能空白"};
constexpr PageText kIvrPasswordDigits{"Only numbers are allowed in the Password. ", "密碼只能是數字"};
constexpr PageText kServerIPInvalid{"PBX IP must be an IPv4 address such as 192.168.1.10.",
                                    "PBX主機IP必須是IPv4位址,例如192.168.1.10"};

} // namespace

void PbxInfoModel::Show()
{
    if (m_editing)
        return;
    m_editor = m_read();
    // The clamps change only the editor copy returned by m_read, never the running record; a
    // stored port of 0 shows as 1 and one of 70000 as 65535.
    m_editor.ServerPort = std::clamp(m_editor.ServerPort, kMinimumPbxPort, kMaximumPbxPort);
    m_editor.IntervalTime = std::clamp(m_editor.IntervalTime, kMinimumRegisterInterval, kMaximumRegisterInterval);
    m_editor.Volume = std::clamp(m_editor.Volume, kMinimumVolume, kMaximumVolume);
    // Trimmed through TrimText, the same helper TrimmedExtensionPassword uses, so the shown
    // password is the form a typed one takes.
    m_editor.UserPassword = TrimmedExtensionPassword(m_editor.UserPassword);
}

void PbxInfoModel::Modify()
{
    m_editing = true;
    // A new edit starts without the focus request left by an earlier refused Save.
    m_ivrPasswordWantsFocus = false;
}

void PbxInfoModel::Cancel()
{
    m_editing = false;
    // Show refills only when not editing, so the mode must be cleared first; in the other order
    // the abandoned typed values would stay.
    Show();
}

PageMessages PbxInfoModel::Save(int language)
{
    // Cleared on every call so the flag reflects only this attempt; FailedCheck raises it again
    // when the password is still empty.
    m_ivrPasswordWantsFocus = false;
    // Save outside modify mode does nothing and shows no message.
    if (!m_editing)
        return {};
    const std::string failed = FailedCheck(language);
    // A failed check keeps modify mode on, so the operator can correct the field and save again.
    if (!failed.empty())
        return {{PageMessage::Kind::Check, failed}};

    // Leaving modify mode before the write lets the closing Show refill the editor from the record
    // just applied.
    m_editing = false;
    try {
        Write();
    } catch (const DatabaseError& error) {
        // The running record and registration stay; the typed values stay in the editor.
        return {{PageMessage::Kind::Result, error.what()}};
    }
    // The running note and registration text are carried over, and the state is set to
    // unregistered so the applied record starts registering afresh.
    const PBX_INFO running = m_read();
    PBX_INFO record = m_editor;
    record.NoteText = running.NoteText;
    record.RegisterText = running.RegisterText;
    record.RegisterState = PBX_UNREGISTERED;
    m_apply(record);
    Show();
    return {{PageMessage::Kind::Result, kModified.In(language)}};
}

std::string PbxInfoModel::TrimmedExtensionPassword(const std::string& typed)
{
    return TrimText(typed);
}

std::string PbxInfoModel::FailedCheck(int language)
{
    // An enabled voice-menu check needs a password; only this failure asks the page to focus the
    // password edit.
    if (m_editor.IvrInspect && m_editor.IvrPassword.empty()) {
        m_ivrPasswordWantsFocus = true;
        return kIvrPasswordEmpty.In(language);
    }
    // The password may be empty while the check is off, but any text it holds must be digits only:
    // "1234" passes, "12a4" fails.
    if (!m_editor.IvrPassword.empty() && !IsDigitString(m_editor.IvrPassword))
        return kIvrPasswordDigits.In(language);
    // Calls from this address reach the voice menu, matched by its printed form.
    if (!m_editor.ServerIP.empty()) {
        const std::optional<std::string> address = CanonicalIPv4(m_editor.ServerIP);
        if (!address)
            return kServerIPInvalid.In(language);
        // The editor field is overwritten here, so a passed check changes both what Write stores
        // and what the page shows.
        m_editor.ServerIP = *address;
    }
    // The sound file check comes last, so it reports only when every other field has passed.
    return FailedSoundFileCheck({m_editor.PromptMusic, m_editor.EndMusic}, language);
}

void PbxInfoModel::Write()
{
    const PBX_INFO& e = m_editor;
    // One list of twelve values binds both statements; their placeholders match column for column,
    // with NoteText written as a literal empty text in each.
    const std::vector<SqlValue> values{e.ServerIP,  e.ServerPort,       e.UserName,    e.UserPassword,
                                       SqlBool(e.UseState), e.IntervalTime, SqlBool(e.IvrInspect), e.IvrPassword,
                                       e.PromptMusic, e.EndMusic,     e.Volume,      SqlBool(e.DefaultVolume)};
    DatabaseConnection connection = m_database.Open();
    // Until Commit the UPDATE and the possible INSERT form one unit; a DatabaseError from either
    // skips Commit and leaves Save's catch to report it.
    DatabaseTransaction transaction(connection);
    // The UPDATE has no WHERE clause, so every PBXInfo row takes the values and gets its NoteText
    // emptied.
    const int changed = connection.Execute(
        "UPDATE PBXInfo SET ServerIP=?,ServerPort=?,UserName=?,UserPassword=?,UseState=?,IntervalTime=?,NoteText='',"
        "IvrInspect=?,IvrPassword=?,PromptMusic=?,EndMusic=?,Volume=?,DefaultVolume=?",
        values);
    // The next start reads the settings from this row, so a table without one gets it.
    if (changed == 0)
        connection.Execute("INSERT INTO PBXInfo (ServerIP,ServerPort,UserName,UserPassword,UseState,IntervalTime,"
                           "NoteText,IvrInspect,IvrPassword,PromptMusic,EndMusic,Volume,DefaultVolume) "
                           "VALUES(?,?,?,?,?,?,'',?,?,?,?,?,?)",
                           values);
    transaction.Commit();
}

} // namespace zelmora
