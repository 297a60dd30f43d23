#pragma once

#include "console/pages/PeerHostModel.h"
#include "ui/pages/ConsolePage.h"
#include "ui/pages/EditorButtonSet.h"

class QCheckBox;
class QLineEdit;
class QTableWidget;

namespace zelmora {

class ToneVolumeControls;

// The peer hosts page: the grid of DMZ and the editor box over
// PeerHostModel, which holds every rule; this class only draws and forwards.
class P2PSheet : public ConsolePage {
    Q_OBJECT

public:
    P2PSheet(PageHost& host, QWidget* parent);

    // Showing the page returns it to browse mode and reloads it.
    void PageShow() override;
    void SetLanguageTexts(int language) override;

    const PeerHostModel& Model() const { return m_model; }

private:
    void Run(const PageMessages& messages);
    void ShowRows();
    void ShowEditor();
    void TakeEditor();

    PeerHostModel m_model;
    QTableWidget* m_grid;
    QLineEdit* m_address;
    QLineEdit* m_name;
    QCheckBox* m_enabled;
    QLineEdit* m_remark;
    ToneVolumeControls* m_tones;
    EditorButtonSet m_buttons;
};

} // namespace zelmora
