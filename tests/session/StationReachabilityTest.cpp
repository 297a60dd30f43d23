#include "session/StationReachability.h"

#include <gtest/gtest.h>

#include <vector>

using namespace zelmora;

namespace {

// One step of a leg's sends: `count` good sends ('S') or failures ('F').
struct ReachStep {
    char what;
    int count;
};

} // namespace

// Only failures that go on to the end name a station: a refused datagram
// among good ones does not, nor a run whose errors stopped for more than
// twice the longest spell between them (a second and a half at least, five
// seconds at most): its port opened and it heard the rest of the page.
TEST(StationReachability, OnlyFailuresThatGoOnCount)
{
    struct Case {
        const char* name;
        std::vector<ReachStep> steps;
        bool keptFailing;
    };
    const Case cases[] = {
        {"no failure", {{'S', 500}}, false},
        {"one failure among good sends", {{'S', 10}, {'F', 1}, {'S', 10}}, false},
        {"two failures", {{'F', 1}, {'S', 1}, {'F', 1}}, false},
        {"every send refused", {{'S', 1}, {'F', 1}, {'S', 1}, {'F', 1}, {'S', 1}, {'F', 1}}, true},
        {"refused at one error a second",
         {{'S', 50}, {'F', 1}, {'S', 50}, {'F', 1}, {'S', 50}, {'F', 1}, {'S', 50}},
         true},
        {"refused, then five seconds of good sends", {{'F', 5}, {'S', 251}}, false},
        // A port opened half a second late, then a page of four more seconds heard to the end.
        {"refused at the start, then heard to the end", {{'F', 25}, {'S', 190}}, false},
        {"refused at the start of a short page, then its last 89 frames heard", {{'F', 27}, {'S', 89}}, false},
        {"refused at the start, then heard for only a second and a half", {{'F', 25}, {'S', 75}}, true},
        // A remote host's first errors may come at once, the next a second later.
        {"refused at once, then at one error a second",
         {{'F', 6}, {'S', 49}, {'F', 1}, {'S', 49}, {'F', 1}, {'S', 49}},
         true},
        {"refused at one error every two seconds", {{'F', 1}, {'S', 100}, {'F', 1}, {'S', 100}, {'F', 1}, {'S', 100}}, true},
        {"refused at one error a second, then two seconds heard",
         {{'F', 1}, {'S', 50}, {'F', 1}, {'S', 50}, {'F', 1}, {'S', 101}},
         false},
        {"an old run does not join a new one", {{'F', 2}, {'S', 251}, {'F', 1}}, false},
        {"a new run after good sends", {{'F', 1}, {'S', 251}, {'F', 3}}, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        StationReachability reach;
        for (const ReachStep& step : c.steps) {
            for (int i = 0; i < step.count; ++i) {
                if (step.what == 'F')
                    reach.Failed();
                else
                    reach.Sent();
            }
        }
        EXPECT_EQ(c.keptFailing, reach.KeptFailing());
        reach.Clear();
        EXPECT_FALSE(reach.KeptFailing()) << "cleared";
    }
}
