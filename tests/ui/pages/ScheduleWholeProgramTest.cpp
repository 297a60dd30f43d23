// The five schedule pages in the whole program, against the real clock: one
// schedule of each kind, made through its page a few seconds ahead, reaches
// two SIPp stations in its second and leaves its broadcast log row; Stop Task
// on the playing monthly schedule hangs the stations up.

#include "ui/pages/ScheduleEditorSheet.h"

#include "console/GroupStations.h"
#include "platform/DateTimeText.h"
#include "support/SoxWave.h"
#include "ui/pages/PageTestControls.h"
#include "ui/pages/WholeProgramWindow.h"

#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <string>
#include <thread>
#include <vector>

namespace zelmora {
namespace {

using std::chrono::seconds;
using std::chrono::system_clock;
using test::FindControl;
using test::Station;
using test::WholeProgramWindow;

// A schedule reaches its stations within a second of falling due; a
// sanitizer build runs several times slower.
#if defined(__SANITIZE_THREAD__) || defined(__SANITIZE_ADDRESS__)
constexpr seconds kWithinItsSecond{10};
#else
constexpr seconds kWithinItsSecond{2};
#endif

constexpr const char* kScheduleGroupID = "01";
constexpr int kSchedules = 5;

std::string DateText(system_clock::time_point when) { return FormatDateTime("yyyy/mm/dd", when); }
std::string TimeText(system_clock::time_point when) { return FormatDateTime("hh:nn:ss", when); }

void SetText(QWidget& page, const char* edit, const std::string& text)
{
    FindControl<QLineEdit>(page, edit)->setText(QString::fromStdString(text));
}

// One schedule page as the test fills it: its Add and Save, its first sound
// file and its own time fields for a schedule due at `due`.
struct SchedulePage {
    const char* sheet;
    const char* add;
    const char* music;
    const char* save;
    std::function<void(QWidget& page, system_clock::time_point due)> setDue;
    const char* typeText;
};

const std::vector<SchedulePage>& TimedPages()
{
    static const std::vector<SchedulePage> pages{
        {"PlanOneSheet", "spSkinButton23", "spSkinEdit13", "spSkinButton24",
         [](QWidget& page, system_clock::time_point due) {
             SetText(page, "spSkinDateEdit1", DateText(due));
             SetText(page, "spSkinTimeEdit1", TimeText(due));
         },
         "Fixed Date Schedule"},
        // New ticks every weekday.
        {"PlanDaySheet", "spSkinButton29", "spSkinEdit18", "spSkinButton30",
         [](QWidget& page, system_clock::time_point due) {
             SetText(page, "spSkinDateEdit2", DateText(due));
             SetText(page, "spSkinDateEdit3", DateText(due));
             SetText(page, "spSkinTimeEdit2", TimeText(due));
         },
         "Weeky Schedule"},
        {"PlanTodaySheet", "spSkinButton5", "spSkinEdit35", "spSkinButton18",
         [](QWidget& page, system_clock::time_point due) { SetText(page, "spSkinTimeEdit3", TimeText(due)); },
         "Today Schedule"},
        // Last, so that it is still playing when Stop Task is pressed.
        {"PlanMonthySheet", "spSkinButton44", "spSkinEdit45", "spSkinButton45",
         [](QWidget& page, system_clock::time_point due) {
             SetText(page, "spSkinDateEdit4", DateText(due));
             SetText(page, "spSkinDateEdit5", DateText(due));
             FindControl<QComboBox>(page, "spSkinComboBox20")->setEditText(QString::fromStdString(FormatDateTime("dd", due)));
             SetText(page, "spSkinTimeEdit4", TimeText(due));
         },
         "Monthy Schedule"},
    };
    return pages;
}

const SchedulePage kRunNowPage{"PlanNowSheet", "spSkinButton35", "spSkinEdit40", "spSkinButton37", nullptr,
                               "Immediately Schedule"};

// The today page arms its row for the day of the save: the schedules must not straddle midnight.
void WaitWhileMidnightIsNear()
{
    const auto now = system_clock::now();
    if (DateText(now) != DateText(now + seconds(60)))
        std::this_thread::sleep_for(seconds(61));
}

class ScheduleWholeProgram : public ::testing::Test {
protected:
    ScheduleWholeProgram()
    {
        // Before the stations start: a SIPp station gives up after a minute.
        WaitWhileMidnightIsNear();
        window.LogIn();
        for (const std::string number : {"801", "802"}) {
            Station station{number, std::make_unique<test::RtpReceiver>(), nullptr,
                            window.folder.File("station-" + number + ".log"),
                            window.folder.File(number + "-messages.log")};
            // Each broadcast costs a station two calls: the volume MESSAGE and the INVITE.
            station.sipp =
                window.AddStation(number, kScheduleGroupID, station.rtp->Port(), 2 * kSchedules, station.messages);
            stations.push_back(std::move(station));
        }
    }

    std::string MakeTone(const std::string& name, int length)
    {
        const std::string path = window.folder.File(name);
        test::MakeSoxWave(path, {"synth", std::to_string(length), "sine", "440"}, path + ".sox.log");
        return path;
    }

    // Add, the group from the chooser, the sound file, the page's own fields, Save.
    void MakeSchedule(const SchedulePage& kind, const std::string& music, system_clock::time_point due)
    {
        SCOPED_TRACE(kind.sheet);
        auto* page = window.Show<ScheduleEditorSheet>(kind.sheet);
        ASSERT_NE(page, nullptr);
        FindControl<QPushButton>(*page, kind.add)->click();
        page->TakeChosenTargets(TargetType::Group, kScheduleGroupID, GroupName());
        SetText(*page, kind.music, music);
        if (kind.setDue)
            kind.setDue(*page, due);
        const size_t boxes = window.form->errorBoxes.size();
        FindControl<QPushButton>(*page, kind.save)->click();
        ASSERT_EQ(window.form->errorBoxes.size(), boxes + 1);
        EXPECT_TRUE(window.form->errorBoxes.back().startsWith("Successfully created.")) <<
            window.form->errorBoxes.back().toStdString();
    }

