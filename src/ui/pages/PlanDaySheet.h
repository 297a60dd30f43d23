#pragma once

#include "console/pages/PlanDayModel.h"
#include "ui/pages/ScheduleEditorSheet.h"

#include <array>

namespace zelmora {

class PlanDateTimeEdit;

// The weekly schedule page: the shared schedule editor with the period, the
// time and the weekdays on which the schedule runs.
class PlanDaySheet : public ScheduleEditorSheet {
    Q_OBJECT

public:
    PlanDaySheet(PageHost& host, QWidget* parent);

    const PlanDayModel& Model() const { return static_cast<const PlanDayModel&>(ScheduleEditorSheet::Model()); }

protected:
    void ShowPageFields() override;
    void TakePageFields() override;
    const std::vector<ControlText>& PageTexts() const override;

private:
    PlanDayModel& PageModel() { return static_cast<PlanDayModel&>(EditableModel()); }

    PlanDateTimeEdit* m_startDate;
    PlanDateTimeEdit* m_endDate;
    PlanDateTimeEdit* m_time;
    std::array<QCheckBox*, 7> m_weekdays{}; // Monday first
};

} // namespace zelmora
