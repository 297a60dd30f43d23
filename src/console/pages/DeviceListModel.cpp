/*
 * Maps DeviceLists rows to the station grid and the station editor. This covers reading and
 * decoding rows, cell texts, proposals for a new account, save checks, and the insert, update and
 * delete statements. Passwords are stored encoded, decoded when read and masked in the grid. Erase
 * removes a station and its group memberships in one transaction. An update that matches no row
 * throws RowGoneError.
 */
#include "console/pages/DeviceListModel.h"

#include "config/ConfigDatabase.h"
#include "config/DatabaseError.h"
#include "config/DatabaseTransaction.h"
#include "console/pages/AccountPassword.h"
#include "console/pages/CustomerNumbers.h"
#include "console/pages/EditorPageTexts.h"
#include "console/pages/SaveChecks.h"
#include "console/pages/StationVolume.h"
#include "runtime/TextHelpers.h"

namespace zelmora {
namespace {

constexpr PageText kStationName{"Station Name", "廣播點名稱"};
constexpr PageText kAccountGone{"write data error: the account no longer exists.", "write data error: 帳號已不存在"};

// Fields are read by position from "select *", so the indices follow the table's column order.
// Columns 5 and 8 to 10 are not taken.
DeviceListRow DeviceListRowFrom(const DatabaseRow& stored)
{
    DeviceListRow row;
    row.CustomerNO = stored.Text(0);
    row.Password = DecodeAccountPassword(stored.Text(1));
    row.UseState = stored.Flag(2);
    row.UserName = stored.Text(3);
    row.NoteText = stored.Text(4);
    row.HostInfo = stored.Text(6);
    row.HostPort = stored.Text(7);
    row.ETime = stored.Text(11);
    row.LocalIP = stored.Text(12);
    row.LocalPort = stored.Text(13);
    row.Volume = VolumeFromStoredText(stored.Text(14));
    return row;
}

} // namespace

// The eleven columns are in the order of CellText's indices 0 to 10.
const std::vector<GridColumn>& DeviceListModel::Columns()
{
    static const std::vector<GridColumn> columns{
        {{"Login ID", "登入帳號"}, 80},       {{"Password", "登入密碼"}, 80},
        {{"Enable", "啟用狀態"}, 80},         {{"Station Name", "廣播點名稱"}, 80},
        {{"Remark", "備註"}, 150},            {{"IP", "IP"}, 100},
        {{"Port", "Port"}, 60},               {{"Regist Expire", "登入到期時間"}, 150},
        {{"Local IP", "本機IP"}, 100},        {{"Local Port", "本機Port"}, 60},
        {{"Default Vol.", "預設音量"}, 60},
    };
    return columns;
}

std::string DeviceListModel::CellText(const DeviceListRow& row, int column, int language) const
{
    switch (column) {
    case 0: return row.CustomerNO;
    // A password is never shown. A stored one shows as the mask, and an empty one as blank, so a
    // missing password can still be seen.
    case kPasswordColumn: return row.Password.empty() ? std::string() : kMaskedPassword;
    case 2: return YesNoText(row.UseState, language);
    case 3: return row.UserName;
    case 4: return row.NoteText;
    case 5: return row.HostInfo;
    case 6: return row.HostPort;
    case 7: return row.ETime;
    case 8: return row.LocalIP;
    case 9: return row.LocalPort;
    case 10: return std::to_string(row.Volume);
    // A column index outside 0 to 10 shows nothing.
    default: return {};
    }
}

std::vector<DeviceListRow> DeviceListModel::ReadRows()
{
    std::vector<DeviceListRow> rows;
    // No ORDER BY is given, so rows come in the order the database returns them.
    for (const DatabaseRow& stored : m_database.Query("select * from DeviceLists"))
        rows.push_back(DeviceListRowFrom(stored));
    return rows;
}

void DeviceListModel::ProposeNew(PageMessages& messages)
{
    // The next number may add a read error to messages. The password is freshly generated each
    // time.
    m_editor.CustomerNO = GetNextCustomerNo(m_database, messages);
    m_editor.Password = GenerateAccountPassword();
}

void DeviceListModel::Erase(const std::string& key)
{
    DatabaseConnection connection = m_database.Open();
    DatabaseTransaction transaction(connection);
    connection.Execute("DELETE FROM DeviceLists WHERE CustomerNO=?", {key});
    // A later station given the same number must not silently join the old groups.
    connection.Execute("DELETE FROM DeviceGroup WHERE CustomerNO=?", {key});
    // Both deletes take effect together or not at all.
    transaction.Commit();
}

DeviceListEditor DeviceListModel::EditorFrom(const DeviceListRow& row) const
{
    // The aggregate's order is number, password, name, note, enabled, volume.
    return {row.CustomerNO, row.Password, row.UserName, row.NoteText, row.UseState, row.Volume};
}

void DeviceListModel::ClearEditor(bool enabled)
{
    m_editor = {};
    m_editor.Enabled = enabled;
    // A cleared editor starts at the default volume for new accounts, not at zero.
    m_editor.Volume = kNewAccountVolume;
}

std::string DeviceListModel::FailedCheck(int language)
{
    // Number checks run only when adding. They run in order (empty, digits, length, group clash,
    // already in use) and return the first failure's text.
    if (m_modes.Mode() == EditorMode::New) {
        const std::string& number = m_editor.CustomerNO;
        if (number.empty())
            return kLoginIdEmpty.In(language);
        if (!IsDigitString(number))
            return kLoginIdDigits.In(language);
        const std::string length = FailedAccountNumberLengthCheck(number, language);
        if (!length.empty())
            return length;
        if (GroupIDExists(m_database, number))
            return kLoginIdIsGroup.In(language);
        // A DatabaseError thrown here leaves FailedCheck uncaught.
        if (CustomerNoInUse(m_database, number))
            return kCustomerNoInUse.In(language);
    }
    if (m_editor.Password.empty())
        return kPasswordEmpty.In(language);
    return FailedNameLengthCheck(kStationName, m_editor.UserName, language);
}

void DeviceListModel::Write(EditorMode mode, const std::string& key, int language)
{
    DatabaseConnection connection = m_database.Open();
    // Encoded once and used by both the insert and the update.
    const std::string password = EncodeAccountPassword(m_editor.Password);
    if (mode == EditorMode::New) {
        // Only these six columns are set; the rest take the table's defaults.
        connection.Execute("INSERT INTO DeviceLists (CustomerNO,CustomerPwd,UseState,UserName,NoteText,Volume) "
                           "VALUES(?,?,?,?,?,?)",
                           {key, password, SqlBool(m_editor.Enabled), m_editor.UserName, m_editor.NoteText,
                            m_editor.Volume});
        return;
    }
    const int changed = connection.Execute(
        "UPDATE DeviceLists SET CustomerPwd=?,UseState=?,UserName=?,NoteText=?,Volume=? WHERE CustomerNO=?",
        {password, SqlBool(m_editor.Enabled), m_editor.UserName, m_editor.NoteText, m_editor.Volume, key});
    // A changed count of 0 means no row has this number any more, so the edit is reported as
    // failed rather than saved.
    if (changed == 0)
        throw RowGoneError(kAccountGone.In(language));
}

} // namespace zelmora
