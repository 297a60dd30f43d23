#pragma once

#include "console/pages/SeatSnapshot.h"

#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace zelmora {

// Where a seat is shown: its class (a page of 15 seats, counted from 0) and its row (1 .. 15).
struct SeatPosition {
    int ClassIndex = 0;
    int Row = 0;
};

// The seat monitor's grid: a header row and 15 seat rows of one class, with a
// column for the caller leg and one per station leg. The window mirrors the
// cells; every seat it addresses comes from a row's seat cell and is checked
// against the session count, whatever the class selector holds.
class SeatGrid {
public:
    static constexpr int kSeatRows = 15;
    static constexpr int kSeatColumnWidth = 45;
    static constexpr int kStateColumnWidth = 100;

    // A seat's states by seat number (1 .. count); none for a missing session.
    using StateSource = std::function<std::optional<SeatSnapshot>(int seat)>;

    // `legCount` station legs per session: legCount + 2 columns.
    SeatGrid(int sessionCount, int legCount);

    int SessionCount() const { return m_sessionCount; }
    int RowCount() const { return kSeatRows + 1; }
    int ColumnCount() const { return static_cast<int>(m_cells.front().size()); }
    // "" outside the grid.
    std::string Cell(int row, int column) const;

    // The selector changed to the entry `classIndex`: its seats' rows get the
    // seat number and "IDLE" / "NO", the other rows are emptied. An empty
    // selector text or an index that names no entry changes nothing.
    void LayOutClass(const std::string& selectorText, int classIndex);
    // The 400 ms refresh of the state cells of every used row; nothing while
    // the selector is empty. A state without a name leaves its cell.
    void Refresh(const std::string& selectorText, const StateSource& states);

    // The seat of a row (1 .. count), or 0 when the row shows none.
    int SeatAtRow(int row) const;
    // Where seat 1 .. count is shown.
    static SeatPosition PositionOf(int seat);

private:
    void SetCell(int row, int column, const std::string& text);

    int m_sessionCount;
    std::vector<std::vector<std::string>> m_cells; // [row][column]
};

} // namespace zelmora
