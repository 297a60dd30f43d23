#pragma once

#include "console/pages/AtaListModel.h"
#include "ui/pages/ConsolePage.h"
#include "ui/pages/EditorButtonSet.h"

class QCheckBox;
class QLineEdit;
class QTableWidget;

namespace zelmora {

class ToneVolumeControls;

// The ATA accounts page: the grid of AtaList and the editor box over
// AtaListModel, which holds every rule; this class only draws and forwards.
class ATASheet : public ConsolePage {
    Q_OBJECT

public:
    ATASheet(PageHost& host, QWidget* parent);

    // Showing the page returns it to browse mode and reloads it.
    void PageShow() override;
    void SetLanguageTexts(int language) override;

    const AtaListModel& Model() const { return m_model; }

private:
    void Run(const PageMessages& messages);
    void ShowRows();
    void ShowEditor();
    void TakeEditor();

    AtaListModel m_model;
    QTableWidget* m_grid;
    QLineEdit* m_loginId;
    QLineEdit* m_password;
    QCheckBox* m_showPassword;
    QLineEdit* m_name;
    QCheckBox* m_enabled;
    QLineEdit* m_remark;
    ToneVolumeControls* m_tones;
    EditorButtonSet m_buttons;
};

} // namespace zelmora
