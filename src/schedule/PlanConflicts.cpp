/*
 * Finds which targets of a schedule being edited collide with enabled rows in one of the schedule
 * tables at the same time, and turns the answers into one tip line. Each public finder only builds
 * its table's time condition. Find then opens one connection and runs one query per target ID,
 * adding that condition and leaving out the edited row. The clock is read only for fixed-date
 * rows, to skip those already past. Tips joins the four tables' answers.
 */
#include "schedule/PlanConflicts.h"

#include "config/ConfigDatabase.h"
#include "config/DatabaseError.h"
#include "platform/DateTimeText.h"
#include "schedule/TargetList.h"

namespace zelmora {
namespace {

// A time text of this length or less carries no date.
constexpr size_t kTimeOnlyLength = 8;

// A LIKE pattern that matches `text` itself at the end of a value.
std::string EndsWithPattern(const std::string& text)
{
    // Escapes the LIKE wildcards and the escape character itself. For example, "a_b" becomes
    // "%a\_b", which matches only values that end with the literal text a_b.
    std::string pattern = "%";
    for (const char character : text) {
        if (character == '\\' || character == '%' || character == '_')
            pattern += '\\';
        pattern += character;
    }
    return pattern;
}

// Requires an exact match on the column and counts only rows whose UseState is the text 'true'.
PlanStatement TimeEquals(const char* column, const std::string& timeText)
{
    return {std::string(" AND ") + column + "=? AND UseState='true'", {timeText}};
}

} // namespace

PlanConflicts::PlanConflicts(ConfigDatabase& database, Clock clock) : m_database(database), m_clock(std::move(clock))
{
}

std::string PlanConflicts::FindPlanDayConflicts(const std::string& timeText, const Targets& targets) const
{
    return Find("PlanDay", [&] { return TimeEquals("PlanTime", timeText); }, targets);
}

std::string PlanConflicts::FindPlanDayWeekdayConflicts(const std::string& timeText,
                                                       const std::array<bool, 7>& weekdays,
                                                       const Targets& targets) const
{
    // Index 0 of the weekday flags is Monday and index 6 is Sunday.
    static constexpr std::array<const char*, 7> kColumns = {"OnMonday", "OnTuesday",  "OnWednesday", "OnThursday",
                                                            "OnFriday", "OnSaturday", "OnSunday"};
    std::string terms;
    for (size_t day = 0; day < weekdays.size(); ++day) {
        if (!weekdays[day])
            continue;
        terms += (terms.empty() ? "" : " OR ") + std::string(kColumns[day]) + "='true'";
    }
    PlanStatement condition = TimeEquals("PlanTime", timeText);
    // If no weekday is chosen, only the time is compared, so a weekly row on any day counts.
    // Choosing Monday and Friday adds "AND ( OnMonday='true' OR OnFriday='true' )".
    if (!terms.empty())
        condition.Sql += " AND ( " + terms + " )";
    return Find("PlanDay", [&] { return condition; }, targets);
}

std::string PlanConflicts::FindPlanMonthyConflicts(const std::string& timeText, const Targets& targets) const
{
    return Find("PlanMonthy", [&] { return TimeEquals("PlanDateTime", timeText); }, targets);
}

std::string PlanConflicts::FindPlanOneConflicts(const std::string& timeText, const Targets& targets) const
{
    const auto condition = [&] {
        // Rows already past never count; "now" is taken again for every query.
        const std::string now = FormatDateTime("yyyy/mm/dd hh:nn:ss", m_clock());
        // A time-only text matches fixed-date rows on any date that end with that time, while a
        // longer text must equal the whole date-time. In both cases "now" is compared as text,
        // which orders correctly because the format has a fixed width and starts with the year.
        if (timeText.size() <= kTimeOnlyLength)
            return PlanStatement{" AND PlanDateTime>=? AND PlanDateTime LIKE ? ESCAPE '\\' AND UseState='true'",
                                 {now, EndsWithPattern(timeText)}};
        return PlanStatement{" AND PlanDateTime>=? AND PlanDateTime =? AND UseState='true'", {now, timeText}};
    };
    return Find("PlanOne", condition, targets);
}

std::string PlanConflicts::FindPlanTodayConflicts(const std::string& timeText, const Targets& targets) const
{
    return Find("PlanToday", [&] { return TimeEquals("PlanDateTime", timeText); }, targets);
}

std::string PlanConflicts::Find(const std::string& table, const std::function<PlanStatement()>& timeCondition,
                                const Targets& targets) const
{
    // An empty target list runs no query and reports no collision.
    const std::vector<std::string> ids = SplitTargetList(targets.IDs);
    std::vector<std::string> colliding;
    try {
        DatabaseConnection connection = m_database.Open();
        for (size_t index = 0; index < ids.size(); ++index) {
            // The ID is a whole element of the stored list: alone, first, inside or last.
            PlanStatement query{"select * from " + table +
                                    " where instr(',' || TargetID || ',', ?)>0 AND TargetType=?",
                                {"," + ids[index] + ",", targets.TargetType}};
            // Rebuilt for every ID, so its bound values come after the ID and the target type, in
            // the order the placeholders appear.
            const PlanStatement time = timeCondition();
            query.Sql += time.Sql;
            query.Values.insert(query.Values.end(), time.Values.begin(), time.Values.end());
            // A LogID of -1 means nothing is excluded. Any other value leaves out the row being
            // edited, so it never collides with itself.
            if (targets.ExcludedLogID != -1) {
                query.Sql += " AND LogID<>?";
                query.Values.push_back(targets.ExcludedLogID);
            }
            try {
                // Any returned row means this ID collides in the table.
                if (connection.Query(query.Sql, query.Values).empty())
                    continue;
            } catch (const DatabaseError&) {
                continue; // this ID reports nothing; the others are still looked up
            }
            // A target without a name is shown by its ID.
            const auto name = targets.Names.find(ids[index]);
            // Colliding targets keep the order of the target list.
            colliding.push_back(name != targets.Names.end() && !name->second.empty() ? name->second : ids[index]);
        }
    } catch (const DatabaseError&) {
        return {}; // the file did not open: no conflict can be known
    }
    return JoinTargetList(colliding);
}

// The four answers are taken in the order weekly, monthly, fixed date and today, and empty ones
// are skipped. In English, {"A","","B",""} gives "Tips: A Scheduling Conflict In Weeky Schedule,B
// Scheduling Conflict In Fixed Date Schedule".
std::string PlanConflicts::Tips(const std::array<std::string, 4>& answers, int language)
{
    struct Text {
        const char* English;
        const char* Chinese;
        // A language of 1 picks the Chinese text, and any other value the English.
        std::string In(int language) const { return language == 1 ? Chinese : English; }
    };
    static constexpr Text kPrefix{"Tips: ", "提示: "};
    static constexpr std::array<Text, 4> kSuffixes = {{
        {" Scheduling Conflict In Weeky Schedule", " 在周排程有衝突"},
        {" Scheduling Conflict In Monthy Schedule", " 在月排程有衝突"},
        {" Scheduling Conflict In Fixed Date Schedule", " 在特定日排程有衝突"},
        {" Scheduling Conflict In Today Schedule", " 在每日排程有衝突"},
    }};
    std::string tips;
    for (size_t table = 0; table < answers.size(); ++table) {
        if (answers[table].empty())
            continue;
        tips += (tips.empty() ? kPrefix.In(language) : std::string(",")) + answers[table] +
                kSuffixes[table].In(language);
    }
    return tips;
}

} // namespace zelmora
