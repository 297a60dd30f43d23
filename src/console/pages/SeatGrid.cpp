/*
 * Holds the seat monitor's grid cells: row 0 is the header, then kSeatRows seat rows, with columns
 * for seat, caller state and one per station leg. LayOutClass writes the seat numbers of one class
 * into column 0. Refresh and SeatAtRow read the seat back from those cells, so a row shows states
 * only after a layout has put a seat number in it.
 */
#include "console/pages/SeatGrid.h"

#include "runtime/CallState.h"

#include <algorithm>
#include <charconv>

namespace zelmora {
namespace {

int ClassCount(int sessionCount)
{
    // Ceiling division: 31 sessions give (31 + 14) / 15 = 3 classes, and 0 sessions give 0.
    return (sessionCount + SeatGrid::kSeatRows - 1) / SeatGrid::kSeatRows;
}

} // namespace

SeatGrid::SeatGrid(int sessionCount, int legCount)
    : m_sessionCount(std::max(sessionCount, 0)),
      m_cells(kSeatRows + 1, std::vector<std::string>(static_cast<size_t>(std::max(legCount, 0) + 2)))
{
    std::vector<std::string>& header = m_cells.front();
    header[0] = "Seat";
    header[1] = "CallerStat";
    // legCount 2 gives columns 2 and 3, named "CalledState0" and "CalledState1".
    for (size_t column = 2; column < header.size(); ++column)
        header[column] = "CalledState" + std::to_string(column - 2);
}

std::string SeatGrid::Cell(int row, int column) const
{
    if (row < 0 || row >= RowCount() || column < 0 || column >= ColumnCount())
        return {};
    return m_cells[static_cast<size_t>(row)][static_cast<size_t>(column)];
}

void SeatGrid::SetCell(int row, int column, const std::string& text)
{
    // With one station leg the grid has no columns 3 and 4.
    if (row >= 0 && row < RowCount() && column >= 0 && column < ColumnCount())
        m_cells[static_cast<size_t>(row)][static_cast<size_t>(column)] = text;
}

void SeatGrid::LayOutClass(const std::string& selectorText, int classIndex)
{
    const int classes = ClassCount(m_sessionCount);
    if (selectorText.empty() || classIndex < 0 || classIndex >= classes)
        return;
    int usedRows = kSeatRows;
    // Only a partial last class uses fewer rows. With 31 sessions, class 2 uses 31 % 15 = 1 row,
    // which shows seat 31.
    if (classIndex == classes - 1 && m_sessionCount % kSeatRows != 0)
        usedRows = m_sessionCount % kSeatRows;
    for (int row = 1; row <= kSeatRows; ++row) {
        const bool used = row <= usedRows;
        // Row r of class c is seat r + 15c; for example, row 3 of class 1 is seat 18.
        SetCell(row, 0, used ? std::to_string(row + kSeatRows * classIndex) : "");
        SetCell(row, 1, used ? "IDLE" : "");
        SetCell(row, 2, used ? "NO" : "");
        // Columns 3 and 4 are emptied on every row; SetCell drops them when the grid is narrower.
        SetCell(row, 3, "");
        SetCell(row, 4, "");
    }
}

void SeatGrid::Refresh(const std::string& selectorText, const StateSource& states)
{
    if (selectorText.empty())
        return;
    for (int row = 1; row <= kSeatRows; ++row) {
        // The seat comes from the row's cell, so rows emptied by LayOutClass are skipped.
        const int seat = SeatAtRow(row);
        if (seat == 0)
            continue;
        const std::optional<SeatSnapshot> snapshot = states(seat);
        if (!snapshot)
            continue;
        auto show = [&](int column, CALL_STATE state) {
            const std::string name = CallStateName(state);
            if (!name.empty())
                SetCell(row, column, name);
        };
        show(1, snapshot->CallerState);
        // States of legs beyond the grid's columns are dropped by SetCell.
        for (size_t leg = 0; leg < snapshot->CalledStates.size(); ++leg)
            show(static_cast<int>(leg) + 2, snapshot->CalledStates[leg]);
    }
}

int SeatGrid::SeatAtRow(int row) const
{
    if (row < 1 || row > kSeatRows)
        return 0;
    const std::string& text = m_cells[static_cast<size_t>(row)][0];
    int seat = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), seat);
    // Rejects an empty cell, trailing text, and numbers outside 1 .. count.
    if (error != std::errc() || end != text.data() + text.size() || seat < 1 || seat > m_sessionCount)
        return 0;
    return seat;
}

SeatPosition SeatGrid::PositionOf(int seat)
{
    // A multiple of 15 is the last row of the class before: seat 30 is class 1, row 15, while seat
    // 31 is class 2, row 1.
    if (seat % kSeatRows == 0)
        return {seat / kSeatRows - 1, kSeatRows};
    return {seat / kSeatRows, seat % kSeatRows};
}

} // namespace zelmora
