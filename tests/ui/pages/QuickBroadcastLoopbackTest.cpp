// A quick-broadcast slot through the whole program: the main window over the
// running engine, one SIPp loudspeaker station, and the slot's buttons
// pressed as the operator presses them.

#include "ui/pages/WholeProgramWindow.h"

#include "console/GroupStations.h"
#include "support/TextFile.h"
#include "ui/pages/DirectBroadcastDeviceSheet.h"
#include "ui/pages/DirectBroadcastSheet.h"
#include "ui/pages/QuickBroadcastButtons.h"

#include <QAction>
#include <QMenu>
#include <QPushButton>

#include <chrono>

namespace zelmora {
namespace {

using test::WholeProgramWindow;

TEST(QuickBroadcastLoopback, AStoredSlotConnectsItsStationAndASecondPressEndsItWithBye)
{
    WholeProgramWindow program;
    program.LogIn();
    test::Station station{"701", std::make_unique<test::RtpReceiver>(), nullptr, "",
                          program.folder.File("station-701-messages.log")};
    station.sipp = program.AddStation(station.number, "07", station.rtp->Port(), 2, station.messages);

    auto* page = program.Show<DirectBroadcastDeviceSheet>("DirectBroadcastDeviceSheet");
    ASSERT_NE(page, nullptr);
    page->findChild<QPushButton*>("Button2")->click(); // "Select All": the one station on line
    ASSERT_EQ(page->Targets().ids, "701");
    QPushButton* slotButton = page->findChild<QPushButton*>("ShortCut21");
    EXPECT_EQ(slotButton->text(), "ShortBroadcasting1"); // the window's language pass named it
    emit slotButton->customContextMenuRequested(QPoint(4, 4));
    page->findChild<QMenu*>("spSkinPopupMenu1")->findChild<QAction*>("N52")->trigger();
    ASSERT_EQ(program.form->questions.size(), 1u);
    ASSERT_EQ(program.Core().GetShortData(0).Target, "701");

    // From the other page's twin button, as a slot's two buttons act the same.
    program.Show<DirectBroadcastSheet>("DirectBroadcastSheet")->findChild<QPushButton*>("ShortCut1")->click();
    EXPECT_EQ(program.form->ActivePage(), "DirectBroadcastDeviceSheet");
    ASSERT_TRUE(WholeProgramWindow::RunUntil(
        [&] { return page->Broadcast().GetState() == MicrophoneBroadcast::State::OnAir; }))
        << test::ReadFile(station.messages);
    EXPECT_TRUE(slotButton->styleSheet().contains("rgb(122, 255, 122)"));
    EXPECT_TRUE(WholeProgramWindow::RunUntil([&] { return station.rtp->PacketCount() > 0; }, 5000));

    slotButton->click();
    ASSERT_TRUE(WholeProgramWindow::RunUntil([&] { return station.Received("BYE") == 1; })) << test::ReadFile(station.messages);
    EXPECT_TRUE(WholeProgramWindow::RunUntil([&] { return !page->Broadcast().Broadcasting(); }));
    EXPECT_EQ(station.sipp->Wait(std::chrono::seconds(10)), 0);
    EXPECT_TRUE(slotButton->styleSheet().contains("rgb(128, 255, 255)"));
    EXPECT_EQ(page->QuickButtons().ActiveQuickSlot(), -1);
    EXPECT_TRUE(program.form->errorBoxes.empty());
}

} // namespace
} // namespace zelmora
