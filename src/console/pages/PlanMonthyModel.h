#pragma once

#include "console/pages/ScheduleEditorModel.h"

namespace zelmora {

// The period, day-of-month and time fields of the monthly page.
struct PlanMonthyTimes {
    std::string StartDate; // "yyyy/mm/dd"
    std::string EndDate;   // "yyyy/mm/dd"
    std::string RunDay;    // as typed; stored in two digits
    std::string Time;      // "hh:nn:ss"
};

// The monthly page: PlanMonthy rows, each run at its time on its day of every month of its period.
class PlanMonthyModel : public ScheduleEditorModel {
public:
    static constexpr int kRunDayColumn = 2;

    explicit PlanMonthyModel(ScheduleEditorServices& services);

    const std::vector<GridColumn>& Columns() const override;
    std::string CellText(const ScheduleRow& row, int column, int language) const override;

    PlanMonthyTimes& Times() { return m_times; }
    const PlanMonthyTimes& Times() const { return m_times; }

    // The day of month "01" to "31" of a typed text, "" when it is none.
    static std::string StoredRunDay(const std::string& typed);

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
    const PageText* ModifyLogText() const override;

private:
    PlanMonthyTimes m_times;
};

} // namespace zelmora
