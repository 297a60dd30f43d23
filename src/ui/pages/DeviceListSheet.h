#pragma once

#include "console/pages/DeviceListModel.h"
#include "ui/pages/ConsolePage.h"
#include "ui/pages/EditorButtonSet.h"

class QCheckBox;
class QLabel;
class QLineEdit;
class QSlider;
class QTableWidget;

namespace zelmora {

// The station accounts page: the grid of DeviceLists and the editor box over
// DeviceListModel, which holds every rule; this class only draws and forwards.
class DeviceListSheet : public ConsolePage {
    Q_OBJECT

public:
    DeviceListSheet(PageHost& host, QWidget* parent);

    // Showing the page returns it to browse mode and reloads it.
    void PageShow() override;
    void SetLanguageTexts(int language) override;

    const DeviceListModel& Model() const { return m_model; }

private:
    void Run(const PageMessages& messages);
    void ShowModel();
    void ShowRows();
    void ShowEditor();
    void TakeEditor();
    void ShowVolumeCaption();

    DeviceListModel m_model;
    QTableWidget* m_grid;
    QLineEdit* m_loginId;
    QLineEdit* m_password;
    QCheckBox* m_showPassword;
    QLineEdit* m_stationName;
    QCheckBox* m_enabled;
    QLineEdit* m_remark;
    QSlider* m_volume;
    QLabel* m_volumeCaption;
    // The caption names the slider's value once a volume has been shown.
    bool m_volumeShown = false;
    EditorButtonSet m_buttons;
};

} // namespace zelmora
