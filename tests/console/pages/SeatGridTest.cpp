/*
 * Tests SeatGrid, whose first row is a header followed by 15 seat rows for one class of seats at a
 * time. Its columns are the seat number, the caller state and one column per called leg. A class
 * is laid out by its index together with a non-empty selector text, and Refresh then writes leg
 * state names into that class's used rows. The helper Seats builds a state source whose first
 * state is the caller's and the rest belong to the called legs.
 */
#include "console/pages/SeatGrid.h"

#include <gtest/gtest.h>

#include <map>

using namespace zelmora;

namespace {

// Seats whose legs have the given states; a seat not listed has no session.
SeatGrid::StateSource Seats(const std::map<int, std::vector<CALL_STATE>>& states)
{
    // The map is captured by value so the source still works after the argument is gone.
    return [states](int seat) -> std::optional<SeatSnapshot> {
        const auto found = states.find(seat);
        if (found == states.end())
            return std::nullopt;
        SeatSnapshot snapshot;
        snapshot.CallerState = found->second.front();
        snapshot.CalledStates.assign(found->second.begin() + 1, found->second.end());
        return snapshot;
    };
}

std::vector<std::string> Row(const SeatGrid& grid, int row)
{
    std::vector<std::string> cells;
    for (int column = 0; column < grid.ColumnCount(); ++column)
        cells.push_back(grid.Cell(row, column));
    return cells;
}

} // namespace

TEST(SeatGridTest, HeaderAndEmptyRows)
{
    // 20 seats with 3 called legs give a header plus 15 rows, and 2 + 3 = 5 columns.
    SeatGrid grid(20, 3);
    EXPECT_EQ(16, grid.RowCount());
    EXPECT_EQ((std::vector<std::string>{"Seat", "CallerStat", "CalledState0", "CalledState1", "CalledState2"}),
              Row(grid, 0));
    // With no class chosen the rows stay empty.
    for (int row = 1; row < grid.RowCount(); ++row)
        EXPECT_EQ(std::vector<std::string>(5), Row(grid, row)) << row;
}

TEST(SeatGridTest, ChoosingAClassFillsItsUsedRowsOnly)
{
    SeatGrid grid(20, 3);
    // Class index 1 holds seats 16..20, so rows 1..5 show 16..20 with "IDLE", "NO" and blank
    // cells, and rows 6..15 stay empty.
    grid.LayOutClass("No.2 (16~20)", 1);
    for (int row = 1; row <= 5; ++row)
        EXPECT_EQ((std::vector<std::string>{std::to_string(15 + row), "IDLE", "NO", "", ""}), Row(grid, row));
    for (int row = 6; row <= 15; ++row)
        EXPECT_EQ(std::vector<std::string>(5), Row(grid, row)) << row;

    // For class 0, row 15 holds seat 15, the last of seats 1..15.
    grid.LayOutClass("No.1 (1~15)", 0);
    EXPECT_EQ("15", grid.Cell(15, 0));
    EXPECT_EQ(15, grid.SeatAtRow(15));

    // An empty selector or an index that names no class changes nothing.
    for (int index : {-1, 2, 99})
        grid.LayOutClass("typed", index);
    grid.LayOutClass("", 1);
    EXPECT_EQ("1", grid.Cell(1, 0));
}

TEST(SeatGridTest, OneStationLegHasNoThirdOrFourthColumn)
{
    // One called leg gives 3 columns, and a cell asked for past them reads "".
    SeatGrid grid(5, 1);
    ASSERT_EQ(3, grid.ColumnCount());
    grid.LayOutClass("No.1 (1~5)", 0);
    EXPECT_EQ((std::vector<std::string>{"1", "IDLE", "NO"}), Row(grid, 1));
    EXPECT_EQ("", grid.Cell(1, 3));
    // Refresh writes ALERTING over the initial "NO".
    grid.Refresh("No.1 (1~5)", Seats({{1, {CONNECTED, ALERTING}}}));
    EXPECT_EQ((std::vector<std::string>{"1", "CONNECTED", "ALERTING"}), Row(grid, 1));
}

TEST(SeatGridTest, TheTickWritesTheStateNamesOfTheUsedRows)
{
    SeatGrid grid(5, 3);
    // Nothing while no class is chosen.
    grid.Refresh("", Seats({{1, {CONNECTED, IDLE, IDLE, IDLE}}}));
    EXPECT_EQ("", grid.Cell(1, 1));

    grid.LayOutClass("No.1 (1~5)", 0);
    // Seat 2's last state (14) and seat 3's caller state (200) have no name, so those cells keep
    // what they held; seats 4 and 5 have no session, so their rows are left unchanged.
    grid.Refresh("No.1 (1~5)", Seats({{1, {IDLE, IDLE, IDLE, IDLE}},
                                      {2, {CONNECTED, CONNECTED, CALL_OUT, static_cast<CALL_STATE>(14)}},
                                      {3, {static_cast<CALL_STATE>(200), REGISTING, DISCONNECTING, CANCELED}}}));
    EXPECT_EQ((std::vector<std::string>{"1", "IDLE", "IDLE", "IDLE", "IDLE"}), Row(grid, 1));
    // A state without a name leaves the cell as it was.
    EXPECT_EQ((std::vector<std::string>{"2", "CONNECTED", "CONNECTED", "CALL_OUT", ""}), Row(grid, 2));
    EXPECT_EQ((std::vector<std::string>{"3", "IDLE", "REGISTING", "DISCONNECTING", "CANCELED"}), Row(grid, 3));
    // A missing session leaves its row.
    EXPECT_EQ((std::vector<std::string>{"4", "IDLE", "NO", "", ""}), Row(grid, 4));
}

TEST(SeatGridTest, PositionsOfSeats)
{
    // A seat's class is (seat - 1) / 15 and its row is (seat - 1) % 15 + 1; for seat 31 that is 30
    // / 15 = 2 and 30 % 15 + 1 = 1.
    const std::pair<int, SeatPosition> cases[] = {{1, {0, 1}}, {14, {0, 14}}, {15, {0, 15}},
                                                  {16, {1, 1}}, {30, {1, 15}}, {31, {2, 1}}};
    for (const auto& [seat, expected] : cases) {
        const SeatPosition position = SeatGrid::PositionOf(seat);
        EXPECT_EQ(expected.ClassIndex, position.ClassIndex) << seat;
        EXPECT_EQ(expected.Row, position.Row) << seat;
    }
    SeatGrid grid(5, 3);
    // Before any class is laid out, as for the header row and for row 16 past the grid, SeatAtRow
    // gives 0.
    EXPECT_EQ(0, grid.SeatAtRow(1)); // empty row
    EXPECT_EQ(0, grid.SeatAtRow(0));
    EXPECT_EQ(0, grid.SeatAtRow(16));
}
