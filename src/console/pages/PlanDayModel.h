#pragma once

#include "console/pages/ScheduleEditorModel.h"

#include <array>

namespace zelmora {

// The period, time and weekday fields of the weekly page.
struct PlanDayTimes {
    std::string StartDate; // "yyyy/mm/dd"
    std::string EndDate;   // "yyyy/mm/dd"
    std::string Time;      // "hh:nn:ss"
    std::array<bool, 7> Weekdays{}; // Monday first
};

// The weekly page: PlanDay rows, each run at its time on every ticked weekday of its period.
class PlanDayModel : public ScheduleEditorModel {
public:
    static constexpr int kPeriodColumn = 1;

    explicit PlanDayModel(ScheduleEditorServices& services);

    const std::vector<GridColumn>& Columns() const override;
    std::string CellText(const ScheduleRow& row, int column, int language) const override;

    PlanDayTimes& Times() { return m_times; }
    const PlanDayTimes& Times() const { return m_times; }

protected:
    std::vector<std::string> PageColumns() const override;
    SqlValue PageValue(const std::string& column) const override;
    void ResetPageFields() override;
    void NewPageFields() override;
    void FillPageFields(const ScheduleRow& row) override;
    bool IsDataRow(const ScheduleRow& row) const override;
    std::string FailedPeriodCheck(int language) const override;
    std::string FailedPageCheck(int language) const override;
    std::optional<std::array<std::string, 4>> FindConflicts(const PlanConflicts& conflicts,
                                                            const PlanConflicts::Targets& targets) const override;

private:
    PlanDayTimes m_times;
};

} // namespace zelmora
