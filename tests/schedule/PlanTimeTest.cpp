#include "PollerHarness.h"

#include "config/SettingsRecords.h"
#include "schedule/GetPlanThread.h"
#include "schedule/PlanDateTimeText.h"
#include "schedule/PlanTick.h"

#include <gtest/gtest.h>

namespace zelmora::test {
namespace {

TEST(PlanTickTest, TextsWeekdayAndDayOfMonthOfOneLocalSecond)
{
    struct Case {
        std::chrono::system_clock::time_point when;
        const char* date;
        const char* time;
        int weekDay;
        const char* monthDay;
    };
    const Case cases[] = {
        {LocalTime(2026, 12, 14, 8, 0, 0), "2026/12/14", "08:00:00", 1, "14"},
        {LocalTime(2026, 12, 13, 23, 59, 59), "2026/12/13", "23:59:59", 7, "13"},
        {LocalTime(2027, 1, 2, 0, 0, 0), "2027/01/02", "00:00:00", 6, "02"},
        {LocalTime(2024, 2, 29, 13, 5, 9), "2024/02/29", "13:05:09", 4, "29"},
    };
    for (const Case& c : cases) {
        const PlanTick tick = PlanTick::At(c.when + std::chrono::milliseconds(999));
        EXPECT_EQ(tick.DateText, c.date);
        EXPECT_EQ(tick.TimeText, c.time);
        EXPECT_EQ(tick.WeekDay, c.weekDay) << c.date;
        EXPECT_EQ(tick.MonthDayText, c.monthDay);
        EXPECT_EQ(tick.DateTimeText(), std::string(c.date) + " " + c.time);
    }
}

PlanTick Tick(int weekDay, const char* time)
{
    PlanTick tick;
    tick.DateText = "2026/12/14";
    tick.TimeText = time;
    tick.WeekDay = weekDay;
    return tick;
}

EARTHQUAKE_WARNING Window(const char* onTime, const char* offTime, std::array<bool, 7> days)
{
    EARTHQUAKE_WARNING earthquake;
    earthquake.OnTime = onTime;
    earthquake.OffTime = offTime;
    earthquake.Day = days;
    return earthquake;
}

TEST(EarthquakeWindowTest, DayFlagsAndDailyWindowIncludingTheOneThatWrapsMidnight)
{
    constexpr std::array<bool, 7> kMondayOnly = {false, true, false, false, false, false, false};
    constexpr std::array<bool, 7> kSundayOnly = {true, false, false, false, false, false, false};
    constexpr std::array<bool, 7> kEveryDay = {true, true, true, true, true, true, true};
    struct Case {
        EARTHQUAKE_WARNING earthquake;
        int weekDay;
        const char* time;
        bool active;
    };
    const Case cases[] = {
        // 22:00:00 to 06:00:00 on Mondays: both parts of the Monday, both ends included.
        {Window("22:00:00", "06:00:00", kMondayOnly), 1, "00:00:00", true},
        {Window("22:00:00", "06:00:00", kMondayOnly), 1, "06:00:00", true},
        {Window("22:00:00", "06:00:00", kMondayOnly), 1, "06:00:01", false},
        {Window("22:00:00", "06:00:00", kMondayOnly), 1, "21:59:59", false},
        {Window("22:00:00", "06:00:00", kMondayOnly), 1, "22:00:00", true},
        {Window("22:00:00", "06:00:00", kMondayOnly), 1, "23:59:59", true},
        // After midnight it is Tuesday, whose flag is clear.
        {Window("22:00:00", "06:00:00", kMondayOnly), 2, "03:00:00", false},
        // The default window is the whole day; Sunday (7) takes the first flag.
        {Window("00:00:00", "23:59:59", kSundayOnly), 7, "00:00:00", true},
        {Window("00:00:00", "23:59:59", kSundayOnly), 7, "23:59:59", true},
        {Window("00:00:00", "23:59:59", kSundayOnly), 6, "12:00:00", false},
        // Equal ends: that one second.
        {Window("12:00:00", "12:00:00", kEveryDay), 3, "12:00:00", true},
        {Window("12:00:00", "12:00:00", kEveryDay), 3, "12:00:01", false},
        {Window("08:00:00", "17:00:00", kEveryDay), 4, "07:59:59", false},
        {Window("08:00:00", "17:00:00", kEveryDay), 4, "17:00:00", true},
        // A weekday that is not one.
        {Window("00:00:00", "23:59:59", kEveryDay), -1, "12:00:00", false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(GetPlanThread::IsEarthquakeWarningTime(c.earthquake, Tick(c.weekDay, c.time)), c.active)
            << c.earthquake.OnTime << "-" << c.earthquake.OffTime << " weekday " << c.weekDay << " " << c.time;
    }
}

// What a masked field holds while the operator types: '_' where no digit stands yet.
TEST(PlanDateTimeTextTest, APartlyTypedDateOrTimeIsRefusedOnlyWhenItCanNoLongerBecomeOne)
{
    struct Case {
        const char* text;
        bool canBecome;
    };
    for (const Case& c : {Case{"__:__:__", true}, Case{"2_:__:__", true}, Case{"23:59:59", true},
                          Case{"3_:__:__", false}, Case{"25:__:__", false}, Case{"24:00:00", false},
                          Case{"12:6_:__", false}, Case{"12:00:60", false}, Case{"_5:__:__", true},
                          Case{"1a:00:00", false}, Case{"12-00-00", false}, Case{"12:00", false}})
        EXPECT_EQ(CanBecomePlanTime(c.text, '_'), c.canBecome) << c.text;
    for (const Case& c : {Case{"____/__/__", true}, Case{"2026/1_/__", true}, Case{"2024/02/29", true},
                          Case{"2026/2_/__", false}, Case{"2026/13/__", false}, Case{"2026/00/__", false},
                          Case{"2026/12/4_", false}, Case{"2026/12/32", false}, Case{"2026/02/29", false},
                          Case{"2026/04/3_", true}, Case{"2026/04/31", false}, Case{"20x6/01/01", false},
                          Case{"2026-01-01", false}})
        EXPECT_EQ(CanBecomePlanDate(c.text, '_'), c.canBecome) << c.text;
}

// A field typed over from its start: the digits after the cursor are old ones
// the next keys replace, so only what was typed before it is judged.
TEST(PlanDateTimeTextTest, OnlyTheDigitsTypedSoFarDecideWhetherAKeyIsTaken)
{
    struct Case {
        const char* text; // the field after the key
        size_t typedEnd;  // the cursor after the key
        bool taken;
    };
    const auto judge = [](const Case& c) {
        const std::string typed = TypedSoFar(c.text, c.typedEnd, '_');
        return c.text[2] == ':' ? CanBecomePlanTime(typed, '_') : CanBecomePlanDate(typed, '_');
    };
    for (const Case& c : {
             // 22:59:00 over 04:02:20: "24" and "22:52" on the way.
             Case{"24:02:20", 1, true}, Case{"22:02:20", 3, true}, Case{"22:52:20", 4, true},
             // 2027/01/31 over 2026/12/15: month "02" and day "35" on the way.
             Case{"2027/02/15", 6, true}, Case{"2027/01/35", 9, true}, Case{"2027/01/31", 10, true},
             // Impossible whatever follows: refused at their key.
             Case{"25:02:20", 3, false}, Case{"04:62:20", 4, false}, Case{"2027/13/15", 7, false},
             Case{"2027/02/30", 10, false}, Case{"2027/04/31", 10, false}, Case{"2027/01/45", 9, false},
             // Their valid neighbours.
             Case{"23:59:59", 8, true}, Case{"2028/02/29", 10, true}, Case{"2027/12/31", 10, true},
             // The whole text judged once typing reaches the end.
             Case{"24:00:00", 8, false}})
        EXPECT_EQ(judge(c), c.taken) << c.text << " typed to " << c.typedEnd;
    EXPECT_EQ(TypedSoFar("04:02:20", 3, '_'), "04:__:__");
    EXPECT_EQ(TypedSoFar("2027/01/35", 0, '_'), "____/__/__");
}

} // namespace
} // namespace zelmora::test
