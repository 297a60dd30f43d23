#pragma once

#include "console/pages/PeerHostModel.h"
#include "ui/pages/EditorPageSheet.h"

class QCheckBox;
class QLineEdit;

namespace zelmora {

class ToneVolumeControls;

// The peer hosts page: the grid of DMZ and the editor box over
// PeerHostModel, which holds every rule; this class only draws and forwards.
class P2PSheet : public EditorPageSheet<PeerHostModel> {
    Q_OBJECT

public:
    P2PSheet(PageHost& host, QWidget* parent);

    void SetLanguageTexts(int language) override;

private:
    void ShowEditor() override;
    void TakeEditor() override;

    QLineEdit* m_address;
    QLineEdit* m_name;
    QCheckBox* m_enabled;
    QLineEdit* m_remark;
    ToneVolumeControls* m_tones;
};

} // namespace zelmora
