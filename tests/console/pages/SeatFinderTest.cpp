/*
 * Tests SeatFinder on five seats. BySeat parses a typed seat number. ByAccount and ByCalled scan
 * the seats through a SeatSource callback and return the first match. Each of the two searches
 * remembers its own last text, and neither touches the other's.
 */
#include "console/pages/SeatFinder.h"

#include <gtest/gtest.h>

#include <map>

using namespace zelmora;

namespace {

// Seats 1 .. 5 where seat 2 has no session.
SeatFinder::SeatSource FiveSeats()
{
    // Seat 2 has no session; seat 3 holds the caller account and a called number, and seat 4 the
    // called account and a caller display name.
    return [](int seat) -> std::optional<SeatSnapshot> {
        if (seat == 2)
            return std::nullopt;
        SeatSnapshot snapshot;
        CallSessionCustomerInfo& info = snapshot.Shown.CustomerInfo;
        if (seat == 3) {
            info.Caller.CustomerNO = "ata1";
            info.CalledNumber = "701";
        }
        if (seat == 4) {
            info.Called.CustomerNO = "ata1";
            info.CallerDisplayName = "Front desk";
        }
        return snapshot;
    };
}

} // namespace

TEST(SeatFinderTest, BySeatTakesOnlyExistingSeatNumbers)
{
    SeatFinder finder(5);
    // Numbers outside 1..5, an empty text and one too large for an int give seat 0 with no
    // message.
    const std::pair<std::string, int> cases[] = {{"1", 1}, {"5", 5}, {"0", 0}, {"6", 0}, {"-1", 0}, {"", 0},
                                                 {"99999999999999999999", 0}};
    for (const auto& [answer, seat] : cases) {
        const SeatFinder::Result result = finder.BySeat(answer);
        EXPECT_EQ(seat, result.Seat) << answer;
        EXPECT_EQ("", result.Message) << answer;
    }
    // Only texts that do not parse as integers get a message, including one with a leading space.
    for (const std::string answer : {"abc", "3x", " 3"}) {
        const SeatFinder::Result result = finder.BySeat(answer);
        EXPECT_EQ(0, result.Seat);
        EXPECT_EQ("'" + answer + "' is not a valid integer value", result.Message);
    }
}

TEST(SeatFinderTest, ByAccountFindsTheFirstSeatAndRemembersTheText)
{
    SeatFinder finder(5);
    EXPECT_EQ("", finder.LastAccountSearch());
    // Seat 4 also holds "ata1", but the scan stops at seat 3, the first match.
    EXPECT_EQ(3, finder.ByAccount("ata1", true, FiveSeats()).Seat);
    EXPECT_EQ("ata1", finder.LastAccountSearch());
    // Exact and case-sensitive; a miss names the text and keeps it for the next time.
    const SeatFinder::Result miss = finder.ByAccount("ATA1", true, FiveSeats());
    EXPECT_EQ(0, miss.Seat);
    EXPECT_EQ("ATA1 can not find.", miss.Message);
    EXPECT_EQ("ATA1", finder.LastAccountSearch());
    // Cancelled: nothing searched, the text kept all the same.
    const SeatFinder::Result cancelled = finder.ByAccount("ata1", false, FiveSeats());
    EXPECT_EQ(0, cancelled.Seat);
    EXPECT_EQ("", cancelled.Message);
    EXPECT_EQ("ata1", finder.LastAccountSearch());
    // An empty text gives no message.
    EXPECT_EQ("", finder.ByAccount("", true, FiveSeats()).Message);
    // The account searches above left the called search's memory empty.
    EXPECT_EQ("", finder.LastCalledSearch());
}

TEST(SeatFinderTest, ByCalledFindsTheCalledNumberOrTheCallerDisplayName)
{
    SeatFinder finder(5);
    EXPECT_EQ(3, finder.ByCalled("701", true, FiveSeats()).Seat);
    EXPECT_EQ(4, finder.ByCalled("Front desk", true, FiveSeats()).Seat);
    // ByCalled does not match account numbers, so "ata1" misses here.
    EXPECT_EQ("ata1 can not find.", finder.ByCalled("ata1", true, FiveSeats()).Message);
    EXPECT_EQ("ata1", finder.LastCalledSearch());
    EXPECT_EQ("", finder.LastAccountSearch());
}
