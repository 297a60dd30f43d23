#pragma once

#include "console/pages/PlanOneModel.h"
#include "ui/pages/ScheduleEditorSheet.h"

namespace zelmora {

class PlanDateTimeEdit;

// The specific-date schedule page: the shared schedule editor with the date
// and the time at which the schedule runs once.
class PlanOneSheet : public ScheduleEditorSheet {
    Q_OBJECT

public:
    PlanOneSheet(PageHost& host, QWidget* parent);

    const PlanOneModel& Model() const { return static_cast<const PlanOneModel&>(ScheduleEditorSheet::Model()); }

protected:
    void ShowPageFields() override;
    void TakePageFields() override;
    const std::vector<ControlText>& PageTexts() const override;

private:
    PlanOneModel& PageModel() { return static_cast<PlanOneModel&>(EditableModel()); }

    PlanDateTimeEdit* m_date;
    PlanDateTimeEdit* m_time;
};

} // namespace zelmora
