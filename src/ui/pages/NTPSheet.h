#pragma once

#include "console/pages/NtpSettingsModel.h"
#include "ui/pages/ConsolePage.h"
#include "ui/pages/EditorButtonSet.h"

class QCheckBox;
class QLabel;
class QLineEdit;
class QSpinBox;

namespace zelmora {

// The clock synchronisation page over NtpSettingsModel: the two servers, the
// period and the switch, and the time of the last synchronisation.
class NTPSheet : public ConsolePage {
    Q_OBJECT

public:
    NTPSheet(PageHost& host, QWidget* parent);

    void PageShow() override;
    void SetLanguageTexts(int language) override;
    // While the page is the active one, the last synchronisation's time follows the record.
    void Tick400ms() override;

private:
    void Run(const PageMessages& messages);
    void ShowFields();

    NtpSettingsModel m_model;
    QLineEdit* m_server1;
    QLineEdit* m_server2;
    QSpinBox* m_sync;
    QCheckBox* m_active;
    QLabel* m_lastSync;
    EditorButtonSet m_buttons;
};

} // namespace zelmora
