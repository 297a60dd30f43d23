/*
 * Supplies the today page's fields through the ScheduleEditorModel hooks. The operator edits only
 * a time of day in m_time. PlanDate is kept in no field: it is computed from the service clock
 * each time PageValue is asked for it. Reset, New and Fill set m_time, FailedPageCheck validates
 * it, and FindConflicts checks it against other schedules. The grid shows the stored PlanDateTime
 * text, which on this page is a time alone.
 */
#include "console/pages/PlanTodayModel.h"

#include "console/pages/ScheduleEditorServices.h"
#include "platform/DateTimeText.h"
#include "schedule/PlanDateTimeText.h"

namespace zelmora {
namespace {

constexpr PageText kModifyTodayLog{"Modify Today Schedule.", "修改當日排程."};

} // namespace

PlanTodayModel::PlanTodayModel(ScheduleEditorServices& services)
    : ScheduleEditorModel(services, PlanKind::Today, "PlanToday", "PlanTodaySheet")
{
}

const std::vector<GridColumn>& PlanTodayModel::Columns() const
{
    // Built once on the first call: the one 120-wide "Enable Time" column, then the common
    // trailing columns.
    static const std::vector<GridColumn> columns = GridColumns({{{"Enable Time", "預定時間"}, 120}}, TrailingCells());
    return columns;
}

std::string PlanTodayModel::CellText(const ScheduleRow& row, int column, int language) const
{
    // The lambda ignores its index and always answers with the stored PlanDateTime text, the
    // page's only own column.
    return GridCellText(row, column, language, 1, TrailingCells(),
                        [&](int) { return row.Stored.Text(FirstPageColumn); });
}

SqlValue PlanTodayModel::PageValue(const std::string& column) const
{
    // Unlike the specific-date page, PlanDateTime here holds only "hh:nn:ss", with no date joined
    // to it.
    if (column == "PlanDateTime")
        return m_time;
    // Every save, adding or modifying, arms the row for the day of the save.
    if (column == "PlanDate")
        return FormatDateTime("yyyy/mm/dd", Services().Now());
    return nullptr;
}

void PlanTodayModel::ResetPageFields()
{
    m_time = "00:00:00";
}

void PlanTodayModel::NewPageFields()
{
    // A new row starts at the service clock's current time of day.
    m_time = FormatDateTime("hh:nn:ss", Services().Now());
}

void PlanTodayModel::FillPageFields(const ScheduleRow& row)
{
    // The stored time is copied as it stands, with no splitting.
    m_time = row.Stored.Text(FirstPageColumn);
}

bool PlanTodayModel::IsDataRow(const ScheduleRow& row) const
{
    return !row.Stored.Text(FirstPageColumn).empty();
}

std::string PlanTodayModel::FailedPageCheck(int language) const
{
    // Any other text would never equal the poller's clock.
    return IsPlanTime(m_time) ? "" : kBadTime.In(language);
}

std::optional<std::array<std::string, 4>> PlanTodayModel::FindConflicts(const PlanConflicts& conflicts,
                                                                        const PlanConflicts::Targets& targets) const
{
    // m_time is passed as both the time and the date-time argument, because on this page the
    // stored PlanDateTime is the time alone.
    return FindTimeConflicts(conflicts, targets, m_time, m_time);
}

const PageText* PlanTodayModel::ModifyLogText() const
{
    return &kModifyTodayLog;
}

} // namespace zelmora
