#pragma once

#include "console/pages/StationSelectorModel.h"
#include "ui/pages/ConsolePage.h"

class QLabel;
class QPushButton;

namespace zelmora {

class StationDropList;

// The group and station chooser of the schedule pages: the chosen entries
// on the left, the others on the right, moved by dragging; Confirm hands the
// choice back to the calling page and shows it again, Cancel only shows it.
class StationSelectorheet : public ConsolePage {
    Q_OBJECT

public:
    static constexpr const char* kSheetName = "StationSelectorheet";

    StationSelectorheet(PageHost& host, QWidget* parent);

    // A schedule page's "..." button: who calls, for which type, with which IDs.
    void Open(const TargetChooserRequest& request) { m_model.Open(request); }

    void PageShow() override;
    void SetLanguageTexts(int language) override;

    const StationSelectorModel& Model() const { return m_model; }

private:
    void Move(StationDropList* target, StationDropList* source);
    void Confirm();
    void ReturnToCaller();
    void ShowLists();
    void ShowCaptions();

    StationSelectorModel m_model;
    QLabel* m_selectedCaption;
    QLabel* m_unselectedCaption;
    StationDropList* m_selected;
    StationDropList* m_unselected;
    QPushButton* m_confirm;
};

} // namespace zelmora
