#pragma once

#include "console/pages/PbxInfoModel.h"
#include "ui/pages/ConsolePage.h"

class QCheckBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QSpinBox;

namespace zelmora {

class ToneVolumeControls;

// The PBX login and voice-menu page over PbxInfoModel. Save hands the new
// record to the core as a whole and restarts the window's RegisterTimer;
// the state label follows the registration on the 400 ms tick.
class PBXInfoSheet : public ConsolePage {
    Q_OBJECT

public:
    PBXInfoSheet(PageHost& host, QWidget* parent);

    // In modify mode the typed values stay; in browse mode the page shows the running record.
    void PageShow() override;
    void SetLanguageTexts(int language) override;
    void Tick400ms() override;

    const PbxInfoModel& Model() const { return m_model; }

private:
    void Run(const PageMessages& messages);
    void ShowEditor();
    void TakeEditor();
    void ShowRegisterState();
    // The saved record replaces the running one, then registration starts afresh once.
    void ApplyRecord(const PBX_INFO& record);

    PbxInfoModel m_model;
    QGroupBox* m_pbxBox;
    QGroupBox* m_ivrBox;
    QCheckBox* m_register;
    QLineEdit* m_serverIP;
    QSpinBox* m_serverPort;
    QLineEdit* m_userName;
    QLineEdit* m_userPassword;
    QSpinBox* m_interval;
    QCheckBox* m_ivrInspect;
    QLineEdit* m_ivrPassword;
    ToneVolumeControls* m_tones;
    QPushButton* m_modify;
    QPushButton* m_save;
    QPushButton* m_cancel;
    QLabel* m_state;
};

} // namespace zelmora
