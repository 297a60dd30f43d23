/*
 * Declares the specific-date editor page. PlanOneTimes holds the two texts the page edits, and
 * PlanOneModel overrides the ScheduleEditorModel hooks so that those texts are stored as the
 * single PlanDateTime column. Times() lets the view edit the fields directly, and PlanDateTime()
 * joins them for storing and conflict checks.
 */
#pragma once

#include "console/pages/ScheduleEditorModel.h"

namespace zelmora {

// The date and time fields of the specific-date page.
struct PlanOneTimes {
    std::string Date; // "yyyy/mm/dd"
    std::string Time; // "hh:nn:ss"
};

// The specific-date page: PlanOne rows, each run once at its PlanDateTime.
class PlanOneModel : public ScheduleEditorModel {
public:
    static constexpr int kPlanDateTimeColumn = 1;

    explicit PlanOneModel(ScheduleEditorServices& services);

    const std::vector<GridColumn>& Columns() const override;
    std::string CellText(const ScheduleRow& row, int column, int language) const override;

    // A mutable reference, so the view's edits land directly in the fields that the page check,
    // the conflict check and PageValue read.
    PlanOneTimes& Times() { return m_times; }
    const PlanOneTimes& Times() const { return m_times; }

protected:
    // The only page-specific column this page writes, and PageValue answers for it.
    std::vector<std::string> PageColumns() const override { return {"PlanDateTime"}; }
    SqlValue PageValue(const std::string& column) const override;
    void ResetPageFields() override;
    void NewPageFields() override;
    void FillPageFields(const ScheduleRow& row) override;
    bool IsDataRow(const ScheduleRow& row) const override;
    std::string FailedPageCheck(int language) const override;
    std::optional<std::array<std::string, 4>> FindConflicts(const PlanConflicts& conflicts,
                                                            const PlanConflicts::Targets& targets) const override;
    const PageText* ModifyLogText() const override;

private:
    // Joined with one space. FillPageFields splits at the first space, so the pair reads back
    // unchanged as long as Date holds no space.
    std::string PlanDateTime() const { return m_times.Date + " " + m_times.Time; }

    PlanOneTimes m_times;
};

} // namespace zelmora
