#pragma once

#include "console/pages/DeviceGroupModel.h"
#include "ui/pages/ConsolePage.h"

class QComboBox;

namespace zelmora {

class StationDropList;

// The group members page: choose a group, then drag stations between its
// member list and the list of the other stations. DeviceGroupModel holds
// the rules and stores every drop at once.
class DeviceGroupSheet : public ConsolePage {
    Q_OBJECT

public:
    DeviceGroupSheet(PageHost& host, QWidget* parent);

    // Forgets the chosen group and empties both lists.
    void PageShow() override;
    void SetLanguageTexts(int language) override;

private:
    void GroupChosen(int index);
    void Dropped(StationDropList* target, StationDropList* source);
    void ShowLists();

    DeviceGroupModel m_model;
    QComboBox* m_groups;
    StationDropList* m_members;
    StationDropList* m_others;
};

} // namespace zelmora
