#pragma once

#include "schedule/PlanTable.h"

#include <array>
#include <chrono>
#include <functional>
#include <map>
#include <string>

namespace zelmora {

class ConfigDatabase;

// The conflict look-ups that the schedule pages run before they store a row:
// does another enabled schedule already play to one of the chosen targets at
// the same time text? Each look-up answers for one table with the names of
// the colliding targets, in the order of the ID list, joined by ","; "" when
// none collides. A look-up never fails: a database that does not open, or a
// query that fails, counts as no conflict for the IDs concerned.
//
// Every argument is a bound value. A target ID matches a whole element of a
// stored TargetID list and only as itself, so "1" matches neither "01" nor
// "10,11", and an ID holding quotes or '%' matches nothing but itself.
class PlanConflicts {
public:
    using Clock = std::function<std::chrono::system_clock::time_point()>;

    // The arguments that every look-up takes: the target ID list, the names of
    // the targets by ID, the TargetType and the LogID of the row under
    // modification in the looked-up table (-1 for none). A name is found by its
    // ID, never by its place in a comma list, since a name may hold a comma.
    struct Targets {
        std::string IDs;
        std::map<std::string, std::string> Names;
        int TargetType = 0;
        int ExcludedLogID = -1;
    };

    explicit PlanConflicts(ConfigDatabase& database, Clock clock = std::chrono::system_clock::now);

    // PlanDay rows at the time "hh:nn:ss", whatever their weekdays and period.
    std::string FindPlanDayConflicts(const std::string& timeText, const Targets& targets) const;
    // PlanDay rows at the time that run on at least one of the weekdays
    // ticked, Monday first; with none ticked, as FindPlanDayConflicts.
    std::string FindPlanDayWeekdayConflicts(const std::string& timeText, const std::array<bool, 7>& weekdays,
                                            const Targets& targets) const;
    // PlanMonthy rows at the time, whatever their day and period.
    std::string FindPlanMonthyConflicts(const std::string& timeText, const Targets& targets) const;
    // PlanOne rows not yet past: at exactly "yyyy/mm/dd hh:nn:ss" when the
    // text carries a date, else at that time of day on any date.
    std::string FindPlanOneConflicts(const std::string& timeText, const Targets& targets) const;
    // PlanToday rows at the time, whatever day they were saved on.
    std::string FindPlanTodayConflicts(const std::string& timeText, const Targets& targets) const;

    // The answers of the four tables, in the order weekly, monthly,
    // specific-date, today, as the tip that a page adds to its result text;
    // "" when all are empty. `language` 1 Chinese, anything else English.
    static std::string Tips(const std::array<std::string, 4>& answers, int language);

private:
    // Runs one query per ID element on `table`; `timeCondition` gives the
    // time part of the WHERE clause for each query.
    std::string Find(const std::string& table, const std::function<PlanStatement()>& timeCondition,
                     const Targets& targets) const;

    ConfigDatabase& m_database;
    Clock m_clock;
};

} // namespace zelmora
