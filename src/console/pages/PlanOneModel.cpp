/*
 * Supplies the specific-date page's own field, the PlanDateTime column, through the hooks that
 * ScheduleEditorModel declares. ResetPageFields, NewPageFields and FillPageFields set the separate
 * date and time texts in m_times. FailedPageCheck validates those texts, and FindConflicts checks
 * them against other schedules. PageValue writes them as one "date time" text. The grid shows that
 * stored text in its single page column, ahead of the shared trailing cells.
 */
#include "console/pages/PlanOneModel.h"

#include "console/pages/ScheduleEditorServices.h"
#include "platform/DateTimeText.h"
#include "schedule/PlanDateTimeText.h"

namespace zelmora {
namespace {

constexpr PageText kBadDate{"Please enter the Enable Time's date as yyyy/mm/dd.", "預定時間的日期請以 yyyy/mm/dd 輸入"};
constexpr PageText kModifyOneLog{"Modify Fixed Date Schedule.", "修改特定日排程."};


} // namespace

PlanOneModel::PlanOneModel(ScheduleEditorServices& services)
    : ScheduleEditorModel(services, PlanKind::One, "PlanOne", "PlanOneSheet")
{
}

const std::vector<GridColumn>& PlanOneModel::Columns() const
{
    // Built once on the first call and shared by every later call: the one 120-wide "Enable Time"
    // column, then the common trailing columns.
    static const std::vector<GridColumn> columns = GridColumns({{{"Enable Time", "預定時間"}, 120}}, TrailingCells());
    return columns;
}

std::string PlanOneModel::CellText(const ScheduleRow& row, int column, int language) const
{
    // The lambda ignores the index it gets and always answers with the stored PlanDateTime text,
    // since this page has only that one column of its own.
    return GridCellText(row, column, language, 1, TrailingCells(),
                        [&](int) { return row.Stored.Text(FirstPageColumn); });
}

SqlValue PlanOneModel::PageValue(const std::string& column) const
{
    // Any column name other than "PlanDateTime" yields a SQL null.
    return column == "PlanDateTime" ? SqlValue(PlanDateTime()) : SqlValue(nullptr);
}

void PlanOneModel::ResetPageFields()
{
    // The date is left empty and the time set to midnight.
    m_times = {"", "00:00:00"};
}

void PlanOneModel::NewPageFields()
{
    const auto now = Services().Now();
    // A new row starts at the service clock's current date and time, in the same "yyyy/mm/dd" and
    // "hh:nn:ss" shapes that PlanDateTime() joins.
    m_times = {FormatDateTime("yyyy/mm/dd", now), FormatDateTime("hh:nn:ss", now)};
}

void PlanOneModel::FillPageFields(const ScheduleRow& row)
{
    const std::string stored = row.Stored.Text(FirstPageColumn);
    // The text is split at its first space: "yyyy/mm/dd hh:nn:ss" gives Date "yyyy/mm/dd" and Time
    // "hh:nn:ss". Text with no space goes wholly into Date and leaves Time empty.
    const size_t blank = stored.find(' ');
    m_times.Date = stored.substr(0, blank);
    m_times.Time = blank == std::string::npos ? "" : stored.substr(blank + 1);
}

bool PlanOneModel::IsDataRow(const ScheduleRow& row) const
{
    return !row.Stored.Text(FirstPageColumn).empty();
}

std::string PlanOneModel::FailedPageCheck(int language) const
{
    // A row with any other date or time text would never come due.
    if (!IsPlanDate(m_times.Date))
        return kBadDate.In(language);
    if (!IsPlanTime(m_times.Time))
        return kBadTime.In(language);
    return {};
}

std::optional<std::array<std::string, 4>> PlanOneModel::FindConflicts(const PlanConflicts& conflicts,
                                                                      const PlanConflicts::Targets& targets) const
{
    // Passes the time alone and the joined date-time, which is the same text that PageValue
    // stores.
    return FindTimeConflicts(conflicts, targets, m_times.Time, PlanDateTime());
}

const PageText* PlanOneModel::ModifyLogText() const
{
    // Points at a file-scope constant, so the pointer stays valid for the life of the program.
    return &kModifyOneLog;
}

} // namespace zelmora
