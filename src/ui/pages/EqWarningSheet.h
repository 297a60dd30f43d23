#pragma once

#include "console/pages/EqWarningModel.h"
#include "ui/pages/ConsolePage.h"
#include "ui/pages/EditorButtonSet.h"

#include <array>

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QTimeEdit;

namespace zelmora {

// The earthquake alarm page: folder, sound, group, days and daily window
// over EqWarningModel, which holds the rules; this class draws and forwards.
class EqWarningSheet : public ConsolePage {
    Q_OBJECT

public:
    EqWarningSheet(PageHost& host, QWidget* parent);

    void PageShow() override;
    void Tick2s() override;
    void SetLanguageTexts(int language) override;

protected:
    // Double-clicks on the folder and sound edits open the pickers.
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void Run(const PageMessages& messages);
    void ShowFields();
    void TakeFields();
    void ShowPresence();

    EqWarningModel m_model;
    QLineEdit* m_path;
    QLabel* m_presence;
    QLineEdit* m_alarmFile;
    QComboBox* m_group;
    QCheckBox* m_active;
    std::array<QCheckBox*, 7> m_days{}; // in the order of EqWarningModel::DayBoxes
    QTimeEdit* m_onTime;
    QTimeEdit* m_offTime;
    EditorButtonSet m_buttons;
};

} // namespace zelmora
