#pragma once

#include "console/pages/PageMessage.h"
#include "console/pages/ScheduleEditorModel.h"

#include <string>
#include <vector>

namespace zelmora {

class ConfigDatabase;

// A group or station as the chooser lists it.
struct ChooserEntry {
    std::string ID;
    std::string Name;

    // The list shows the name, or the ID for a target without one.
    const std::string& ShownText() const { return Name.empty() || Name == " " ? ID : Name; }
};

// What the chooser hands back to the calling page: the chosen IDs sorted by
// ID and their names (the ID where a target has no name), both comma lists.
struct ChosenTargets {
    std::string IDs;
    std::string Names;
};

// The rules of the group and station chooser: every group or every station,
// split into the chosen and the not-chosen list, entries moved between them,
// and the confirmed choice. Nothing is written to the database.
class StationSelectorModel {
public:
    explicit StationSelectorModel(ConfigDatabase& database) : m_database(database) {}

    // A "..." button of a schedule page: who called, for which type, with which IDs.
    void Open(const TargetChooserRequest& request) { m_request = request; }
    const TargetChooserRequest& Request() const { return m_request; }

    // Rebuilds both lists from the database; entries moved and not confirmed are forgotten.
    PageMessages Show();
    const std::vector<ChooserEntry>& Selected() const { return m_selected; }
    const std::vector<ChooserEntry>& Unselected() const { return m_unselected; }

    // Moves the entries at the indexes (in any order) to the end of the
    // other list, keeping their order.
    void Select(const std::vector<int>& unselectedIndexes);
    void Unselect(const std::vector<int>& selectedIndexes);

    // Confirm is refused after a failed load, which would otherwise hand the
    // page an empty choice and drop its targets.
    bool CanConfirm() const { return m_loaded; }
    ChosenTargets Confirm() const;

    std::string SelectedCaption(int language) const;
    std::string UnselectedCaption(int language) const;

private:
    ConfigDatabase& m_database;
    TargetChooserRequest m_request{"", TargetType::Group, ""};
    std::vector<ChooserEntry> m_selected;
    std::vector<ChooserEntry> m_unselected;
    bool m_loaded = false;
};

} // namespace zelmora
