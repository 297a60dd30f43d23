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
    // Name(index) is still the stored name, which the page then shows again,
    // while the typed text waits in the name's editor. The refusal says that
    // Escape leaves that editor, and it is said once per typed text: the same
    // text refused again (each click outside the editor ends the edit anew)
    // gives no message; a write is still tried each time.
    PageMessages SetName(int index, const std::string& name, int language);
    // The operator left the name's editor without storing (Escape): the next
    // refusal is said again, whatever its text.
    void ForgetRefusal();

private:
    // Checks and writes the name; the refusal or failure, if any.
    PageMessages Store(int index, const std::string& name, int language);

    ConfigDatabase& m_database;
    std::array<std::string, kGroupCount> m_names;
    // The text refused last and its group, -1 when none is remembered.
    int m_refusedIndex = -1;
    std::string m_refusedName;
};

} // namespace zelmora
