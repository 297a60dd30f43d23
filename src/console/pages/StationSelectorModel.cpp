/*
 * Backs the group and station chooser: Show reads every group or station and splits them into
 * m_selected and m_unselected by the request's initial IDs, Select and Unselect move entries
 * between the two lists, and Confirm joins the chosen IDs and names sorted by ID. m_loaded records
 * whether the last Show read the whole table.
 */
#include "console/pages/StationSelectorModel.h"

#include "config/ConfigDatabase.h"
#include "config/DatabaseError.h"
#include "schedule/TargetList.h"

#include <algorithm>
#include <cctype>
#include <set>

namespace zelmora {
namespace {

constexpr PageText kSelectedGroups{"Selected Groups:", "已選群組:"};
constexpr PageText kSelectedStations{"Selected Stations:", "已選廣播點:"};
constexpr PageText kUnselectedGroups{"Unselected Groups:", "可選群組:"};
constexpr PageText kUnselectedStations{"Unselected Stations:", "可選廣播點:"};

std::string Lowered(std::string text)
{
    // Each character is passed as unsigned char, since tolower is undefined for negative values
    // other than EOF.
    std::transform(text.begin(), text.end(), text.begin(),
                   [](unsigned char character) { return static_cast<char>(std::tolower(character)); });
    return text;
}

// Moves the entries at `indexes` from `from` to the end of `to`, in their order in `from`.
void Move(std::vector<ChooserEntry>& from, std::vector<ChooserEntry>& to, const std::vector<int>& indexes)
{
    // The set drops repeated indexes, and an index outside the list never matches: from a, b, c, d
    // with indexes 3, 1, 1, `to` gains b then d and `from` keeps a, c.
    const std::set<int> moving(indexes.begin(), indexes.end());
    std::vector<ChooserEntry> kept;
    for (int index = 0; index < static_cast<int>(from.size()); ++index)
        (moving.count(index) != 0 ? to : kept).push_back(from[static_cast<size_t>(index)]);
    from = std::move(kept);
}

} // namespace

PageMessages StationSelectorModel::Show()
{
    m_selected.clear();
    m_unselected.clear();
    m_loaded = false;
    std::set<std::string> chosen;
    // Matching ignores case: an initial ID "ST01" selects the row "st01".
    for (const std::string& id : SplitTargetList(m_request.InitialIDs))
        chosen.insert(Lowered(id));

    const char* query = m_request.Type == TargetType::Group ? "select GroupID,Name FROM GroupInfo"
                                                            : "select CustomerNO,UserName FROM DeviceLists";
    try {
        for (const DatabaseRow& row : m_database.Query(query)) {
            ChooserEntry entry{row.Text(0), row.Text(1)};
            (chosen.count(Lowered(entry.ID)) != 0 ? m_selected : m_unselected).push_back(std::move(entry));
        }
    } catch (const DatabaseError& error) {
        // Only a DatabaseError is caught; both lists are emptied and m_loaded stays false, so
        // CanConfirm refuses.
        m_selected.clear();
        m_unselected.clear();
        return {{PageMessage::Kind::Result, error.what()}};
    }
    m_loaded = true;
    return {};
}

void StationSelectorModel::Select(const std::vector<int>& unselectedIndexes)
{
    Move(m_unselected, m_selected, unselectedIndexes);
}

void StationSelectorModel::Unselect(const std::vector<int>& selectedIndexes)
{
    Move(m_selected, m_unselected, selectedIndexes);
}

ChosenTargets StationSelectorModel::Confirm() const
{
    std::vector<ChooserEntry> sorted = m_selected;
    // IDs sort as text, so "10" comes before "9"; the stable sort keeps equal IDs in their list
    // order.
    std::stable_sort(sorted.begin(), sorted.end(),
                     [](const ChooserEntry& left, const ChooserEntry& right) { return left.ID < right.ID; });
    std::vector<std::string> ids;
    std::vector<std::string> names;
    for (const ChooserEntry& entry : sorted) {
        ids.push_back(entry.ID);
        names.push_back(entry.ShownText());
    }
    return {JoinTargetList(ids), JoinTargetList(names)};
}

std::string StationSelectorModel::SelectedCaption(int language) const
{
    return (m_request.Type == TargetType::Group ? kSelectedGroups : kSelectedStations).In(language);
}

std::string StationSelectorModel::UnselectedCaption(int language) const
{
    return (m_request.Type == TargetType::Group ? kUnselectedGroups : kUnselectedStations).In(language);
}

} // namespace zelmora
