#pragma once

#include "console/pages/LoginRole.h"

#include <QWidget>

namespace zelmora {

class PageHost;

// One page of the main window's page control. The window reaches a page only
// through these hooks; each has a default that does nothing, so a page
// overrides what it needs. Every hook runs on the window thread.
class ConsolePage : public QWidget {
    Q_OBJECT

public:
    // The page table sets the objectName to the sheet's name.
    ConsolePage(PageHost& host, QWidget* parent);

    // The page became the active page (not run again while it stays active).
    virtual void PageShow() {}
    // The language pass: 1 Chinese, anything else English. It never blanks a
    // text that shows a state (a live broadcast keeps saying so).
    virtual void SetLanguageTexts(int /*language*/) {}
    // Every window message the window handles (WindowMessages.h), after the
    // window's own handling, with the posting session's seat (kNoSeat for none).
    virtual void WindowMessage(int /*message*/, int /*seat*/) {}
    // The 400 ms tick of PresentTimer, running from start-up stage two.
    virtual void Tick400ms() {}
    // The 2 s tick of ShowDeviceTimer, running from the window's creation.
    // By default it refreshes the station views, as WM_REFRESH_DEVICE_VIEW does.
    virtual void Tick2s() { RefreshStationViews(); }
    // After a login or logout, once the menus and the tool bar follow the role.
    virtual void RoleChanged(LoginRole /*role*/) {}
    // WM_REFRESH_DEVICE_VIEW and the 2 s tick: a page with a station view refreshes it while it is active.
    virtual void RefreshStationViews() {}
    // A menu item or tool-bar button that this page's table row owns was chosen.
    virtual void ActionTriggered(const QString& /*actionName*/) {}

protected:
    PageHost& Host() const { return m_host; }
    // Whether this page is the page control's active page.
    bool IsActivePage() const;

private:
    PageHost& m_host;
};

} // namespace zelmora
