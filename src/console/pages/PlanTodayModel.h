#pragma once

#include "console/pages/ScheduleEditorModel.h"

namespace zelmora {

// The today page: PlanToday rows, each run once at its time on the day it was last saved.
class PlanTodayModel : public ScheduleEditorModel {
public:
    static constexpr int kPlanDateTimeColumn = 1;

    explicit PlanTodayModel(ScheduleEditorServices& services);

    const std::vector<GridColumn>& Columns() const override;
    std::string CellText(const ScheduleRow& row, int column, int language) const override;

    // The time of day "hh:nn:ss"; the day is always that of the save.
    std::string& Time() { return m_time; }
    const std::string& Time() const { return m_time; }

protected:
    std::vector<std::string> PageColumns() const override { return {"PlanDateTime", "PlanDate"}; }
    SqlValue PageValue(const std::string& column) const override;
    void ResetPageFields() override;
    void NewPageFields() override;
    void FillPageFields(const ScheduleRow& row) override;
    bool IsDataRow(const ScheduleRow& row) const override;
    std::string FailedPageCheck(int language) const override;
    std::optional<std::array<std::string, 4>> FindConflicts(const PlanConflicts& conflicts,
                                                            const PlanConflicts::Targets& targets) const override;
    const PageText* ModifyLogText() const override;
    bool ResetClearsPlaySource() const override { return true; }

private:
    std::string m_time;
};

} // namespace zelmora
