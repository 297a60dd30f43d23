/*
 * Keeps the names of the sixteen fixed groups in memory, reads them from GroupInfo, and stores
 * each edited name at once with an UPDATE keyed on GroupID. SetName skips the write when the name
 * is unchanged and otherwise runs Store for the checks and the write. SetName also remembers the
 * last refused text and its group, so the same refusal repeated stays silent. Load clears that
 * memory through ForgetRefusal, and so does any accepted name.
 */
#include "console/pages/GroupInfoModel.h"

#include "config/ConfigDatabase.h"
#include "config/DatabaseError.h"
#include "console/pages/SaveChecks.h"
#include "runtime/TextHelpers.h"

namespace zelmora {
namespace {

constexpr PageText kGroupGone{"write data error: the group does not exist.", "write data error: 群組不存在"};
constexpr PageText kGroupName{"Group Name", "群組名稱"};
constexpr PageText kGroupNameEmpty{"The group name cannot be empty.", "群組名稱不能空白"};
// Follows every refusal on a line of its own.
constexpr PageText kEscapeKeepsName{"Press Escape to keep the stored name.", "按Esc鍵可保留原來儲存的名稱"};

// The index of a stored GroupID, -1 when it is not one of "01" to "16".
int GroupIndex(const std::string& groupID)
{
    // A linear search over the sixteen generated IDs, so "1" or "17" gives -1.
    for (int index = 0; index < GroupInfoModel::kGroupCount; ++index)
        if (GroupInfoModel::GroupID(index) == groupID)
            return index;
    return -1;
}

} // namespace

const std::vector<GridColumn>& GroupInfoModel::Columns()
{
    static const std::vector<GridColumn> columns{{{"Group Broad.", "群組"}, 150}, {{"Group Name", "名稱"}, 300}};
    return columns;
}

std::string GroupInfoModel::GroupID(int index)
{
    const int number = index + 1;
    // Index 0 gives number 1, which becomes "0" and "1", so "01". Index 15 gives "16".
    return std::string(1, static_cast<char>('0' + number / 10)) + static_cast<char>('0' + number % 10);
}

PageMessages GroupInfoModel::Load()
{
    ForgetRefusal();
    try {
        const DatabaseRows rows = m_database.Query("select GroupID,Name FROM GroupInfo ORDER BY GroupID");
        // The names are emptied only after the query succeeded, so a failed read keeps the old
        // ones. Rows whose GroupID is outside "01" to "16" are skipped, and groups with no row
        // stay empty.
        m_names = {};
        for (const DatabaseRow& row : rows) {
            const int index = GroupIndex(row.Text(0));
            if (index >= 0)
                m_names[static_cast<size_t>(index)] = row.Text(1);
        }
    } catch (const DatabaseError& error) {
        return {{PageMessage::Kind::Result, error.what()}};
    }
    return {};
}

PageMessages GroupInfoModel::SetName(int index, const std::string& name, int language)
{
    if (index < 0 || index >= kGroupCount)
        return {};
    // An unchanged name is not written and counts as accepted, which also clears any remembered
    // refusal.
    PageMessages refusal = name == Name(index) ? PageMessages{} : Store(index, name, language);
    if (refusal.empty()) {
        ForgetRefusal();
        return {};
    }
    // The same group and text as the last refusal give no message, although Store has already
    // tried the write again.
    if (index == m_refusedIndex && name == m_refusedName)
        return {};
    m_refusedIndex = index;
    m_refusedName = name;
    // Each message gets the Escape hint on a line of its own.
    for (PageMessage& message : refusal)
        message.text += "\n" + kEscapeKeepsName.In(language);
    return refusal;
}

void GroupInfoModel::ForgetRefusal()
{
    m_refusedIndex = -1;
    m_refusedName.clear();
}

PageMessages GroupInfoModel::Store(int index, const std::string& name, int language)
{
    // Lists and choosers show a group by its name.
    if (TrimText(name).empty())
        return {{PageMessage::Kind::Check, kGroupNameEmpty.In(language)}};
    const std::string tooLong = FailedNameLengthCheck(kGroupName, name, language);
    if (!tooLong.empty())
        return {{PageMessage::Kind::Check, tooLong}};
    try {
        // Zero rows changed means no GroupInfo row has this GroupID. That case is reported as a
        // result, not a check.
        if (m_database.Execute("UPDATE GroupInfo SET Name=? WHERE GroupID=?", {name, GroupID(index)}) == 0)
            return {{PageMessage::Kind::Result, kGroupGone.In(language)}};
    } catch (const DatabaseError& error) {
        return {{PageMessage::Kind::Result, error.what()}};
    }
    // The cached name changes only after the write succeeded, so on a refusal or failure
    // Name(index) stays the stored name.
    m_names[static_cast<size_t>(index)] = name;
    return {};
}

} // namespace zelmora
