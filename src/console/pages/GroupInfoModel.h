#pragma once

#include "console/pages/GridTexts.h"
#include "console/pages/PageMessage.h"

#include <array>
#include <string>
#include <vector>

namespace zelmora {

class ConfigDatabase;

// The rules of the group names page: the sixteen fixed groups "01" to "16"
// and their names in GroupInfo. Every finished edit of a name is stored at
// once; there are no modes.
class GroupInfoModel {
public:
    static constexpr int kGroupCount = 16;

    explicit GroupInfoModel(ConfigDatabase& database) : m_database(database) {}

    static const std::vector<GridColumn>& Columns();
    // "01" for index 0 to "16" for index 15.
    static std::string GroupID(int index);

    // Reads the names, each placed by its GroupID; a group without a row has
    // no name. A failed read keeps the names shown before.
    PageMessages Load();
    // The stored name of the group at index 0 to 15.
    const std::string& Name(int index) const { return m_names.at(static_cast<size_t>(index)); }
    // Stores a group's new name; an empty one or one longer than
    // kMaxNameLength is refused. When the name is refused or the write fails,
    // Name(index) is still the stored name, which the page then shows again.
    PageMessages SetName(int index, const std::string& name, int language);

private:
    ConfigDatabase& m_database;
    std::array<std::string, kGroupCount> m_names;
};

} // namespace zelmora
