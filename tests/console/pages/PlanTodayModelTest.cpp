/*
 * Tests the today-schedule page model through the shared schedule fixture, which hands it a loaded
 * model, a real database and fake services. Each test drives the model through New, Modify, Save
 * or Stop and then reads the PlanToday table straight from the database to see what was written.
 * The fake services' clock and running-session list let a test move the day forward and name live
 * sessions.
 */
#include "console/pages/PlanTodayModel.h"

#include "console/pages/ScheduleModelFixture.h"

#include <gtest/gtest.h>

#include <functional>

namespace zelmora {
namespace {

class PlanTodayModelTest : public test::ScheduleModelFixture<PlanTodayModel> {
protected:
    // Columns come back in a fixed order (time, date, run stamp, use state), so Text(0) to Text(2)
    // in the tests index into this order; it assumes at least one row exists.
    DatabaseRow Stored()
    {
        return db.database.Query("SELECT PlanDateTime,PlanDate,RunDateTime,UseState FROM PlanToday")[0];
    }
};

TEST_F(PlanTodayModelTest, SaveChecksRunInOrder)
{
    // Before New the time reads midnight; New fills it from the fake services' clock.
    EXPECT_EQ(model.Time(), "00:00:00");
    model.New();
    EXPECT_EQ(model.Time(), "09:30:15");
    // Each step clears the complaint of the step before, so every Save reports the next check and
    // the list proves the order the checks run in.
    const std::vector<std::pair<std::function<void()>, std::string>> steps{
        {[] {}, "Please choose a Broadcast. Object."},
        {[&] { model.TakeChosenTargets(TargetType::Group, "01", "Lobby"); }, "Please enter a Identity Contents."},
        {[&] { model.Editor().Source = PlaySource::Microphone; }, "Please pick up a Microphone source."},
        {[&] {
             model.Editor().MicrophoneSource = "default";
             // "9:30" lacks two-digit fields and seconds, so the time check refuses it.
             model.Time() = "9:30";
         },
         "Please enter the Enable Time's time as hh:nn:ss."},
    };
    for (const auto& [change, text] : steps) {
        change();
        ExpectCheck(0, text);
    }
    model.Time() = "10:00:00";
    EXPECT_EQ(LastResult(model.Save(0)), "Successfully created. ");
}

// What the masked field hands over when typing stopped half way or made no
// time is refused and kept; its valid neighbour is stored as typed.
TEST_F(PlanTodayModelTest, AHalfTypedOrImpossibleTimeIsRefusedAndKeptToMend)
{
    // The four cases are an hour past 23, hour 24, minute 60 and a half-typed mask, each paired
    // with a valid time it is mended to.
    for (const auto& [refused, mended] : {std::pair{"25:00:00", "23:59:59"}, std::pair{"24:00:00", "00:00:00"},
                                          std::pair{"07:60:00", "07:59:00"}, std::pair{"2::", "20:00:00"}})
        ExpectRefusedThenStored(model.Time(), refused, kBadTime, mended, "PlanDateTime FROM PlanToday");
}

TEST_F(PlanTodayModelTest, EverySaveArmsTheRowForTheDayOfTheSave)
{
    NewForLobby();
    model.Time() = "10:00:00";
    model.Save(0);
    EXPECT_EQ(Stored().Text(0), "10:00:00");
    EXPECT_EQ(Stored().Text(1), "2026/12/14");
    EXPECT_TRUE(Stored().IsNull(2));
    EXPECT_EQ(model.CellText(model.Rows()[0], 1, 0), "10:00:00");
    EXPECT_EQ(model.Columns().size(), 19u);

    // A row saved yesterday that ran: modifying it the next day re-arms it for that day and keeps its stamp.
    db.database.Execute("UPDATE PlanToday SET RunDateTime='2026/12/14 10:00:00'");
    // Moving the fake clock one day on makes the re-armed date land on the next day, while the run
    // stamp set above stays.
    services.now += std::chrono::hours(24);
    model.Load();
    model.Modify();
    EXPECT_EQ(LastResult(model.Save(0)), "Successfully modified. ");
    EXPECT_EQ(Stored().Text(1), "2026/12/15");
    EXPECT_EQ(Stored().Text(2), "2026/12/14 10:00:00");
    EXPECT_EQ(services.logLines, std::vector<std::string>{"Modify Today Schedule."});
}

TEST_F(PlanTodayModelTest, StopCutsOnlyTodaySessionsOfTheRow)
{
    NewForLobby();
    model.Save(0);
    const int logID = FirstLogID();
    // Both running entries carry the saved row's log ID and differ in their middle field; Stop is
    // expected to disconnect only the first.
    services.running = {{0, 3, logID}, {1, 0, logID}};
    model.Stop();
    EXPECT_EQ(services.disconnected, std::vector<int>{0});
}

} // namespace
} // namespace zelmora
