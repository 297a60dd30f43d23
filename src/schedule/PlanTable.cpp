/*
 * Builds the SQL that the poller runs on the five schedule tables. DueCondition turns a tick into
 * a WHERE clause for each kind, with bound values, and the count, read and due-rows statements
 * wrap that clause. The two updates set RunDateTime by LogID. A marked row stops being due at that
 * second, because every due clause rejects a RunDateTime equal to the tick's stamp.
 */
#include "schedule/PlanTable.h"

namespace zelmora {
namespace {

constexpr const char* kReadColumns =
    "LogID,PlanName,TargetType,TargetID,PromptMusic,PlanMusic,EndMusic,Volume,DefaultVolume,DelayPlayTime,"
    "RepeatTime,PlaySource,MicrophoneSource,PlayMicrophoneTime,PlanMusic2,PlanMusic3";

// The PlanDay column of the tick's weekday; "" for a weekday outside 1 .. 7.
std::string WeekdayColumn(int weekDay)
{
    // Index 0 is Monday, matching PlanTick::WeekDay 1, so WeekDay 7 gives "OnSunday".
    static constexpr std::array<const char*, 7> kColumns = {"OnMonday", "OnTuesday",  "OnWednesday", "OnThursday",
                                                            "OnFriday", "OnSaturday", "OnSunday"};
    if (weekDay < 1 || weekDay > 7)
        return "";
    return kColumns[static_cast<size_t>(weekDay - 1)];
}

} // namespace

PlanStatement PlanTable::DueCondition(const PlanTick& tick) const
{
    const std::string date = tick.DateText;
    const std::string time = tick.TimeText;
    const std::string dateTime = tick.DateTimeText();
    switch (Kind) {
    case PlanKind::One:
        return {"UseState='true' and (PlanDateTime<>RunDateTime OR RunDateTime is NULL) AND PlanDateTime=?",
                {dateTime}};
    case PlanKind::Day: {
        const std::string weekday = WeekdayColumn(tick.WeekDay);
        // "0" is a WHERE clause that is always false, so a tick without a valid weekday matches no
        // row and binds nothing.
        if (weekday.empty())
            return {"0", {}};
        // The weekday column is one of the fixed names above, not input. The four values bind in
        // the order of the marks: date twice, the stamp, then the time.
        return {"StartDate<=? and EndDate>=? and " + weekday +
                    "='true' and UseState='true' and ( RunDateTime <> ? OR RunDateTime  is NULL) and PlanTime=?",
                {date, date, dateTime, time}};
    }
    case PlanKind::Monthy:
        // Here PlanDateTime holds only the time of day and is matched against TimeText, while
        // RunDay matches the two-digit day of the month, for example "05".
        return {"StartDate<=? AND EndDate>=? AND UseState='true' AND RunDay =? AND PlanDateTime =? AND "
                "(RunDateTime is NULL OR RunDateTime<>?)",
                {date, date, tick.MonthDayText, time, dateTime}};
    case PlanKind::Today:
        return {"UseState='true' AND PlanDate=? AND PlanDateTime =? AND (RunDateTime is NULL OR RunDateTime<>?)",
                {date, time, dateTime}};
    case PlanKind::Now:
        return {"(RunDateTime is NULL  OR RunDateTime ='')", {}};
    case PlanKind::Earthquake:
        break;
    }
    // Earthquake, and any value outside the enum, gets the always-false clause.
    return {"0", {}};
}

PlanStatement PlanTable::CountStatement(const PlanTick& tick) const
{
    PlanStatement condition = DueCondition(tick);
    return {std::string("select count(*) from ") + Name + " WHERE " + condition.Sql, condition.Values};
}

PlanStatement PlanTable::ReadStatement(const PlanTick& tick, int logID) const
{
    PlanStatement condition = DueCondition(tick);
    // LogID is appended after the condition's own values because its mark comes last. The
    // parentheses make the added test apply to the whole condition.
    condition.Values.emplace_back(logID);
    return {std::string("select ") + kReadColumns + " from " + Name + " WHERE (" + condition.Sql + ") AND LogID=?",
            condition.Values};
}

PlanStatement PlanTable::DueRowsStatement(const PlanTick& tick) const
{
    PlanStatement condition = DueCondition(tick);
    return {std::string("select ") + kReadColumns + " from " + Name + " WHERE " + condition.Sql + " ORDER BY LogID",
            condition.Values};
}

PlanStatement PlanTable::MarkStatement(const PlanTick& tick, int logID) const
{
    return {std::string("UPDATE  ") + Name + " SET RunDateTime=? WHERE LogID=?", {tick.DateTimeText(), logID}};
}

PlanStatement PlanTable::NotStartedStatement(int logID) const
{
    return {std::string("UPDATE ") + Name + " SET RunDateTime=? WHERE LogID=?", {std::string(kPlanNotStarted), logID}};
}

const std::array<PlanTable, 5>& PlanTables()
{
    static const std::array<PlanTable, 5> kTables = {{
        {PlanKind::One, "PlanOne"},
        {PlanKind::Day, "PlanDay"},
        {PlanKind::Monthy, "PlanMonthy"},
        {PlanKind::Today, "PlanToday"},
        {PlanKind::Now, "PlanNow"},
    }};
    return kTables;
}

} // namespace zelmora
