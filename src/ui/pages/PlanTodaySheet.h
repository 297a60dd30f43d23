#pragma once

#include "console/pages/PlanTodayModel.h"
#include "ui/pages/ScheduleEditorSheet.h"

namespace zelmora {

class PlanDateTimeEdit;

// The today schedule page: the shared schedule editor with the time at which
// the schedule runs on the day it is saved.
class PlanTodaySheet : public ScheduleEditorSheet {
    Q_OBJECT

public:
    PlanTodaySheet(PageHost& host, QWidget* parent);

    const PlanTodayModel& Model() const { return static_cast<const PlanTodayModel&>(ScheduleEditorSheet::Model()); }

protected:
    void ShowPageFields() override;
    void TakePageFields() override;
    const std::vector<ControlText>& PageTexts() const override;

private:
    PlanTodayModel& PageModel() { return static_cast<PlanTodayModel&>(EditableModel()); }

    PlanDateTimeEdit* m_time;
};

} // namespace zelmora
