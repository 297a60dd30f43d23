#include "PollerHarness.h"

#include <gtest/gtest.h>

#include <chrono>
#include <optional>
#include <string>
#include <vector>

using namespace zelmora;
using namespace zelmora::test;
using std::chrono::seconds;

// A bell for group 01 held up by a lock is caught up on seat 0. A programme
// for 01 due on time at 08:00:11 while it plays waits for it, and starts
// `late` seconds after its second, once the caught-up bell has ended. Without
// the lock the programme would have ended ten seconds after its second; a
// bell for 01 due at 08:00:22 would not have met it. Now the programme plays
// on past 08:00:22: the bell must not start on 01 while it plays, and it
// waits for it no longer than the programme was made late, so that the
// catch-up makes no row due on time later than the row ahead of it.
TEST(RowMadeLateByTheCatchUp, ABellDueOnTimeWaitsForItButNoLongerThanItWasMadeLate)
{
    struct Case {
        const char* what;
        int late;                  // seconds the programme started after 08:00:11
        std::optional<int> endsAt; // second after 08:00:00 at which it ends; none: it plays on
        int bellStartsAt;          // second after 08:00:00 at which the bell due at 08:00:22 starts
    };
    const Case cases[] = {
        {"made two seconds late, ends two seconds late", 2, 23, 23},
        {"made two seconds late, plays on", 2, std::nullopt, 24},
        {"made four seconds late, plays on", 4, std::nullopt, 26},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        PollerHarness harness;
        harness.console.SetIdlePlanSeats({0, 1, 2, 3, 4});
        harness.InsertToday("01", "2026/12/14", "08:00:00");
        harness.TickWhileHeld({kMonday8, kMonday8 + seconds(9)});
        harness.TickAt(kMonday8 + seconds(10)); // the caught-up bell starts on seat 0
        const int programme = harness.InsertToday("01", "2026/12/14", "08:00:11");
        const int bell = harness.InsertToday("01", "2026/12/14", "08:00:22");
        for (int at = 11; at < 11 + c.late; ++at)
            harness.TickAt(kMonday8 + seconds(at));
        ASSERT_EQ(harness.RunDateTime("PlanToday", programme), "NULL");
        // The caught-up bell has ended: the programme starts on seat 0.
        harness.console.SetIdlePlanSeats({0, 1, 2, 3, 4});
        harness.TickAt(kMonday8 + seconds(11 + c.late));
        ASSERT_EQ(harness.RunDateTime("PlanToday", programme), "2026/12/14 08:00:11");
        ASSERT_EQ(harness.Info(0).PlanDateTime, "2026/12/14 08:00:11");

        std::optional<int> bellStarted;
        for (int at = 12 + c.late; at <= 40 && !bellStarted.has_value(); ++at) {
            if (c.endsAt == at)
                harness.console.SetIdlePlanSeats({0, 1, 2, 3, 4});
            harness.TickAt(kMonday8 + seconds(at));
            if (harness.RunDateTime("PlanToday", bell) != "NULL")
                bellStarted = at;
        }
        EXPECT_EQ(bellStarted, c.bellStartsAt);
        EXPECT_EQ(harness.RunDateTime("PlanToday", bell), "2026/12/14 08:00:22");
        EXPECT_EQ(harness.console.PlanReservations(), (std::vector<std::string>{"01", "01", "01"}));
        EXPECT_TRUE(harness.console.SystemLog().empty());
    }
}
