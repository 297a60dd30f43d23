#pragma once

#include "config/SettingsRecords.h"
#include "console/pages/EditorModeMachine.h"
#include "console/pages/PageMessage.h"
#include "console/pages/PageText.h"

#include <array>
#include <string>
#include <vector>

namespace zelmora {

class ConsoleCore;

// One entry of the alarm page's group list.
struct EqWarningGroup {
    std::string GroupID; // "01" .. "16"
    std::string Text;    // "03(Lobby)", or "03" without a name
};

// A weekday box of the alarm page: its control, the Day index it shows
// (0 Sunday .. 6 Saturday) and its caption.
struct EqWarningDayBox {
    const char* ObjectName;
    int DayIndex;
    PageText Caption;
};

// The rules of the earthquake alarm page: the group list, the browse/modify
// modes, and Save into "history.ini" and the console's record.
class EqWarningModel {
public:
    explicit EqWarningModel(ConsoleCore& core) : m_core(core) {}

    // The boxes in their order on the page, Monday first.
    static const std::array<EqWarningDayBox, 7>& DayBoxes();
    static std::string GroupText(const std::string& groupID, const std::string& name);
    // The folder label: whether the alarm folder was there at start-up.
    static std::string PresenceText(bool present, int language);

    // The page is shown: unless an edit is under way, the group list is read
    // again (in GroupID order, each entry standing for its own GroupID) and
    // the fields show the record. A failed read leaves the list empty.
    void Show();
    void Modify();
    // Back to browse; the fields show the record again.
    void Cancel();
    // Refuses an enabled alarm without a group or an alarm file, since it could
    // never start; a settings file that cannot be written is said and keeps the
    // editor open, the record unchanged.
    PageMessages Save(int language);

    const EditorModeMachine& Modes() const { return m_modes; }
    const std::vector<EqWarningGroup>& Groups() const { return m_groups; }
    // The list position of the fields' group; -1 for none or one not in the list.
    int GroupPosition() const;
    // The GroupID at a list position; "" for -1 or a position out of the list.
    std::string GroupAt(int position) const;
    // The settings as the fields hold them (FolderPresent and InProgress unused).
    EARTHQUAKE_WARNING& Fields() { return m_fields; }
    // Whether the stored folder exists now: the trigger watches it whenever
    // it does, so the page shows it as it is, not as it was at start-up.
    bool FolderPresent() const;
    // Where the folder picker opens: the default alarm folder beside the program, when it exists.
    std::string PickerStartFolder() const;

private:
    void LoadGroups();

    ConsoleCore& m_core;
    EditorModeMachine m_modes;
    std::vector<EqWarningGroup> m_groups;
    EARTHQUAKE_WARNING m_fields;
};

} // namespace zelmora
