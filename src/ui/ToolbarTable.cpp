/*
 * Holds the fixed description of the ten tool-bar buttons in one table, built once and shared by
 * reference. Each row ties a button's object name, hint texts, icon, role rule and settings check
 * box together.
 */
#include "ui/ToolbarTable.h"

namespace zelmora {

const std::array<ToolbarRow, 10>& ToolbarRows()
{
    using Role = RoleRule;
    // A function-local static, so it is built on the first call (thread-safe in C++11). The row's
    // position, not the number in its object name, gives its place: spSkinSpeedButton7 is the
    // second row.
    static const std::array<ToolbarRow, 10> rows = {{
        {"spSkinSpeedButton1", {"Setting", "系統設定"}, "preferences-system", Role::Administrators, "spSkinCheckBox18"},
        {"spSkinSpeedButton7", {"Immediately Schedule", "立即執行排程"}, "media-playback-start", Role::Administrators,
         "spSkinCheckBox19"},
        {"spSkinSpeedButton11", {"Today Schedule", "當日排程"}, "appointment-soon", Role::Administrators,
         "spSkinCheckBox20"},
        {"spSkinSpeedButton3", {"Fixed Date Schedule", "特定日排程"}, "task-due", Role::Administrators,
         "spSkinCheckBox21"},
        {"spSkinSpeedButton5", {"Weeky Schedule", "周排程"}, "document-open-recent", Role::Administrators,
         "spSkinCheckBox22"},
        {"spSkinSpeedButton12", {"Monthy Schedule", "月排程"}, "x-office-calendar", Role::Administrators,
         "spSkinCheckBox23"},
        {"spSkinSpeedButton6", {"Station Broad.", "單點廣播"}, "audio-speakers", Role::BothRoles, "spSkinCheckBox24"},
        {"spSkinSpeedButton8", {"Group Broad.", "群組廣播"}, "network-workgroup", Role::BothRoles, "spSkinCheckBox25"},
        {"spSkinSpeedButton9", {"Cut All broadcasting", "切斷線上廣播"}, "process-stop", Role::Administrators,
         "spSkinCheckBox26"},
        {"spSkinSpeedButton10", {"Logout", "登出"}, "system-log-out", Role::BothRoles, "spSkinCheckBox27"},
    }};
    // The reference stays valid until the program ends.
    return rows;
}

} // namespace zelmora
