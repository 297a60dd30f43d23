#pragma once

#include "console/pages/GridTexts.h"
#include "console/pages/PageMessage.h"
#include "console/pages/TargetNames.h"

#include <array>
#include <string>
#include <vector>

namespace zelmora {

class DatabaseConnection;
class ScheduleEditorServices;
struct RunningPlan;

// The schedule overview: the weekly, monthly, specific-date and today
// schedules still to come, and those a session plays now, in one read-only
// grid. Run-now schedules and the earthquake alarm never show. Each refresh
// rebuilds everything from one clock read.
class PlanSummaryModel {
public:
    static constexpr size_t kColumnCount = 5;
    using Row = std::array<std::string, kColumnCount>;

    explicit PlanSummaryModel(ScheduleEditorServices& services);

    static const std::vector<GridColumn>& Columns();

    // The rows anew: weekly, monthly, specific date, today, each kind in the
    // database's order. Returns the last failure, to be shown once the
    // database lock is released.
    PageMessages Refresh(int language);
    const std::vector<Row>& Rows() const { return m_rows; }

private:
    struct Clock;
    struct Section;

    // Appends the section's rows; throws DatabaseError.
    void AddSection(DatabaseConnection& connection, const Section& section, const Clock& clock,
                    const std::vector<RunningPlan>& running, int language);

    ScheduleEditorServices& m_services;
    std::vector<Row> m_rows;
    NamesByID m_stationNames;
    NamesByID m_groupNames;
};

} // namespace zelmora
