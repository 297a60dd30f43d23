#pragma once

#include "console/pages/DeviceListModel.h"
#include "ui/pages/EditorPageSheet.h"

class QCheckBox;
class QLabel;
class QLineEdit;
class QSlider;

namespace zelmora {

// The station accounts page: the grid of DeviceLists and the editor box over
// DeviceListModel, which holds every rule; this class only draws and forwards.
class DeviceListSheet : public EditorPageSheet<DeviceListModel> {
    Q_OBJECT

public:
    DeviceListSheet(PageHost& host, QWidget* parent);

    void SetLanguageTexts(int language) override;

private:
    void ShowEditor() override;
    void TakeEditor() override;
    void ShowVolumeCaption();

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
};

} // namespace zelmora
