#include "console/pages/PlanSummaryModel.h"

#include "config/ConfigDatabase.h"
#include "config/DatabaseConnection.h"
#include "config/DatabaseError.h"
#include "console/pages/ScheduleEditorServices.h"
#include "platform/DateTimeText.h"
#include "schedule/PlanCodes.h"
#include "session/BroadcastKind.h"

#include <cstdio>
#include <iterator>
#include <mutex>
#include <set>

namespace zelmora {
namespace {

// The columns every section selects first; a section's own ones follow.
enum SharedColumn : size_t {
    SharedPlanNameColumn,
    SharedTimeColumn,
    SharedTargetTypeColumn,
    SharedTargetIDColumn,
    SharedPlaySourceColumn,
    SharedPlanMusicColumn,
    SharedPlanMusic2Column,
    SharedPlanMusic3Column,
    SharedMicrophoneSourceColumn,
    FirstOwnColumn,
};

constexpr PageText kToday{"Today", "當日"};
constexpr PageText kMicrophoneCaption{"Microphone:", "音源:"};
constexpr PageText kFiles{"Identity Contents:", "音檔:"};

// Monday to Sunday, in the order of the weekly table's day columns.
constexpr PageText kFirstDay[] = {
    {"On Mondays", "每周一"},   {"On Tuesdays", "每周二"}, {"On Wednesdays", "每周三"}, {"On Thursdays", "每周四"},
    {"On Fridays", "每周五"},   {"On Saturdays", "每周六"}, {"On Sundays", "每周日"},
};
constexpr PageText kFurtherDay[] = {
    {",Mondays", ",周一"}, {",Tuesdays", ",周二"}, {",Wednesdays", ",周三"}, {",Thursdays", ",周四"},
    {",Fridays", ",周五"}, {",Saturdays", ",周六"}, {",Sundays", ",周日"},
};

std::string Characters(const std::string& text, size_t first, size_t count)
{
    return first < text.size() ? text.substr(first, count) : std::string();
}

std::string WeekdaysText(const DatabaseRow& row, int language)
{
    std::string text;
    for (size_t day = 0; day < std::size(kFirstDay); ++day) {
        if (row.Text(FirstOwnColumn + day) == "true")
            text += (text.empty() ? kFirstDay[day] : kFurtherDay[day]).In(language);
    }
    return text;
}

std::string FixedDateText(const std::string& planDateTime, int language)
{
    if (language == 1)
        return "特定日," + Characters(planDateTime, 0, 4) + "年" + Characters(planDateTime, 5, 2) + "月" +
               Characters(planDateTime, 8, 2) + "日";
    return "Fixed Date," + Characters(planDateTime, 0, 10);
}

std::string SourceText(const DatabaseRow& row, int language)
{
    if (row.Integer(SharedPlaySourceColumn) != 0)
        return kMicrophoneCaption.In(language) + row.Text(SharedMicrophoneSourceColumn);
    std::string text;
    for (size_t column : {SharedPlanMusicColumn, SharedPlanMusic2Column, SharedPlanMusic3Column}) {
        const std::string file = row.Text(column);
        if (!file.empty())
            text += (text.empty() ? kFiles.In(language) : ",") + file;
    }
    return text;
}

std::string TypeText(PlanKind kind, const DatabaseRow& row, int language)
{
    switch (kind) {
    case PlanKind::Day: return WeekdaysText(row, language);
    case PlanKind::Monthy: {
        const std::string day = row.Text(FirstOwnColumn);
        return language == 1 ? "每月" + day + "日" : "The " + day + "th of each month.";
    }
    case PlanKind::One: return FixedDateText(row.Text(SharedTimeColumn), language);
    default: return kToday.In(language);
    }
}

// The month after the one of `year`/`month`, as "yyyy/mm/".
std::string NextMonthPrefix(int year, int month)
{
    char text[32];
    std::snprintf(text, sizeof text, "%04d/%02d/", month == 12 ? year + 1 : year, month == 12 ? 1 : month + 1);
    return text;
}

} // namespace

// The texts of one clock read.
struct PlanSummaryModel::Clock {
    std::string date;      // yyyy/mm/dd
    std::string time;      // hh:nn:ss
    std::string dateTime;  // yyyy/mm/dd hh:nn:ss
    std::string day;       // dd
    std::string month;     // yyyy/mm/
    std::string nextMonth; // the month after, yyyy/mm/

