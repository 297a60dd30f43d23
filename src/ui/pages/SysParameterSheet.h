#pragma once

#include "console/pages/ConfigurationTransfer.h"
#include "console/pages/SysParameterModel.h"
#include "ui/pages/ConsolePage.h"
#include "ui/pages/ControlTexts.h"

class QComboBox;
class QLabel;
class QPushButton;
class QSlider;
class QSpinBox;

namespace zelmora {

class WindowSettingsBoxes;

// The system parameter page: the server's SIP address and port (Modify,
// Confirm, Cancel), the default microphone source, the input volume of each
// capture device, and the window's own settings boxes (tool bar, system
// log, language), which the main window handles. The configuration export
// and import of the system menu (N40, N41) belong to this page's row.
class SysParameterSheet : public ConsolePage {
    Q_OBJECT

public:
    SysParameterSheet(PageHost& host, QWidget* parent);

    void PageShow() override;
    void SetLanguageTexts(int language) override;
    void ActionTriggered(const QString& actionName) override;

    static const std::vector<ControlText>& Texts();

protected:
    // The folder dialog, opened at `startFolder`; "" when the operator cancels. Tests answer it.
    virtual QString ChooseFolder(const QString& title, const QString& startFolder);

private:
    void BuildAddressEditor();
    QWidget* BuildDefaultSource();
    QWidget* BuildInputVolume();
    void Modify();
    void Confirm();
    void Cancel();
    void ShowEditor(bool editing);
    void DefaultSourceChanged(const QString& text);
    void VolumeDeviceChanged();
    void VolumeMoved(int position);
    void ShowVolumeLabel();
    void ExportConfiguration();
    void ImportConfiguration();
    using TransferStep = ConfigurationTransfer::Result (ConfigurationTransfer::*)(const std::string&, int) const;
    // Asks for the folder, runs the step there and shows its result.
    void Transfer(const PageText& folderTitle, TransferStep step);

    SysParameterModel m_model;
    ConfigurationTransfer m_transfer;
    QWidget* m_addressEditor;
    QComboBox* spSkinComboBox1;
    QSpinBox* spSkinNumericEdit1;
    QPushButton* spSkinButton1;
    QPushButton* spSkinButton2;
    QPushButton* spSkinButton3;
    QComboBox* spSkinComboBox21;
    QComboBox* spSkinComboBox4;
    QLabel* spSkinLabel50;
    QSlider* RzTrackBar1;
    WindowSettingsBoxes* m_windowSettings;
};

} // namespace zelmora
