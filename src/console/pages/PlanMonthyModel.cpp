/*
 * Supplies the monthly page's own fields to the shared schedule editor: the period dates, the day
 * of month and the run time, stored after the shared columns of PlanMonthy. Reset, New and Fill
 * set the fields from blanks, the services clock or a stored row. PageColumns and PageValue name
 * and give the values the editor writes, with the day turned into two digits by StoredRunDay. The
 * two check methods refuse a bad or reversed period, an invalid day and a bad time, and conflicts
 * are looked for at the run time.
 */
#include "console/pages/PlanMonthyModel.h"

#include "console/pages/ScheduleEditorServices.h"
#include "platform/DateTimeText.h"
#include "schedule/PlanDateTimeText.h"

#include <cctype>

namespace zelmora {
namespace {

constexpr PageText kMonthyPeriodReversed{"The period's start date is over end date.Please retry again.",
                                         "有效期間的起始日不能大於結束日"};
constexpr PageText kBadRunDay{"Please enter the Day of Month as 1 to 31.", "每月日期請輸入 1 到 31"};
constexpr PageText kModifyMonthyLog{"Modify Monthy Schedule.", "修改月排程."};

// The page's columns follow the shared ones in the stored row: start date, end date, run day, then
// the time.
constexpr size_t kMonthyStartDate = ScheduleEditorModel::FirstPageColumn;
constexpr size_t kMonthyEndDate = kMonthyStartDate + 1;
constexpr size_t kRunDay = kMonthyStartDate + 2;
constexpr size_t kPlanDateTime = kMonthyStartDate + 3;

} // namespace

PlanMonthyModel::PlanMonthyModel(ScheduleEditorServices& services)
    : ScheduleEditorModel(services, PlanKind::Monthy, "PlanMonthy", "PlanMonthySheet")
{
}

const std::vector<GridColumn>& PlanMonthyModel::Columns() const
{
    static const std::vector<GridColumn> columns = GridColumns(
        {
            {{"Period", "有效期間"}, 160},
            {{"Day of Month", "每月日期"}, 120},
            {{"Enable Time", "預定時間"}, 120},
        },
        TrailingCells());
    return columns;
}

std::string PlanMonthyModel::CellText(const ScheduleRow& row, int column, int language) const
{
    // The lambda gets the page's own column number: 0 joins the period as "start~end", 1 gives the
    // stored day and 2 the time.
    return GridCellText(row, column, language, 3, TrailingCells(), [&](int own) {
        if (own == 0)
            return row.Stored.Text(kMonthyStartDate) + "~" + row.Stored.Text(kMonthyEndDate);
        return row.Stored.Text(own == 1 ? kRunDay : kPlanDateTime);
    });
}

std::string PlanMonthyModel::StoredRunDay(const std::string& typed)
{
    // Only one or two characters qualify, so after the digit test std::stoi sees at most two
    // digits and cannot throw.
    if (typed.empty() || typed.size() > 2)
        return {};
    for (const char c : typed) {
        if (std::isdigit(static_cast<unsigned char>(c)) == 0)
            return {};
    }
    // "7" and "07" both give "07" and "31" stays "31", while "0" and "32" give "".
    const int day = std::stoi(typed);
    // Only 1 to 31 is checked; a day past a given month's end, such as 31, is accepted.
    if (day < 1 || day > 31)
        return {};
    // The poller matches the day as text against today's in two digits.
    return (day < 10 ? "0" : "") + std::to_string(day);
}

std::vector<std::string> PlanMonthyModel::PageColumns() const
{
    return {"StartDate", "EndDate", "RunDay", "PlanDateTime"};
}

SqlValue PlanMonthyModel::PageValue(const std::string& column) const
{
    if (column == "StartDate") return m_times.StartDate;
    if (column == "EndDate") return m_times.EndDate;
    // The typed day is converted at write time, so "7" is stored as "07"; a day FailedPageCheck
    // refuses would give "".
    if (column == "RunDay") return StoredRunDay(m_times.RunDay);
    if (column == "PlanDateTime") return m_times.Time;
    return nullptr;
}

void PlanMonthyModel::ResetPageFields()
{
    // Positional, in the struct's member order: empty dates, an empty day and a midnight time.
    m_times = {"", "", "", "00:00:00"};
}

void PlanMonthyModel::NewPageFields()
{
    const auto now = Services().Now();
    const std::string today = FormatDateTime("yyyy/mm/dd", now);
    // A new schedule covers only today, runs on the 1st and starts at the services clock's current
    // time.
    m_times = {today, today, "01", FormatDateTime("hh:nn:ss", now)};
}

void PlanMonthyModel::FillPageFields(const ScheduleRow& row)
{
    // Stored texts are taken as they are, so the day field shows the two-digit form.
    m_times = {row.Stored.Text(kMonthyStartDate), row.Stored.Text(kMonthyEndDate), row.Stored.Text(kRunDay),
               row.Stored.Text(kPlanDateTime)};
}

bool PlanMonthyModel::IsDataRow(const ScheduleRow& row) const
{
    // A row counts as data only when its stored day is set.
    return !row.Stored.Text(kRunDay).empty();
}

std::string PlanMonthyModel::FailedPeriodCheck(int language) const
{
    // A schedule that cannot come due would be reported as created and never
    // run. Only whole dates are compared, as texts: in "yyyy/mm/dd" that is their order.
    if (!IsPlanDate(m_times.StartDate) || !IsPlanDate(m_times.EndDate))
        return kBadPeriodDates.In(language);
    // Equal dates pass, so a period of a single day is allowed.
    return m_times.StartDate > m_times.EndDate ? kMonthyPeriodReversed.In(language) : "";
}

std::string PlanMonthyModel::FailedPageCheck(int language) const
{
    // A schedule that cannot come due would be reported as created and never run.
    if (StoredRunDay(m_times.RunDay).empty())
        return kBadRunDay.In(language);
    if (!IsPlanTime(m_times.Time))
        return kBadTime.In(language);
    return {};
}

std::optional<std::array<std::string, 4>> PlanMonthyModel::FindConflicts(const PlanConflicts& conflicts,
                                                                         const PlanConflicts::Targets& targets) const
{
    // The run time is passed twice and no weekdays are given, unlike the weekly page in add mode.
    return FindTimeConflicts(conflicts, targets, m_times.Time, m_times.Time);
}

const PageText* PlanMonthyModel::ModifyLogText() const
{
    // Points to a file-scope constant, so the pointer stays valid after the call.
    return &kModifyMonthyLog;
}

} // namespace zelmora
