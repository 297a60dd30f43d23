#pragma once

#include "console/pages/AtaListModel.h"
#include "ui/pages/EditorPageSheet.h"

class QCheckBox;
class QLineEdit;

namespace zelmora {

class ToneVolumeControls;

// The ATA accounts page: the grid of AtaList and the editor box over
// AtaListModel, which holds every rule; this class only draws and forwards.
class ATASheet : public EditorPageSheet<AtaListModel> {
    Q_OBJECT

public:
    ATASheet(PageHost& host, QWidget* parent);

    void SetLanguageTexts(int language) override;

private:
    void ShowEditor() override;
    void TakeEditor() override;

    QLineEdit* m_loginId;
    QLineEdit* m_password;
    QCheckBox* m_showPassword;
    QLineEdit* m_name;
    QCheckBox* m_enabled;
    QLineEdit* m_remark;
    ToneVolumeControls* m_tones;
};

} // namespace zelmora
