#include "console/pages/StationMonitor.h"

#include "console/ConsoleEngine.h"
#include "session/SessionHarness.h"

#include "config/ConfigDatabase.h"
#include "config/NewConfigFile.h"
#include "support/TempFolder.h"
#include "support/WaitFor.h"

#include <gtest/gtest.h>

using namespace zelmora;
using namespace zelmora::test;

namespace {

using Picture = StationMonitor::Picture;
using MonitorRow = StationMonitor::StationRow;

const std::string kNow = "2026/12/14 09:00:00";
const std::string kLater = "2026/12/14 09:30:00";

Picture PictureOf(const std::optional<std::string>& sound, Picture previous = StationMonitor::LevelMiddle)
{
    return StationMonitor::PictureFor("true", kLater, sound, kNow, previous);
}

std::vector<std::string> MonitorCaptions(const StationMonitor& monitor)
{
    std::vector<std::string> captions;
    for (const StationMonitor::Item& item : monitor.Items())
        captions.push_back(item.Caption);
    return captions;
}

} // namespace

TEST(StationPictureTest, OnLineAndSoundStateGiveThePicture)
{
    // Off line wins over any sound value; the registration's end equal to now is still on line.
    EXPECT_EQ(StationMonitor::OffLine, StationMonitor::PictureFor("false", kLater, "3001", kNow, Picture::OnLine));
    EXPECT_EQ(StationMonitor::OffLine, StationMonitor::PictureFor("true", "", "3001", kNow, Picture::OnLine));
    EXPECT_EQ(StationMonitor::OffLine,
              StationMonitor::PictureFor("true", "2026/12/14 08:59:59", std::nullopt, kNow, Picture::OnLine));
    EXPECT_EQ(StationMonitor::OnLine, StationMonitor::PictureFor("true", kNow, std::nullopt, kNow, Picture::OffLine));
    EXPECT_EQ(StationMonitor::OnLine, StationMonitor::PictureFor("", kLater, std::nullopt, kNow, Picture::OffLine));

    const std::pair<std::optional<std::string>, Picture> levels[] = {
        {std::nullopt, StationMonitor::OnLine}, {"-2", StationMonitor::OnLine},  {"-1", StationMonitor::NoSoundReport},
        {"0", StationMonitor::OnLine},          {"200", StationMonitor::OnLine}, {"201", StationMonitor::LevelLow},
        {"1800", StationMonitor::LevelLow},     {"1801", StationMonitor::LevelMiddle},
        {"3000", StationMonitor::LevelMiddle},  {"3001", StationMonitor::LevelHigh},
        {"2147483647", StationMonitor::LevelHigh},
    };
    for (const auto& [sound, picture] : levels)
        EXPECT_EQ(picture, PictureOf(sound, StationMonitor::OffLine)) << sound.value_or("(no entry)");
}

TEST(StationPictureTest, ASoundValueThatIsNoLevelKeepsThePicture)
{
    for (const std::string sound : {"12abc", "", " 200", "200 ", "99999999999", "-7", "+5", "1e3", "0x10",
                                    "-99999999999", "２００"}) {
        for (Picture previous : {StationMonitor::OnLine, StationMonitor::LevelHigh, StationMonitor::NoSoundReport})
            EXPECT_EQ(previous, PictureOf(sound, previous)) << "'" << sound << "'";
    }
}

