#pragma once

#include "config/SqlValue.h"
#include "schedule/PlanCodes.h"
#include "schedule/PlanTick.h"

#include <array>
#include <string>
#include <vector>

namespace zelmora {

// The RunDateTime of a run-now row that found no idle session: the page shows
// it as not started, and the row waits for a Re-run as a run row does.
inline constexpr char kPlanNotStarted[] = "not started";

// One statement with the values for its '?' marks, in order.
struct PlanStatement {
    std::string Sql;
    std::vector<SqlValue> Values;
};

// One of the five schedule tables and the poller's three statements on it.
// Only fixed texts (table and column names, 'true') are part of the SQL;
// the tick's date and time texts are bound values.
struct PlanTable {
    // The columns of ReadStatement's row, by position.
    enum PlanColumn : size_t {
        LogIDColumn,
        PlanNameColumn,
        TargetTypeColumn,
        TargetIDColumn,
        PromptMusicColumn,
        PlanMusicColumn,
        EndMusicColumn,
        VolumeColumn,
        DefaultVolumeColumn,
        DelayPlayTimeColumn,
        RepeatTimeColumn,
        PlaySourceColumn,
        MicrophoneSourceColumn,
        PlayMicrophoneTimeColumn,
        PlanMusic2Column,
        PlanMusic3Column,
    };

    PlanKind Kind;
    const char* Name; // also the stem of the poller's operation names: GetPlanOneDataCount, UpdatePlanOneData

    // Every table but PlanNow is due at a given second only.
    bool IsTimeBound() const { return Kind != PlanKind::Now; }

    // The number of rows due at the tick.
    PlanStatement CountStatement(const PlanTick& tick) const;
    // The row with the LogID if it is due at the tick, with the columns that PlanColumn numbers.
    PlanStatement ReadStatement(const PlanTick& tick, int logID) const;
    // Every due row, in LogID order, with the same columns.
    PlanStatement DueRowsStatement(const PlanTick& tick) const;
    // Marks the row as run at the tick, which ends its due state for that second.
    PlanStatement MarkStatement(const PlanTick& tick, int logID) const;
    // Marks the row as not started (kPlanNotStarted).
    PlanStatement NotStartedStatement(int logID) const;

private:
    PlanStatement DueCondition(const PlanTick& tick) const;
};

// The five tables in the order in which the poller walks them.
const std::array<PlanTable, 5>& PlanTables();

} // namespace zelmora
