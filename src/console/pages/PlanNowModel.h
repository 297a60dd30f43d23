#pragma once

#include "console/pages/ScheduleEditorModel.h"

namespace zelmora {

// The run-now page: PlanNow rows, which the poller starts at its next tick
// while their RunDateTime is empty; Re-run empties it again.
class PlanNowModel : public ScheduleEditorModel {
public:
    explicit PlanNowModel(ScheduleEditorServices& services);

    const std::vector<GridColumn>& Columns() const override;
    std::string CellText(const ScheduleRow& row, int column, int language) const override;

    // Plays the current row once more at the poller's next tick, in any editor mode.
    PageMessages Rerun(int language);

protected:
    std::vector<std::string> PageColumns() const override { return {}; }
    SqlValue PageValue(const std::string& /*column*/) const override { return nullptr; }
    void ResetPageFields() override {}
    void NewPageFields() override {}
    void FillPageFields(const ScheduleRow& /*row*/) override {}
    bool IsDataRow(const ScheduleRow& row) const override;
    std::optional<std::array<std::string, 4>> FindConflicts(const PlanConflicts& conflicts,
                                                            const PlanConflicts::Targets& targets) const override;
    const PageText* ModifyLogText() const override;
    bool HasUseState() const override { return false; }
    bool ResetClearsPlaySource() const override { return true; }
};

} // namespace zelmora