TEST(StationMonitorTest, RefreshKeepsStationsThatStayAndFollowsTheTable)
{
    StationMonitor monitor;
    std::vector<MonitorRow> rows = {{"701", "Lobby", "true", kLater}, {"702", "", "true", kLater},
                                    {"703", "Gate", "false", kLater}};
    EXPECT_TRUE(monitor.Refresh(rows, {{"701", "2500"}, {"703", "2500"}}, kNow).empty());
    // An empty name shows the station's number.
    EXPECT_EQ((std::vector<std::string>{"Lobby", "702", "Gate"}), MonitorCaptions(monitor));
    EXPECT_EQ(StationMonitor::LevelMiddle, monitor.Items()[0].Image);
    EXPECT_EQ(StationMonitor::OnLine, monitor.Items()[1].Image);
    EXPECT_EQ(StationMonitor::OffLine, monitor.Items()[2].Image);

    // A report that is no level leaves the picture; 702 deleted, 704 new at the end.
    rows = {{"701", "Lobby", "true", kLater}, {"703", "Gate", "false", kLater}, {"704", "Hall", "true", kLater}};
    const std::vector<int> removed = monitor.Refresh(rows, {{"701", "12abc"}}, kNow);
    EXPECT_EQ(std::vector<int>{1}, removed);
    EXPECT_EQ((std::vector<std::string>{"Lobby", "Gate", "Hall"}), MonitorCaptions(monitor));
    EXPECT_EQ(StationMonitor::LevelMiddle, monitor.Items()[0].Image);
    EXPECT_EQ("704", monitor.Items()[2].CustomerNO);

    // A database that cannot be read empties the view.
    EXPECT_EQ((std::vector<int>{0, 0, 0}), monitor.Refresh({}, {}, kNow));
    EXPECT_TRUE(monitor.Items().empty());
}

TEST(StationMonitorTest, LoadsTheStationsOfTheDatabase)
{
    TempFolder folder;
    ConfigDatabase missing(folder.File("missing.a"));
    EXPECT_TRUE(StationMonitor::LoadStationRows(missing).empty());

    MakeNewConfigFile(folder.File("Config.a"), "admin-test");
    ConfigDatabase database(folder.File("Config.a"));
    database.Execute("INSERT INTO DeviceLists (CustomerNO,UserName,UseState,ETime) VALUES (?,?,?,?)",
                     {"701", "O'Brien hall", "true", kLater});
    database.Execute("INSERT INTO DeviceLists (CustomerNO,UseState) VALUES (?,?)", {"702", "false"});
    const std::vector<MonitorRow> rows = StationMonitor::LoadStationRows(database);
    ASSERT_EQ(2u, rows.size());
    EXPECT_EQ("701", rows[0].CustomerNO);
    EXPECT_EQ("O'Brien hall", rows[0].UserName);
    EXPECT_EQ("true", rows[0].UseState);
    EXPECT_EQ(kLater, rows[0].ETime);
    EXPECT_EQ("", rows[1].ETime);
}

TEST(StationListenTest, SelectingAConnectedStationSwitchesItsLegsOnAndDeselectingOff)
{
    ConsoleEngine engine(false);
    // Station 701 is connected on seat 1, leg 2, and ringing on seat 3; 702 is connected on seat 0.
    CallSession& listened = engine.Session(1);
    listened.GetDialog(2).SetCustomerNO("701");
    CallSessionProbe::SetLegState(listened, 2, CONNECTED);
    engine.Session(3).GetDialog(0).SetCustomerNO("701");
    CallSessionProbe::SetLegState(engine.Session(3), 0, ALERTING);
    engine.Session(0).GetDialog(0).SetCustomerNO("702");
    CallSessionProbe::SetLegState(engine.Session(0), 0, CONNECTED);

    StationMonitor monitor;
    monitor.Refresh({{"702", "", "true", kLater}, {"701", "", "true", kLater}}, {}, kNow);

    EXPECT_EQ(1, monitor.Select(engine.core, 1));
    EXPECT_EQ("701", engine.core.GetMonitoredStation());
    EXPECT_TRUE(WaitFor([&] { return listened.GetDialog(2).GetMonitor() == 1; }));
    EXPECT_EQ(0, engine.Session(0).GetDialog(0).GetMonitor());
    EXPECT_EQ(0, engine.Session(3).GetDialog(0).GetMonitor());

    EXPECT_EQ(1, monitor.Deselect(engine.core));
    EXPECT_EQ("", engine.core.GetMonitoredStation());
    EXPECT_TRUE(WaitFor([&] { return listened.GetDialog(2).GetMonitor() == 0; }));

    // A station in no call is remembered all the same; an index past the view selects nothing.
    CallSessionProbe::SetLegState(listened, 2, IDLE);
    EXPECT_EQ(0, monitor.Select(engine.core, 1));
    EXPECT_EQ("701", engine.core.GetMonitoredStation());
    EXPECT_EQ(0, monitor.Deselect(engine.core));
    EXPECT_EQ(0, monitor.Select(engine.core, 2));
    EXPECT_EQ("", engine.core.GetMonitoredStation());
}
