#pragma once

#include "console/pages/StationMonitor.h"
#include "ui/pages/ConsolePage.h"

#include <string>

class QGroupBox;
class QListWidget;

namespace zelmora {

// The station monitor: one icon per station with the picture of its on-line
// and sound state, refreshed every 2 s while shown. An administrator selects
// a station to listen to it on the console's sound card.
class StationMonitorSheet : public ConsolePage {
    Q_OBJECT
public:
    StationMonitorSheet(PageHost& host, QWidget* parent);

    void PageShow() override;
    void SetLanguageTexts(int language) override;
    void RoleChanged(LoginRole role) override;
    // The 2 s tick and WM_REFRESH_DEVICE_VIEW: the whole show step while this is the active page.
    void RefreshStationViews() override;

    // The refresh alone (FillStationMonitorView), without the role check.
    void FillStationMonitorView();

private:
    void ApplyRole();
    void ListenChanged();

    StationMonitor m_monitor;
    // The station selected before the latest selection change.
    std::string m_selectedStation;

    QGroupBox* spSkinGroupBox36;
    QListWidget* spSkinListView4;
};

} // namespace zelmora