    explicit Clock(std::chrono::system_clock::time_point now)
        : date(FormatDateTime("yyyy/mm/dd", now)), time(FormatDateTime("hh:nn:ss", now)),
          dateTime(date + " " + time), day(FormatDateTime("dd", now)), month(FormatDateTime("yyyy/mm/", now)),
          nextMonth(NextMonthPrefix(std::stoi(FormatDateTime("yyyy", now)), std::stoi(FormatDateTime("mm", now))))
    {
    }
};

// One kind's query: its table and columns, and the condition of the
// schedules still to come. Every comparison is one of the stored texts, as
// the poller makes it.
struct PlanSummaryModel::Section {
    PlanKind kind;
    const char* table;
    const char* timeColumn;
    const char* ownColumns;
    const char* upcoming;
    std::vector<SqlValue> (*values)(const Clock& clock);
};

PlanSummaryModel::PlanSummaryModel(ScheduleEditorServices& services) : m_services(services) {}

const std::vector<GridColumn>& PlanSummaryModel::Columns()
{
    static const std::vector<GridColumn> columns{
        {{"Schedule Name", "排程名稱"}, 80},  {{"Schedule Type", "排程類型"}, 200},
        {{"scheduled Time", "排程時間"}, 80}, {{"Broadcast. Object", "廣播對象"}, 200},
        {{"Broadcast. Source", "播放來源"}, 320},
    };
    return columns;
}

PageMessages PlanSummaryModel::Refresh(int language)
{
    // In the grid's order: weekly, monthly, specific date, today.
    static const Section sections[] = {
        {PlanKind::Day, "PlanDay", "PlanTime",
         ",OnMonday,OnTuesday,OnWednesday,OnThursday,OnFriday,OnSaturday,OnSunday",
         // Until the end date has passed, and on the end date until the time has.
         "UseState='true' AND (EndDate>? OR (EndDate=? AND PlanTime>?))",
         [](const Clock& c) { return std::vector<SqlValue>{c.date, c.date, c.time}; }},
        {PlanKind::Monthy, "PlanMonthy", "PlanDateTime", ",RunDay",
         // The next run is this month's day while that day (or on it, its
         // time) is still to come, else next month's; a schedule that ends
         // before its next run never plays again.
         "UseState='true' AND EndDate>=(CASE WHEN RunDay>? OR (RunDay=? AND PlanDateTime>=?) THEN ? ELSE ? END)||RunDay",
         [](const Clock& c) { return std::vector<SqlValue>{c.day, c.day, c.time, c.month, c.nextMonth}; }},
        {PlanKind::One, "PlanOne", "PlanDateTime", "", "UseState='true' AND PlanDateTime>?",
         [](const Clock& c) { return std::vector<SqlValue>{c.dateTime}; }},
        {PlanKind::Today, "PlanToday", "PlanDateTime", "",
         // Today's, not yet stamped as run today.
         "UseState='true' AND PlanDate=? AND (RunDateTime IS NULL OR RunDateTime<>?||' '||PlanDateTime) AND "
         "PlanDateTime>=?",
         [](const Clock& c) { return std::vector<SqlValue>{c.date, c.date, c.time}; }},
    };

    m_rows.clear();
    m_groupNames.clear();
    m_stationNames.clear();
    const Clock clock(m_services.Now());
    // Taken before the database lock, so that no session lock is ever awaited under it.
    const std::vector<RunningPlan> running = m_services.RunningPlans();
    ConfigDatabase& database = m_services.Database();
    std::string failure;
    {
        // One hold from the names to the last section, so that the poller
        // cannot stamp a schedule in the middle of a refresh.
        const std::lock_guard lock(database.DatabaseLock());
        // Without a name list the targets show their IDs; the failure is still told.
        try {
            m_groupNames = ReadGroupNames(database);
        } catch (const DatabaseError& error) {
            failure = error.what();
        }
        try {
            m_stationNames = ReadStationNames(database);
        } catch (const DatabaseError& error) {
            failure = error.what();
        }
        try {
            DatabaseConnection connection = database.Open();
            for (const Section& section : sections) {
                try {
                    AddSection(connection, section, clock, running, language);
                } catch (const DatabaseError& error) {
                    failure = error.what();
                }
            }
        } catch (const DatabaseError& error) {
            failure = error.what();
        }
    }
    if (failure.empty())
        return {};
    return {{PageMessage::Kind::Result, failure}};
}

void PlanSummaryModel::AddSection(DatabaseConnection& connection, const Section& section, const Clock& clock,
                                  const std::vector<RunningPlan>& running, int language)
{
    std::vector<SqlValue> values = section.values(clock);
    std::string sql = std::string("SELECT PlanName,") + section.timeColumn +
                      ",TargetType,TargetID,PlaySource,PlanMusic,PlanMusic2,PlanMusic3,MicrophoneSource" +
                      section.ownColumns + " FROM " + section.table + " WHERE (" + section.upcoming + ")";
    // A schedule a session plays now is listed whatever its state or time,
    // once however many sessions play it.
    std::set<int> playing;
    for (const RunningPlan& plan : running) {
        const bool scheduled =
            plan.BroadcastKind == PLAN_GROUPS_BROADCAST || plan.BroadcastKind == PLAN_STATIONS_BROADCAST;
        if (scheduled && plan.PlanKind == static_cast<int>(section.kind))
            playing.insert(plan.PlanLogID);
    }
    if (!playing.empty()) {
        std::string marks;
        for (int logID : playing) {
            marks += marks.empty() ? "?" : ",?";
            values.emplace_back(logID);
        }
        sql += " OR LogID IN (" + marks + ")";
    }

    for (const DatabaseRow& stored : connection.Query(sql, values)) {
        Row row;
        row[0] = stored.Text(SharedPlanNameColumn);
        row[1] = TypeText(section.kind, stored, language);
        const std::string time = stored.Text(SharedTimeColumn);
        row[2] = section.kind == PlanKind::One ? Characters(time, 11, 8) : time;
        row[3] = TargetNamesText(stored.Text(SharedTargetIDColumn),
                                 stored.Integer(SharedTargetTypeColumn) != 0 ? m_stationNames : m_groupNames);
        row[4] = SourceText(stored, language);
        m_rows.push_back(std::move(row));
    }
}

} // namespace zelmora
