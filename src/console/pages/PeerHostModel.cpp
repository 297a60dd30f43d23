/*
 * Backs the peer hosts page: reads the DMZ table ordered by address, turns each stored row into a
 * PeerHostRow, and gives the grid its columns and cell texts. The editor base's hooks are filled
 * in here: a fresh editor, the Save checks, the add or modify write and the delete. In add mode
 * the check rewrites the typed address into its printed IPv4 form and refuses one already stored.
 * Every value reaches SQL as a bound parameter. CanonicalIPv4 is shared with the PBX page, which
 * normalises its server address with it.
 */
#include "console/pages/PeerHostModel.h"

#include "config/ConfigDatabase.h"
#include "config/DatabaseError.h"
#include "console/pages/EditorPageTexts.h"
#include "console/pages/SaveChecks.h"
#include "console/pages/StationVolume.h"

#include <arpa/inet.h>

namespace zelmora {
namespace {

constexpr PageText kHostName{"Peer Name", "廣播點名稱"};
constexpr PageText kAddressEmpty{"Peer IP is empty.", "廣播點IP不能空白"};
constexpr PageText kAddressInvalid{"Peer IP must be an IPv4 address such as 192.168.1.20.",
                                   "廣播點IP必須是IPv4位址,例如192.168.1.20"};
constexpr PageText kAddressInUse{"This Peer IP is already in the list.", "此廣播點IP已存在"};

// Reads columns by position, so it relies on the DMZ column order: address, name, enable flag,
// note, two tone files, volume, default-volume flag.
PeerHostRow PeerHostRowFrom(const DatabaseRow& stored)
{
    PeerHostRow row;
    row.HostAddr = stored.Text(0);
    row.HostName = stored.Text(1);
    row.UseState = stored.Flag(2);
    row.NoteText = stored.Text(3);
    row.PromptMusic = stored.Text(4);
    row.EndMusic = stored.Text(5);
    // The volume arrives as stored text and is converted by VolumeFromStoredText.
    row.Volume = VolumeFromStoredText(stored.Text(6));
    row.DefaultVolume = stored.Flag(7);
    return row;
}

} // namespace

std::optional<std::string> CanonicalIPv4(const std::string& text)
{
    in_addr address{};
    // inet_pton must return exactly 1; both 0, for text that is not dotted IPv4, and -1 are
    // refused.
    if (inet_pton(AF_INET, text.c_str(), &address) != 1)
        return std::nullopt;
    // INET_ADDRSTRLEN holds the longest dotted form plus its terminator, so the printed address
    // always fits.
    char printed[INET_ADDRSTRLEN] = {};
    if (inet_ntop(AF_INET, &address, printed, sizeof printed) == nullptr)
        return std::nullopt;
    return std::string(printed);
}

const std::vector<GridColumn>& PeerHostModel::Columns()
{
    // Built once on first call; each entry holds both header languages and a width, in the order
    // of CellText's column numbers.
    static const std::vector<GridColumn> columns{
        {{"Peer IP", "廣播點IP"}, 120},        {{"Peer Name", "廣播點名稱"}, 120},
        {{"Enable", "啟用"}, 120},             {{"Presage Tone", "排程前奏音"}, 250},
        {{"Terminate Tone", "排程結束音"}, 250}, {{"Default Vol.", "預設音量"}, 80},
        {{"Setting Vol.", "指定音量"}, 80},    {{"Remark", "備註"}, 150},
    };
    return columns;
}

std::string PeerHostModel::CellText(const PeerHostRow& row, int column, int language)
{
    // Column numbers follow Columns(): column 5 gives the default-volume flag as yes or no, column
    // 6 the volume as a number, and an unknown column an empty cell.
    switch (column) {
    case 0: return row.HostAddr;
    case 1: return row.HostName;
    case 2: return YesNoText(row.UseState, language);
    case 3: return row.PromptMusic;
    case 4: return row.EndMusic;
    case 5: return YesNoText(row.DefaultVolume, language);
    case 6: return std::to_string(row.Volume);
    case 7: return row.NoteText;
    default: return {};
    }
}

std::vector<PeerHostRow> PeerHostModel::ReadRows()
{
    std::vector<PeerHostRow> rows;
    for (const DatabaseRow& stored : m_database.Query("select * from DMZ ORDER BY HostAddr"))
        rows.push_back(PeerHostRowFrom(stored));
    return rows;
}

void PeerHostModel::Erase(const std::string& key)
{
    // Bound, so no typed address can widen the statement to other rows.
    m_database.Execute("DELETE FROM DMZ WHERE HostAddr=?", {key});
}

void PeerHostModel::ClearEditor(bool enabled)
{
    // A new row starts from the struct defaults, enabled as the caller says, keeping each
    // station's own volume, with the new-account volume preset.
    m_editor = {};
    m_editor.UseState = enabled;
    m_editor.DefaultVolume = true;
    m_editor.Volume = kNewAccountVolume;
}

std::string PeerHostModel::FailedCheck(int language)
{
    // The first failure wins, in a fixed order: name length, sound files, then, in add mode only,
    // the address.
    const std::string name = FailedNameLengthCheck(kHostName, m_editor.HostName, language);
    if (!name.empty())
        return name;
    const std::string file = FailedSoundFileCheck({m_editor.PromptMusic, m_editor.EndMusic}, language);
    if (!file.empty())
        return file;
    // In modify mode the address is the row's key and cannot be typed.
    if (m_modes.Mode() != EditorMode::New)
        return {};
    if (m_editor.HostAddr.empty())
        return kAddressEmpty.In(language);
    const std::optional<std::string> address = CanonicalIPv4(m_editor.HostAddr);
    if (!address)
        return kAddressInvalid.In(language);
    // The printed form is stored back before the duplicate query, so the lookup and the later
    // insert use the same text, and a differently typed form of a stored address is still found.
    m_editor.HostAddr = *address;
    // Any returned row means the address is already a DMZ key.
    if (!m_database.Query("SELECT 1 FROM DMZ WHERE HostAddr=?", {*address}).empty())
        return kAddressInUse.In(language);
    return {};
}

void PeerHostModel::Write(EditorMode mode, const std::string& key, int language)
{
    const PeerHostRow& e = m_editor;
    // In add mode `key` is written as HostAddr; the other fields come from the editor.
    if (mode == EditorMode::New) {
        m_database.Execute("INSERT INTO DMZ (HostAddr, HostName, UseState, NoteText, PromptMusic, EndMusic, Volume, "
                           "DefaultVolume) VALUES(?,?,?,?,?,?,?,?)",
                           {key, e.HostName, SqlBool(e.UseState), e.NoteText, e.PromptMusic, e.EndMusic, e.Volume,
                            SqlBool(e.DefaultVolume)});
        return;
    }
    // Modify never changes HostAddr: the row is found by `key`, and the seven other fields are
    // replaced.
    const int changed = m_database.Execute("UPDATE DMZ SET HostName=?,UseState=?,NoteText=?,PromptMusic=?,EndMusic=?,"
                                           "Volume=?,DefaultVolume=? WHERE HostAddr=?",
                                           {e.HostName, SqlBool(e.UseState), e.NoteText, e.PromptMusic, e.EndMusic,
                                            e.Volume, SqlBool(e.DefaultVolume), key});
    // No changed row means the row was deleted after the grid was read; the error carries its text
    // in the page language.
    if (changed == 0)
        throw RowGoneError(kRowGone.In(language));
}

} // namespace zelmora
