#include "console/pages/PlanDayModel.h"

#include "console/pages/ScheduleEditorServices.h"
#include "platform/DateTimeText.h"
#include "schedule/PlanDateTimeText.h"

namespace zelmora {
namespace {

constexpr PageText kDayPeriodReversed{"The period's start date is over end date.Please try again.",
                                      "有效期間的起始日不能大於結束日"};
constexpr PageText kNoWeekday{"Please tick at least one weekday.", "請至少勾選一個星期"};

// The page's own columns, in the order of the page fields: period, time, Monday to Sunday.
constexpr const char* kWeekdayColumns[] = {"OnMonday", "OnTuesday", "OnWednesday", "OnThursday",
                                           "OnFriday", "OnSaturday", "OnSunday"};
constexpr size_t kDayStartDate = ScheduleEditorModel::FirstPageColumn;
constexpr size_t kDayEndDate = kDayStartDate + 1;
constexpr size_t kPlanTime = kDayStartDate + 2;
constexpr size_t kFirstWeekday = kDayStartDate + 3;
// The grid columns "Default Vol." and "Enable".
constexpr int kDefaultVolumeColumn = 22;
constexpr int kEnableColumn = 24;
constexpr int kEnglish = 0;
constexpr const char* kCapitalNo = "NO";

} // namespace

PlanDayModel::PlanDayModel(ScheduleEditorServices& services)
    : ScheduleEditorModel(services, PlanKind::Day, "PlanDay", "PlanDaySheet")
{
}

const std::vector<GridColumn>& PlanDayModel::Columns() const
{
    static const std::vector<GridColumn> columns = GridColumns(
        {
            {{"Period", "有效期間"}, 160},
            {{"Enable Time", "預定時間"}, 100},
            {{"Monday", "星期一"}, 80},
            {{"Tuesday", "星期二"}, 80},
            {{"Wednesday", "星期三"}, 80},
            {{"Thursday", "星期四"}, 80},
            {{"Friday", "星期五"}, 80},
            {{"Saturday", "星期六"}, 80},
            {{"Sunday", "星期日"}, 80},
        },
        TrailingCells());
    return columns;
}

std::string PlanDayModel::CellText(const ScheduleRow& row, int column, int language) const
{
    const std::string text = GridCellText(row, column, language, 9, TrailingCells(), [&](int own) {
        if (own == 0)
            return row.Stored.Text(kDayStartDate) + "~" + row.Stored.Text(kDayEndDate);
        if (own == 1)
            return row.Stored.Text(kPlanTime);
        return YesNoText(row.Stored.Flag(kFirstWeekday + static_cast<size_t>(own - 2)), language);
    });
    // This grid spells the English "no" of these two columns in capitals, unlike its weekdays.
    const bool capitalNo = column == kDefaultVolumeColumn || column == kEnableColumn;
    return capitalNo && text == YesNoText(false, kEnglish) ? kCapitalNo : text;
}

std::vector<std::string> PlanDayModel::PageColumns() const
{
    std::vector<std::string> columns{"StartDate", "EndDate", "PlanTime"};
    columns.insert(columns.end(), std::begin(kWeekdayColumns), std::end(kWeekdayColumns));
    return columns;
}

SqlValue PlanDayModel::PageValue(const std::string& column) const
{
    if (column == "StartDate") return m_times.StartDate;
    if (column == "EndDate") return m_times.EndDate;
    if (column == "PlanTime") return m_times.Time;
    for (size_t day = 0; day < m_times.Weekdays.size(); ++day) {
        if (column == kWeekdayColumns[day])
            return SqlBool(m_times.Weekdays[day]);
    }
    return nullptr;
}

void PlanDayModel::ResetPageFields()
{
    m_times = {"", "", "00:00:00", {}};
}

void PlanDayModel::NewPageFields()
{
    const auto now = Services().Now();
    const std::string today = FormatDateTime("yyyy/mm/dd", now);
    m_times = {today, today, FormatDateTime("hh:nn:ss", now), {}};
    m_times.Weekdays.fill(true);
}

void PlanDayModel::FillPageFields(const ScheduleRow& row)
{
    // From the stored columns, so that a date of another length does not shift the other.
    m_times.StartDate = row.Stored.Text(kDayStartDate);
    m_times.EndDate = row.Stored.Text(kDayEndDate);
    m_times.Time = row.Stored.Text(kPlanTime);
    for (size_t day = 0; day < m_times.Weekdays.size(); ++day)
        m_times.Weekdays[day] = row.Stored.Flag(kFirstWeekday + day);
}

bool PlanDayModel::IsDataRow(const ScheduleRow& row) const
{
    return !CellText(row, kPeriodColumn, 0).empty();
}

std::string PlanDayModel::FailedPeriodCheck(int language) const
{
    // A schedule that cannot come due would be reported as created and never
    // run. Only whole dates are compared, as texts: in "yyyy/mm/dd" that is their order.
    if (!IsPlanDate(m_times.StartDate) || !IsPlanDate(m_times.EndDate))
        return kBadPeriodDates.In(language);
    return m_times.StartDate > m_times.EndDate ? kDayPeriodReversed.In(language) : "";
}

std::string PlanDayModel::FailedPageCheck(int language) const
{
    // A schedule that cannot come due would be reported as created and never run.
    if (!IsPlanTime(m_times.Time))
        return kBadTime.In(language);
    for (const bool ticked : m_times.Weekdays) {
        if (ticked)
            return {};
    }
    return kNoWeekday.In(language);
}

std::optional<std::array<std::string, 4>> PlanDayModel::FindConflicts(const PlanConflicts& conflicts,
                                                                      const PlanConflicts::Targets& targets) const
{
    // Adding compares the weekdays too; modifying looks at the time alone, the row itself left out.
    const bool adding = Modes().Mode() == EditorMode::New;
    return FindTimeConflicts(conflicts, targets, m_times.Time, m_times.Time, adding ? &m_times.Weekdays : nullptr);
}

} // namespace zelmora
