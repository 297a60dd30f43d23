/*
 * Holds the main menu as one static table of rows that TMainForm::BuildMenus turns into menus,
 * actions and separators, in table order. A row's Parent must name a Menu row that stands above
 * it, because AddMenuItem looks the parent up among the menus already built; a row whose parent it
 * cannot find goes on the menu bar. Each row's ObjectName is also the name ActionChosen routes by
 * and SetLanguageTexts finds the action by. Its RoleRule decides whether SetRole enables it.
 */
#include "ui/MainMenuTable.h"

namespace zelmora {

namespace {
using K = MenuItemRow::Kind;
using R = RoleRule;
// SetLanguageTexts skips separator rows and AddMenuItem gives them no text, so this caption is
// never shown.
constexpr BilingualText kLine = {"-", "-"};
} // namespace

// Built on the first call and kept for the program's life; callers get a reference, and BuildMenus
// copies it before appending the pages' own rows.
const std::vector<MenuItemRow>& MainMenuRows()
{
    // Submenus such as N38 and N39 have a Menu row inside another menu. Their Administrators rule
    // lands on the submenu's own action, so while it is disabled none of the items under it can be
    // reached.
    static const std::vector<MenuItemRow> rows = {
        {"N2", "", K::Menu, {"Administration", "系統管理"}, R::Always},
        {"N5", "N2", K::Item, {"Setting", "系統設定"}, R::Administrators},
        {"N43", "N2", K::Item, {"System Logs", "系統紀錄"}, R::Administrators},
        {"N10", "N2", K::Item, {"User Accounts", "使用者管理"}, R::Administrators},
        {"N42", "N2", K::Separator, kLine, R::Always},
        {"N40", "N2", K::Item, {"Export Configuration File", "匯出系統資料"}, R::Administrators},
        {"N41", "N2", K::Item, {"Import Configuration File", "匯入系統資料"}, R::Administrators},
        {"N6", "N2", K::Separator, kLine, R::Always},
        {"N21", "N2", K::Item, {"Login", "登入"}, R::LoggedOutOnly},
        {"N4", "N2", K::Item, {"Logout", "登出"}, R::BothRoles},
        {"N59", "N2", K::CheckedItem, {"Auto Login", "自動登入"}, R::Administrators},
        {"N9", "N2", K::Item, {"Change Password", "更換密碼"}, R::BothRoles},
        {"N7", "N2", K::Separator, kLine, R::Always},
        {"N23", "N2", K::Item, {"File Trans.", "轉檔工具"}, R::Always},
        {"N22", "N2", K::Separator, kLine, R::Always},
        {"N8", "N2", K::Item, {"Sys. off", "離開系統"}, R::Always},

        {"N3", "", K::Menu, {"Config. setting", "設定管理"}, R::Always},
        {"N11", "N3", K::Item, {"Station Set.", "廣播點設定"}, R::Administrators},
        {"N24", "N3", K::Separator, kLine, R::Always},
        {"N14", "N3", K::Item, {"Group Set.", "群組設定"}, R::Administrators},
        {"N16", "N3", K::Item, {"Group Naming", "群組名稱設定"}, R::Administrators},
        {"N25", "N3", K::Separator, kLine, R::Always},
        {"N38", "N3", K::Menu, {"Dial-in Broad.", "撥入廣播設定"}, R::Administrators},
        {"PBX1", "N38", K::Item, {"Ext. Set.", "分機廣播設定"}, R::Administrators},
        {"N37", "N38", K::Item, {"Peer-to-Peer Set.", "點對點廣播設定"}, R::Administrators},
        {"ATA1", "N38", K::Item, {"ATA Set.", "ATA廣播設定"}, R::Administrators},
        {"N56", "N3", K::Separator, kLine, R::Always},
        {"N57", "N3", K::Item, {"Earthquake Warning", "地震預警"}, R::Administrators},
        {"N58", "N3", K::Item, {"SNTP Settings", "自動對時"}, R::Administrators},

        {"N13", "", K::Menu, {"Broad. Mode", "廣播模式"}, R::Always},
        {"N15", "N13", K::Item, {"Group Broad.", "群組廣播"}, R::BothRoles},
        {"N20", "N13", K::Item, {"Station Broad.", "單點廣播"}, R::BothRoles},
        {"N17", "N13", K::Separator, kLine, R::Always},
        {"N45", "N13", K::Item, {"Broadcast Record", "廣播紀錄"}, R::Administrators},
        {"N39", "N13", K::Menu, {"Broad. Schedule", "排程廣播"}, R::Administrators},
        {"N46", "N39", K::Item, {"Schedule Summary", "排程總覽"}, R::Administrators},
        {"N47", "N39", K::Separator, kLine, R::Always},
        {"N28", "N39", K::Item, {"Monthy Schedule", "月排程"}, R::Administrators},
        {"N29", "N39", K::Separator, kLine, R::Always},
        {"N18", "N39", K::Item, {"Weeky Schedule", "周排程"}, R::Administrators},
        {"N30", "N39", K::Separator, kLine, R::Always},
        {"N19", "N39", K::Item, {"Fixed Date", "特定日排程"}, R::Administrators},
        {"N31", "N39", K::Separator, kLine, R::Always},
        {"N26", "N39", K::Item, {"Today Schedule", "當日排程"}, R::Administrators},
        {"N32", "N39", K::Separator, kLine, R::Always},
        {"N27", "N39", K::Item, {"Immediately Schedule", "立即執行排程"}, R::Administrators},
        {"N44", "N39", K::Separator, kLine, R::Always},

        // The seat monitor's own item; it stands on the menu bar and stays hidden unless debug tracing is on.
        {"N12", "", K::Item, {"Monitor", "監看台"}, R::Hidden},

        {"N33", "", K::Menu, {"Monitor", "監看"}, R::Always},
        {"N36", "N33", K::Item, {"Station Monitor", "設備看台"}, R::BothRoles},
    };
    return rows;
}

} // namespace zelmora
