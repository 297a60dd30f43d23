#pragma once

#include "console/pages/PlanMonthyModel.h"
#include "ui/pages/ScheduleEditorSheet.h"

namespace zelmora {

class PlanDateTimeEdit;

// The monthly schedule page: the shared schedule editor with the period, the
// day of month and the time at which the schedule runs.
class PlanMonthySheet : public ScheduleEditorSheet {
    Q_OBJECT

public:
    PlanMonthySheet(PageHost& host, QWidget* parent);

    const PlanMonthyModel& Model() const
    {
        return static_cast<const PlanMonthyModel&>(ScheduleEditorSheet::Model());
    }

protected:
    void ShowPageFields() override;
    void TakePageFields() override;
    const std::vector<ControlText>& PageTexts() const override;

private:
    PlanMonthyModel& PageModel() { return static_cast<PlanMonthyModel&>(EditableModel()); }

    PlanDateTimeEdit* m_startDate;
    PlanDateTimeEdit* m_endDate;
    QComboBox* m_runDay;
    PlanDateTimeEdit* m_time;
};

} // namespace zelmora
