#include "ui/pages/StationMonitorSheet.h"

#include "ui/pages/ConsoleSessions.h"
#include "ui/pages/FakePageHost.h"
#include "ui/pages/PageScreenshot.h"

#include "config/NewConfigFile.h"
#include "config/SqlValue.h"

#include <QGroupBox>
#include <QListWidget>

#include <gtest/gtest.h>

namespace zelmora {
namespace {

using test::FakePageHost;

constexpr int kPictureRole = Qt::UserRole + 1;

// Five stations, each in another state; 701 is connected on seat 2, 703 on seat 4.
class StationMonitorSheetTest : public ::testing::Test {
protected:
    StationMonitorSheetTest()
    {
        MakeNewConfigFile(host.Folder().File("Config.a"), "admin-test");
        AddStation("701", "Lobby", true, "2999/01/01 00:00:00");
        AddStation("702", "", true, "2999/01/01 00:00:00");
        AddStation("703", "Gate", true, "2999/01/01 00:00:00");
        AddStation("704", "Old hall", false, "2999/01/01 00:00:00");
        AddStation("705", "Yard", true, "2001/01/01 00:00:00");
        ConsoleCore& core = host.Core();
        core.SetStationSound("701", "2500");
        core.SetStationSound("703", "-1");
        test::EnterSessions(core, 5, 3);
        test::SetStationLeg(core, 1, 2, "701", CONNECTED);
        test::SetStationLeg(core, 3, 0, "703", CONNECTED);
        host.AddPage(page, "StationMonitorSheet");
        page.resize(640, 360);
    }

    void AddStation(const std::string& number, const std::string& name, bool usable, const std::string& eTime)
    {
        host.Core().GetConfigDatabase().Execute(
            "INSERT INTO DeviceLists (CustomerNO,UserName,UseState,ETime) VALUES (?,?,?,?)",
            {number, name, SqlBool(usable), eTime});
    }
    QListWidget& View() { return *page.findChild<QListWidget*>("spSkinListView4"); }
    int Queued(int seat) { return host.Core().GetCallSession(seat)->GetQueueCount(); }

    FakePageHost host;
    StationMonitorSheet page{host, nullptr};
};

TEST_F(StationMonitorSheetTest, EveryStationShowsThePictureOfItsState)
{
    host.ShowPage("StationMonitorSheet");
    ASSERT_EQ(5, View().count());
    const QStringList captions = {"Lobby", "702", "Gate", "Old hall", "Yard"};
    const std::vector<int> pictures = {StationMonitor::LevelMiddle, StationMonitor::OnLine,
                                       StationMonitor::NoSoundReport, StationMonitor::OffLine,
                                       StationMonitor::OffLine};
    for (int row = 0; row < View().count(); ++row) {
        EXPECT_EQ(captions[row], View().item(row)->text());
        EXPECT_EQ(pictures[static_cast<size_t>(row)], View().item(row)->data(kPictureRole).toInt()) << row;
        EXPECT_FALSE(View().item(row)->icon().isNull()) << row;
    }

    // A report that is no level leaves the picture; a deleted station loses its icon.
    host.Core().SetStationSound("701", " 200");
    host.Core().GetConfigDatabase().Execute("DELETE FROM DeviceLists WHERE CustomerNO=?", {"702"});
    page.RefreshStationViews();
    ASSERT_EQ(4, View().count());
    EXPECT_EQ(StationMonitor::LevelMiddle, View().item(0)->data(kPictureRole).toInt());
    EXPECT_EQ("Gate", View().item(1)->text());

    host.SetRole(LoginRole::Administrators);
    View().setCurrentRow(0);
    for (int language : {0, 1}) {
        page.SetLanguageTexts(language);
        test::SavePageScreenshot(page, "station-monitor-sheet", language);
    }
    EXPECT_EQ(QString::fromUtf8("設備看台"), page.findChild<QGroupBox*>("spSkinGroupBox36")->title());
}

TEST_F(StationMonitorSheetTest, OnlyAnAdministratorListensAndSelectingQueuesTheMonitorEvents)
{
    host.ShowPage("StationMonitorSheet");
    auto* box = page.findChild<QGroupBox*>("spSkinGroupBox36");
    EXPECT_FALSE(box->isEnabled());
    host.SetRole(LoginRole::Users);
    EXPECT_FALSE(box->isEnabled());
    host.SetRole(LoginRole::Administrators);
    EXPECT_TRUE(box->isEnabled());

    View().setCurrentRow(0);
    EXPECT_EQ("701", host.Core().GetMonitoredStation());
    EXPECT_EQ(1, Queued(1));
    // Another station: the first is switched off, the second on.
    View().setCurrentRow(2);
    EXPECT_EQ("703", host.Core().GetMonitoredStation());
    EXPECT_EQ(2, Queued(1));
    EXPECT_EQ(1, Queued(3));
    View().clearSelection();
    EXPECT_EQ("", host.Core().GetMonitoredStation());
    EXPECT_EQ(2, Queued(3));
    // A station in no call is remembered; nothing is queued.
    View().setCurrentRow(1);
    EXPECT_EQ("702", host.Core().GetMonitoredStation());
    EXPECT_EQ(2, Queued(1));
    EXPECT_EQ(2, Queued(3));
}

} // namespace
} // namespace zelmora
