/*
 * Fits the shared schedule editor to run-now schedules, which have no time fields of their own:
 * the grid shows only the trailing cells without the enable column, and a stored not-started
 * marker shows as a readable text. Rerun clears the current row's RunDateTime in PlanNow by its
 * LogID. When no row changes or the database fails, it reloads the rows and adds the failure after
 * Load's messages. No conflict check applies.
 */
#include "console/pages/PlanNowModel.h"

#include "config/ConfigDatabase.h"
#include "config/DatabaseError.h"
#include "console/pages/ScheduleEditorServices.h"
#include "schedule/PlanTable.h"

namespace zelmora {
namespace {

constexpr PageText kModifyNowLog{"Modify Immediately Schedule.", "修改立即執行排程."};
constexpr PageText kRerun{"Successfully modified.", "執行成功"};
constexpr PageText kNotStarted{"Not started: no idle seat", "未執行: 沒有空閒線路"};
constexpr int kTargetTypeColumn = 1;
constexpr int kRunDateTimeColumn = 16;

// No time and no enable column: the type follows the name.
const std::vector<ScheduleCell>& NowCells(const std::vector<ScheduleCell>& trailing)
{
    // Filtered once, from the trailing cells of the first call; later calls return that same list
    // whatever they pass.
    static const std::vector<ScheduleCell> cells = [&] {
        std::vector<ScheduleCell> kept;
        for (const ScheduleCell cell : trailing) {
            if (cell != ScheduleCell::UseState)
                kept.push_back(cell);
        }
        return kept;
    }();
    return cells;
}

} // namespace

PlanNowModel::PlanNowModel(ScheduleEditorServices& services)
    : ScheduleEditorModel(services, PlanKind::Now, "PlanNow", "PlanNowSheet")
{
}

const std::vector<GridColumn>& PlanNowModel::Columns() const
{
    static const std::vector<GridColumn> columns = GridColumns({}, NowCells(TrailingCells()));
    return columns;
}

std::string PlanNowModel::CellText(const ScheduleRow& row, int column, int language) const
{
    // Checked before the shared text, so the stored marker itself never reaches the grid.
    if (column == kRunDateTimeColumn && row.Stored.Text(RunDateTimeColumn) == kPlanNotStarted)
        return kNotStarted.In(language);
    return GridCellText(row, column, language, 0, NowCells(TrailingCells()), [](int) { return std::string(); });
}

PageMessages PlanNowModel::Rerun(int language)
{
    const int row = CurrentRow();
    // With no valid current row, or one that is not data, nothing happens and no message is shown.
    if (row < 0 || row >= static_cast<int>(Rows().size()) || !IsDataRow(Rows()[static_cast<size_t>(row)]))
        return {};
    // A missing LogID reads as -1.
    const int logID = Rows()[static_cast<size_t>(row)].Stored.Integer(LogIDColumn, -1);
    std::string failure;
    try {
        // Only a positive changed count counts as success.
        if (Services().Database().Execute("UPDATE PlanNow SET RunDateTime='' WHERE LogID=?", {logID}) > 0)
            return {{PageMessage::Kind::Result, kRerun.In(language)}};
        failure = kScheduleGone.In(language);
    } catch (const DatabaseError& error) {
        failure = error.what();
    }
    // The grid showed a row that is gone or a database that fails: show what is stored now.
    PageMessages messages = Load();
    // The failure goes after Load's own messages, so the operator sees it last.
    messages.push_back({PageMessage::Kind::Result, failure});
    return messages;
}

bool PlanNowModel::IsDataRow(const ScheduleRow& row) const
{
    // A row counts as data only when its target type column has text.
    return !CellText(row, kTargetTypeColumn, 0).empty();
}

std::optional<std::array<std::string, 4>> PlanNowModel::FindConflicts(const PlanConflicts& /*conflicts*/,
                                                                      const PlanConflicts::Targets& /*targets*/) const
{
    // A run-now schedule plays at once, so no time can collide.
    return std::nullopt;
}

const PageText* PlanNowModel::ModifyLogText() const
{
    return &kModifyNowLog;
}

} // namespace zelmora
