/*
 * Checks the session's fixed tables: the RTP port plan that gives each seat one caller port and a
 * port per station leg, the lookup from call-state number to name, and the log columns each
 * broadcast kind picks. The port tests pin exact numbers and prove that no two ports collide
 * across five seats.
 */
#include "session/BroadcastKind.h"
#include "session/CallStateName.h"
#include "session/SessionConstants.h"

#include "SessionHarness.h"

#include <gtest/gtest.h>

#include <set>

using namespace zelmora;

// The four values fit seat times 400 plus leg times 2 for stations and seat times 2 for callers:
// 13050 + 4·400 + 199·2 = 15048, and 13000 + 4·2 = 13008.
TEST(PortPlanTest, SeatFourLegLastIsTheTopOfThePlan)
{
    EXPECT_EQ(15048, CalledRtpPort(CALLED_RTP_PORT_BASE, 4, MAX_CALLED_LEGS - 1));
    EXPECT_EQ(13050, CalledRtpPort(CALLED_RTP_PORT_BASE, 0, 0));
    EXPECT_EQ(13000, CallerRtpPort(CALLER_RTP_PORT_BASE, 0));
    EXPECT_EQ(13008, CallerRtpPort(CALLER_RTP_PORT_BASE, 4));
}

// The caller ports (13000 to 13008) sit below the lowest station port, 13050, but the loop checks
// every one of the 1000 station ports anyway.
TEST(PortPlanTest, NoStationPortOfAnySeatIsACallerPortOrAnotherStationPort)
{
    std::set<int> callerPorts;
    for (int seat = 0; seat < 5; ++seat)
        callerPorts.insert(CallerRtpPort(CALLER_RTP_PORT_BASE, seat));
    std::set<int> stationPorts;
    for (int seat = 0; seat < 5; ++seat) {
        for (int leg = 0; leg < MAX_CALLED_LEGS; ++leg) {
            const int port = CalledRtpPort(CALLED_RTP_PORT_BASE, seat, leg);
            EXPECT_EQ(0u, callerPorts.count(port)) << "seat " << seat << " leg " << leg;
            // insert returns false in .second for a port already taken, which flags a clash
            // between two legs.
            EXPECT_TRUE(stationPorts.insert(port).second) << "seat " << seat << " leg " << leg;
        }
    }
}

// The caller occupies index 200, just past station legs 0 to 199; 400 ports per seat is 200 legs
// times two.
TEST(PortPlanTest, TheLegTablesHoldTheCallerAfterTheStations)
{
    EXPECT_EQ(200, MAX_CALLED_LEGS);
    EXPECT_EQ(200, CALLER_INDEX);
    EXPECT_EQ(400, RTP_PORTS_PER_SEAT);
}

TEST(CallStateNameTest, EveryStateHasItsNameAndOtherValuesNone)
{
    const char* expected[] = {"IDLE",       "CALL_OUT",  "INCOMING",   "PROCEEDING", "PROGRESS",
                              "ALERTING",   "CALL_ERROR", "CANCELLING", "CANCELED",   "TERMINATED",
                              "CONNECTING", "CONNECTED", "DISCONNECTING", "REGISTING"};
    for (int state = 0; state < 14; ++state)
        EXPECT_STREQ(expected[state], CallStateName(state)) << state;
    // Values past the 14 names on either side, including negative ones, give an empty string and
    // not null.
    EXPECT_STREQ("", CallStateName(14));
    EXPECT_STREQ("", CallStateName(-1));
    EXPECT_STREQ("", CallStateName(255));
}


TEST(BroadcastKindTest, EachKindChoosesItsTypeTextAndColumns)
{
    struct Row {
        int kind;
        const char* english;
        const char* chinese;
        const char* target;
        const char* date;
        double dateTime;
        const char* failed;
    };
    // Kinds 3 and 4 keep the same type text in both languages. Kinds 7 to 10 leave DateText empty
    // and fill DateTime instead.
    const Row rows[] = {
        {1, "Groups Broadcast Directly", "直接群組廣播", "DG", "2026/12/13 10:00:00", 0.0, "DF"},
        {2, "Stations Broadcast Directly", "直接單點廣播", "DS", "2026/12/13 10:00:00", 0.0, "DF"},
        {3, "Weekly", "Weekly", "PG", "2026/12/13 11:00:00", 0.0, "PF"},
        {4, "Weekly", "Weekly", "PS", "2026/12/13 11:00:00", 0.0, "PF"},
        {5, "Extension Groups Broadcast", "分機群組廣播", "IG", "2026/12/13 12:00:00", 0.0, "IF"},
        {6, "Extension Stations Broadcast", "分機單點廣播", "IS", "2026/12/13 12:00:00", 0.0, "IF"},
        {7, "Extension Groups Broadcast", "分機群組廣播", "CG", "", 46004.5, "CF"},
        {8, "Extension Stations Broadcast", "分機單點廣播", "CS", "", 46004.5, "CF"},
        {9, "Extension Groups Broadcast", "分機群組廣播", "CG", "", 46004.5, "CF"},
        {10, "Extension Stations Broadcast", "分機單點廣播", "CS", "", 46004.5, "CF"},
    };
    // Only BroadcastKind changes between rows, so every difference in the columns comes from the
    // kind.
    CallSessionCustomerInfo info = zelmora::test::FilledCustomerInfo();
    for (const Row& row : rows) {
        info.BroadcastKind = row.kind;
        for (int language : {0, 1}) {
            const BroadcastLogColumns columns = GetBroadcastLogColumns(info, language);
            EXPECT_TRUE(columns.known) << row.kind;
            EXPECT_EQ(language == 0 ? row.english : row.chinese, columns.TypeText) << row.kind;
            EXPECT_EQ(row.target, columns.Target) << row.kind;
            EXPECT_EQ(row.date, columns.DateText) << row.kind;
            EXPECT_EQ(row.dateTime, columns.DateTime) << row.kind;
            EXPECT_EQ(row.failed, columns.FailedStations) << row.kind;
        }
    }
    // These kinds lie just outside 1 to 10 on both sides.
    for (int kind : {0, 11, -1}) {
        info.BroadcastKind = kind;
        EXPECT_FALSE(GetBroadcastLogColumns(info, 0).known) << kind;
    }
}