    std::string GroupName()
    {
        const auto rows = window.Database().Query("SELECT Name FROM GroupInfo WHERE GroupID=?", {kScheduleGroupID});
        return rows.front().Text(0);
    }

    // Runs the window until every station has received `count` requests of the method.
    bool EveryStationReceived(const std::string& method, int count, int limitMs = 30000)
    {
        return WholeProgramWindow::RunUntil(
            [&] {
                for (const Station& station : stations) {
                    if (station.Received(method) < count)
                        return false;
                }
                return true;
            },
            limitMs);
    }

    // The log row of the broadcast of that kind: its date-time, or "" while there is none.
    std::string LoggedDateTime(const char* typeText)
    {
        const DatabaseRows rows = window.Database().Query(
            "SELECT BroadcastDateTime,BroadcastTarget,FailureTarget FROM BroadcastLog WHERE BroadcastType=?",
            {std::string(typeText)});
        if (rows.empty())
            return "";
        EXPECT_EQ(rows.size(), 1u) << typeText;
        EXPECT_EQ(rows[0].Text(1), GroupName()) << typeText;
        EXPECT_EQ(rows[0].Text(2), "") << typeText;
        return rows[0].Text(0);
    }

    WholeProgramWindow window;
    std::vector<Station> stations;
};

TEST_F(ScheduleWholeProgram, EachKindPlaysInItsSecondAndStopTaskHangsUp)
{
    const std::string bell = MakeTone("bell.wav", 1);
    const std::string lesson = MakeTone("lesson.wav", 120);

    // Three seconds apart, the first a few seconds ahead: time for the pages and for each bell to end.
    const auto start = std::chrono::ceil<seconds>(system_clock::now());
    std::vector<system_clock::time_point> dues;
    for (size_t kind = 0; kind < TimedPages().size(); ++kind) {
        const bool last = kind + 1 == TimedPages().size();
        dues.push_back(start + seconds(4 + 3 * static_cast<int>(kind)));
        MakeSchedule(TimedPages()[kind], last ? lesson : bell, dues.back());
    }
    // The run-now schedule plays at the poller's next tick, before the first timed one.
    MakeSchedule(kRunNowPage, bell, {});
    ASSERT_TRUE(EveryStationReceived("BYE", 1)) << "the run-now schedule did not play";
    // The row is written as the broadcast ends, after its BYEs went out.
    ASSERT_TRUE(WholeProgramWindow::RunUntil([&] { return !LoggedDateTime(kRunNowPage.typeText).empty(); }));
    const std::string runDateTime =
        window.Database().Query("SELECT RunDateTime FROM PlanNow").front().Text(0);
    EXPECT_EQ(LoggedDateTime(kRunNowPage.typeText), runDateTime);

    for (size_t kind = 0; kind < TimedPages().size(); ++kind) {
        const SchedulePage& page = TimedPages()[kind];
        SCOPED_TRACE(page.sheet);
        const int invites = 2 + static_cast<int>(kind);
        ASSERT_TRUE(EveryStationReceived("INVITE", invites)) << "it never played";
        for (const Station& station : stations) {
            const auto reached = station.ReceivedAt("INVITE").at(static_cast<size_t>(invites - 1));
            EXPECT_GE(reached, dues[kind]) << station.number << " heard it early";
            EXPECT_LT(reached, dues[kind] + kWithinItsSecond) << station.number << " heard it late";
        }
    }
    for (size_t kind = 0; kind + 1 < TimedPages().size(); ++kind) {
        const SchedulePage& page = TimedPages()[kind];
        ASSERT_TRUE(EveryStationReceived("BYE", 2 + static_cast<int>(kind))) << page.sheet << " never ended";
        ASSERT_TRUE(WholeProgramWindow::RunUntil([&] { return !LoggedDateTime(page.typeText).empty(); }));
        EXPECT_EQ(LoggedDateTime(page.typeText), DateText(dues[kind]) + " " + TimeText(dues[kind])) << page.sheet;
    }

    // The monthly schedule plays its long lesson until Stop Task on its page.
    ASSERT_TRUE(EveryStationReceived("ACK", kSchedules)) << "the monthly schedule was never answered";
    const SchedulePage& monthly = TimedPages().back();
    auto* page = window.Show<ScheduleEditorSheet>(monthly.sheet);
    ASSERT_NE(page, nullptr);
    FindControl<QPushButton>(*page, "spSkinButton73")->click();
    EXPECT_TRUE(EveryStationReceived("BYE", kSchedules, 10000)) << "Stop Task did not hang the stations up";
    ASSERT_TRUE(WholeProgramWindow::RunUntil([&] { return !LoggedDateTime(monthly.typeText).empty(); }));
    EXPECT_EQ(LoggedDateTime(monthly.typeText), DateText(dues.back()) + " " + TimeText(dues.back()));

    for (Station& station : stations) {
        SCOPED_TRACE(station.number);
        EXPECT_EQ(station.sipp->Wait(seconds(30)), 0) << test::ReadFile(station.log);
        EXPECT_EQ(station.Received("INVITE"), kSchedules);
    }
    EXPECT_EQ(window.Database().Query("SELECT count(*) FROM BroadcastLog").front().Integer(0), kSchedules);
}

} // namespace
} // namespace zelmora
