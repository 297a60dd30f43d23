#pragma once

#include "console/pages/PlanNowModel.h"
#include "ui/pages/ScheduleEditorSheet.h"

namespace zelmora {

// The run-now schedule page: the shared schedule editor without time or
// enable fields, and Re-run, which plays the selected schedule once more.
class PlanNowSheet : public ScheduleEditorSheet {
    Q_OBJECT

public:
    PlanNowSheet(PageHost& host, QWidget* parent);

    const PlanNowModel& Model() const { return static_cast<const PlanNowModel&>(ScheduleEditorSheet::Model()); }

protected:
    void ShowPageFields() override {}
    void TakePageFields() override {}
    const std::vector<ControlText>& PageTexts() const override;

private:
    PlanNowModel& PageModel() { return static_cast<PlanNowModel&>(EditableModel()); }
};

} // namespace zelmora
