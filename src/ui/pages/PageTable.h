#pragma once

#include "ui/MainMenuTable.h"

#include <QString>

#include <vector>

class QWidget;

namespace zelmora {

class ConsolePage;
class PageHost;

using PageFactory = ConsolePage* (*)(PageHost& host, QWidget* parent);

// The factory of a page class: PageRow{"SysUserInfoSheet", MakePage<SysUserInfoSheet>, ...}.
template <typename Page>
ConsolePage* MakePage(PageHost& host, QWidget* parent)
{
    return new Page(host, parent);
}

// One page of the window: how it is made and which menu items and tool-bar
// buttons belong to it. The window reaches a page only through its row.
struct PageRow {
    const char* SheetName;            // the page's objectName
    PageFactory Create;               // nullptr: a PlaceholderSheet until the page is built
    std::vector<const char*> Shows;   // menu items and tool-bar buttons that show the page
    std::vector<const char*> Owns;    // further actions routed to the page's ActionTriggered
    std::vector<MenuItemRow> MenuItems = {}; // items of its own beyond the main menu, appended to their menu
};

// Every page of the window, in the page control's order.
std::vector<PageRow> StandardPageTable();

} // namespace zelmora
