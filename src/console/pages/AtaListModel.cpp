/*
 * Carries the ATA accounts page on top of EditorPageModel. ReadRows loads all AtaList rows,
 * ClearEditor and ProposeNew prepare the editor for a new account, FailedCheck vets it before
 * Save, and Write or Erase change the table. Passwords are decoded into the rows in clear and
 * encoded again only when written, while CellText masks them in the grid. The account number is
 * the key: it is checked only in New mode, and an update rewrites every other column of that key's
 * row.
 */
#include "console/pages/AtaListModel.h"

#include "config/ConfigDatabase.h"
#include "config/DatabaseError.h"
#include "console/pages/AccountPassword.h"
#include "console/pages/CustomerNumbers.h"
#include "console/pages/EditorPageTexts.h"
#include "console/pages/SaveChecks.h"
#include "console/pages/StationVolume.h"
#include "runtime/TextHelpers.h"

namespace zelmora {
namespace {

// The label named in the name-length message, matching the grid's column 2.
constexpr PageText kAtaName{"ATA Name", "廣播點名稱"};

// Reads by position from "select *": columns 0 to 4 and 14 to 17 of AtaList, while the page passes
// over columns 5 to 13.
AtaListRow AtaListRowFrom(const DatabaseRow& stored)
{
    AtaListRow row;
    row.CustomerNO = stored.Text(0);
    row.Password = DecodeAccountPassword(stored.Text(1));
    row.UseState = stored.Flag(2);
    row.UserName = stored.Text(3);
    row.NoteText = stored.Text(4);
    row.PromptMusic = stored.Text(14);
    row.EndMusic = stored.Text(15);
    row.Volume = VolumeFromStoredText(stored.Text(16));
    row.DefaultVolume = stored.Flag(17);
    return row;
}

} // namespace

const std::vector<GridColumn>& AtaListModel::Columns()
{
    // Built once on first use. The column order must match CellText's case numbers, with the
    // password at 1 as kPasswordColumn.
    static const std::vector<GridColumn> columns{
        {{"Login ID", "登入帳號"}, 120},      {{"Password", "登入密碼"}, 120},
        {{"ATA Name", "廣播點名稱"}, 120},    {{"Enable", "啟用"}, 120},
        {{"Presage Tone", "排程前奏音"}, 250}, {{"Terminate Tone", "排程結束音"}, 250},
        {{"Default Vol.", "預設音量"}, 80},   {{"Setting Vol.", "指定音量"}, 80},
        {{"Remark", "備註"}, 150},
    };
    return columns;
}

std::string AtaListModel::CellText(const AtaListRow& row, int column, int language)
{
    switch (column) {
    case 0: return row.CustomerNO;
    // Fixed stars hide the length. An empty password, including one whose stored text failed to
    // decode, shows as a blank cell.
    case kPasswordColumn: return row.Password.empty() ? std::string() : kMaskedPassword;
    case 2: return row.UserName;
    case 3: return YesNoText(row.UseState, language);
    case 4: return row.PromptMusic;
    case 5: return row.EndMusic;
    case 6: return YesNoText(row.DefaultVolume, language);
    case 7: return std::to_string(row.Volume);
    case 8: return row.NoteText;
    default: return {};
    }
}

std::vector<AtaListRow> AtaListModel::ReadRows()
{
    std::vector<AtaListRow> rows;
    for (const DatabaseRow& stored : m_database.Query("select * from AtaList ORDER BY CustomerNO"))
        rows.push_back(AtaListRowFrom(stored));
    return rows;
}

void AtaListModel::ProposeNew(PageMessages& messages)
{
    // The proposed number comes from the number space that stations share, and any notice about it
    // goes into `messages`.
    m_editor.CustomerNO = GetNextCustomerNo(m_database, messages);
    m_editor.Password = GenerateAccountPassword();
}

void AtaListModel::Erase(const std::string& key)
{
    // The count of deleted rows is ignored, so a row that is already gone passes without an error.
    m_database.Execute("DELETE FROM AtaList WHERE CustomerNO=?", {key});
}

void AtaListModel::ClearEditor(bool enabled)
{
    // Resets every field and then sets the new-account defaults: the station's own volume is on
    // and the volume is kNewAccountVolume.
    m_editor = {};
    m_editor.UseState = enabled;
    m_editor.DefaultVolume = true;
    m_editor.Volume = kNewAccountVolume;
}

std::string AtaListModel::FailedCheck(int language)
{
    // The number checks run only for a new account; in Modify the key is that of the existing row.
    if (m_modes.Mode() == EditorMode::New) {
        const std::string& number = m_editor.CustomerNO;
        if (number.empty())
            return kLoginIdEmpty.In(language);
        if (!IsDigitString(number))
            return kLoginIdDigits.In(language);
        // Every Failed*Check returns empty when it passes and a message text otherwise.
        const std::string length = FailedAccountNumberLengthCheck(number, language);
        if (!length.empty())
            return length;
        if (GroupIDExists(m_database, number))
            return kLoginIdIsGroup.In(language);
        // A station of the same number would take this line's registrations and calls.
        if (CustomerNoInUse(m_database, number))
            return kCustomerNoInUse.In(language);
    }
    // Checked in both modes. A row whose stored password did not decode arrives here empty and
    // cannot be saved until a password is typed.
    if (m_editor.Password.empty())
        return kPasswordEmpty.In(language);
    const std::string name = FailedNameLengthCheck(kAtaName, m_editor.UserName, language);
    if (!name.empty())
        return name;
    // The last check's result is returned as it is, so empty means every check passed.
    return FailedSoundFileCheck({m_editor.PromptMusic, m_editor.EndMusic}, language);
}

void AtaListModel::Write(EditorMode mode, const std::string& key, int language)
{
    const AtaListRow& e = m_editor;
    // Encoded once for both the INSERT and the UPDATE.
    const std::string password = EncodeAccountPassword(e.Password);
    if (mode == EditorMode::New) {
        // The key that is passed in is stored as CustomerNO, not the editor's field.
        m_database.Execute("INSERT INTO AtaList (CustomerNO,CustomerPwd,UseState,UserName,NoteText,PromptMusic,"
                           "EndMusic,Volume,DefaultVolume) VALUES(?,?,?,?,?,?,?,?,?)",
                           {key, password, SqlBool(e.UseState), e.UserName, e.NoteText, e.PromptMusic, e.EndMusic,
                            e.Volume, SqlBool(e.DefaultVolume)});
        return;
    }
    const int changed = m_database.Execute(
        "UPDATE AtaList SET CustomerPwd=?,UseState=?,UserName=?,NoteText=?,PromptMusic=?,EndMusic=?,Volume=?,"
        "DefaultVolume=? WHERE CustomerNO=?",
        {password, SqlBool(e.UseState), e.UserName, e.NoteText, e.PromptMusic, e.EndMusic, e.Volume,
         SqlBool(e.DefaultVolume), key});
    // No changed row means the account was deleted meanwhile, which the caller receives as
    // RowGoneError.
    if (changed == 0)
        throw RowGoneError(kRowGone.In(language));
}

} // namespace zelmora
