/*
 * Checks the quick-broadcast slot buttons that both microphone pages carry. The group page and the
 * station page each have a column of slot buttons, and a slot's two buttons share their stored
 * target, their name and their look. The fixture creates a config with station 1001 in group 01,
 * enters call sessions, enables the misc info, and shows the station page. Tests drive slots
 * through their context menu and through clicks. They check the host's recorded dialogs, the
 * core's short data, the page a press switches to, and the stylesheet colours for idle, connecting
 * and on-air.
 */
#include "ui/pages/DirectBroadcastDeviceSheet.h"
#include "ui/pages/DirectBroadcastSheet.h"
#include "ui/pages/QuickBroadcastButtons.h"

#include "ui/TInput_Form.h"
#include "ui/pages/ConsoleSessions.h"
#include "ui/pages/FakePageHost.h"
#include "ui/pages/PageScreenshot.h"
#include "ui/pages/RunEventsUntil.h"

#include "config/IniFile.h"
#include "config/NewConfigFile.h"
#include "config/SqlValue.h"
#include "config/WindowMessages.h"

#include <QAction>
#include <QApplication>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QTimer>

#include <gtest/gtest.h>

namespace zelmora {
namespace {

using test::FakePageHost;

// Stylesheet fragments matched with contains, one for each look a slot button can take.
constexpr const char* kIdle = "rgb(128, 255, 255)";
constexpr const char* kConnecting = "rgb(255, 46, 46)";
constexpr const char* kOnAir = "rgb(122, 255, 122)";

// Both microphone pages, each with its column of slot buttons, over a core
// whose sessions queue what the pages send without running.
class QuickBroadcastButtonsTest : public ::testing::Test {
protected:
    QuickBroadcastButtonsTest()
    {
        MakeNewConfigFile(host.Folder().File("Config.a"), "admin-test");
        Database().Execute("INSERT INTO DeviceLists (CustomerNO,UserName,UseState,ETime) VALUES (?,?,?,?)",
                           {"1001", "Lobby", SqlBool(true), "2999/01/01 00:00:00"});
        Database().Execute("INSERT INTO DeviceGroup (GroupID,CustomerNO,UseState) VALUES (?,?,?)",
                           {"01", "1001", SqlBool(true)});
        test::EnterSessions(host.Core(), 3, 2);
        // ARefusedStartClearsTheActiveMark turns this off for a single press, to see a slot press
        // only choose targets on its page.
        host.Core().GetMiscInfo().SetEnabled(true);
        host.AddPage(groups, "DirectBroadcastSheet");
        host.AddPage(stations, "DirectBroadcastDeviceSheet");
        // The casts give the initializer list a single element type.
        for (MicrophoneSheet* page : {static_cast<MicrophoneSheet*>(&groups), static_cast<MicrophoneSheet*>(&stations)}) {
            page->resize(980, 520);
            page->SetLanguageTexts(0);
        }
        // The station page is showing first, so a press of a slot that stores a group must switch
        // to the group page.
        host.ShowPage("DirectBroadcastDeviceSheet");
    }
    ConfigDatabase& Database() { return host.Core().GetConfigDatabase(); }
    // Slots count from 1: slot 3 is short data index 2, and slot 5 is index 4. The group page
    // names slot n "ShortCutn", while the station page adds 20, as ShortCut23 for slot 3 and
    // ShortCut32 for slot 12.
    static QPushButton& Button(MicrophoneSheet& page, int slot) { return *page.QuickButtons().SlotButton(slot); }
    // The slot's two buttons show the look.
    void ExpectLook(int slot, const char* look)
    {
        EXPECT_TRUE(Button(groups, slot).styleSheet().contains(look)) << slot << " " << look;
        EXPECT_TRUE(Button(stations, slot).styleSheet().contains(look)) << slot << " " << look;
    }
    // A menu item chosen on the slot's button of the page.
    static void Choose(MicrophoneSheet& page, int slot, const char* item)
    {
        // The menu is opened by emitting the signal directly, with no mouse event. The point only
        // needs to lie inside the button.
        emit Button(page, slot).customContextMenuRequested(QPoint(4, 4));
        // The popup menu is a child of the page, found by name. It is closed after the trigger so
        // that the next Choose starts clean.
        QMenu* menu = page.findChild<QMenu*>("spSkinPopupMenu1");
        menu->findChild<QAction*>(item)->trigger();
        menu->close();
    }
    // The returned bool is dropped; the expectations that follow catch a timeout.
    void Wait(const std::function<bool()>& condition) { test::RunEventsUntil(condition, 5000); }

    FakePageHost host;
    DirectBroadcastSheet groups{host, nullptr};
    DirectBroadcastDeviceSheet stations{host, nullptr};
};

TEST_F(QuickBroadcastButtonsTest, AGroupSlotStartsFromTheStationPageAndItsSecondPressStops)
{
    // Group 01 is chosen on the group page, so storing slot 3 from that page records a group
    // target.
    groups.ChooseTargets({"01", "Group 01"});
    Choose(groups, 3, "N52");
    // Asked with OK and Cancel, as the slot's confirmations are.
    EXPECT_EQ(host.okCancelQuestions, std::vector<QString>{"Data will be Saved,Are you sure?"});
    EXPECT_TRUE(host.questions.empty());
    // Target "01" at index 2 shows that the confirmation was accepted and the group page's choice
    // was stored into slot 3.
    EXPECT_EQ(host.Core().GetShortData(2).Target, "01");

    // Pressed on the station page, the slot's group target switches to the group page, which
    // starts connecting.
    stations.findChild<QPushButton*>("ShortCut23")->click();
    EXPECT_EQ(host.ActivePage(), "DirectBroadcastSheet");
    ASSERT_EQ(groups.Broadcast().GetState(), MicrophoneBroadcast::State::Connecting);
    // The reserved seat is kept to send the connected message and to count what that session
    // queued.
    const int seat = groups.Broadcast().ReservedSeat();
    ExpectLook(3, kConnecting);
    // Only the pressed slot takes the connecting look; slot 4 stays idle.
    ExpectLook(4, kIdle);

    Button(groups, 3).click(); // ignored while connecting
    // While connecting, the active slot's own button does nothing, and another slot is refused
    // with an information box. The queue count of 1 shows that neither press queued a command.
    Button(stations, 4).click();
    EXPECT_EQ(host.informationBoxes, std::vector<QString>{"A broadcasting is progressing. You can't run another."});
    EXPECT_EQ(host.Core().GetCallSession(seat)->GetQueueCount(), 1);

    // Stands in for the engine's connected notification for that seat, which moves slot 3 to the
    // on-air look.
    groups.WindowMessage(WM_GROUP_BROADCAST_CONNECTED, seat);
    ExpectLook(3, kOnAir);
    for (int language : {0, 1}) {
        host.SetLanguage(language);
        groups.SetLanguageTexts(language);
        test::SavePageScreenshot(groups, "quick-slots-on-air", language);
    }
    host.SetLanguage(0);
    groups.SetLanguageTexts(0);

    // Back on the station page, a second press of the same slot switches to the group page and
    // queues a second command, which ends the broadcast.
    host.ShowPage("DirectBroadcastDeviceSheet");
    Button(stations, 3).click();
    EXPECT_EQ(host.ActivePage(), "DirectBroadcastSheet");
    EXPECT_EQ(host.Core().GetCallSession(seat)->GetQueueCount(), 2);
    Wait([&] { return !groups.Broadcast().Broadcasting(); });
    ExpectLook(3, kIdle);
    // -1 means no slot is marked active.
    EXPECT_EQ(groups.QuickButtons().ActiveQuickSlot(), -1);
    EXPECT_TRUE(host.errorBoxes.empty());
}

TEST_F(QuickBroadcastButtonsTest, ARefusedStartClearsTheActiveMark)
{
    // Slot 1 is written both to history.ini and to the core's short data.
    IniFile ini(host.Folder().File("history.ini"));
    ini.WriteString("ShortBroadcasting1", "TARGETTYPE", "0");
    ini.WriteString("ShortBroadcasting1", "TARGET", "1001");
    // Target type 0 is a station and type 1 is a group.
    host.Core().SetShortData(0, SHORT_DATA{0, "1001"});
    host.Core().SetShortData(1, SHORT_DATA{1, "02"}); // a group without stations
    host.Core().SetShortData(2, SHORT_DATA{0, "1009"}); // a station that is not there

    // With the misc info disabled, pressing slot 1 only moves to the station page with the slot's
    // target chosen.
    host.Core().GetMiscInfo().SetEnabled(false);
    Button(groups, 1).click();
    EXPECT_EQ(host.ActivePage(), "DirectBroadcastDeviceSheet");
    EXPECT_EQ(stations.Targets().ids, "1001");
    host.Core().GetMiscInfo().SetEnabled(true);

    // Slot 2's group has no stations, so the press moves to the group page and fails with an error
    // box.
    Button(stations, 2).click();
    EXPECT_EQ(host.ActivePage(), "DirectBroadcastSheet");
    EXPECT_EQ(host.errorBoxes, std::vector<QString>{"No Objects for broadcasting"});

    stations.ChooseTargets({});
    // Slot 3 names a missing station. The page still switches, but the targets resolve to nothing
    // and the emptied choice is left as it was.
    Button(groups, 3).click();
    EXPECT_EQ(host.ActivePage(), "DirectBroadcastDeviceSheet");
    EXPECT_EQ(stations.Targets().ids, ""); // nothing left: the choice stays

    // None of the three refused presses leaves a broadcast running or a slot marked.
    for (MicrophoneSheet* page : {static_cast<MicrophoneSheet*>(&groups), static_cast<MicrophoneSheet*>(&stations)}) {
        EXPECT_FALSE(page->Broadcast().Broadcasting());
        EXPECT_EQ(page->QuickButtons().ActiveQuickSlot(), -1);
    }
    for (int slot = 1; slot <= 3; ++slot)
        ExpectLook(slot, kIdle);
}

TEST_F(QuickBroadcastButtonsTest, RenameDefaultAndEmptyThroughTheMenu)
{
    QString caption;
    // The answer is queued with a zero timer, so it runs inside the modal loop that the menu
    // action opens. It records the dialog's caption, types the text, and clicks the save or the
    // cancel button.
    auto answerRename = [&caption](const QString& text, bool save) {
        QTimer::singleShot(0, [&caption, text, save] {
            auto* dialog = qobject_cast<TInput_Form*>(QApplication::activeModalWidget());
            ASSERT_NE(dialog, nullptr);
            caption = dialog->windowTitle();
            // Each time the proposal is the default name, because the cancelled rename and the
            // emptied save both leave the name unchanged.
            EXPECT_EQ(dialog->spSkinEdit1->text(), "ShortBroadcasting5");
            dialog->spSkinEdit1->setText(text);
            (save ? dialog->spSkinButton1 : dialog->spSkinButton2)->click();
        });
    };
    answerRename("Hall", false);
    Choose(stations, 5, "N49");
    // Saving an empty name keeps the default, as the next check shows.
    answerRename("", true);
    Choose(stations, 5, "N49");
    EXPECT_EQ(Button(groups, 5).text(), "ShortBroadcasting5");
    answerRename("Hall", true);
    Choose(stations, 5, "N49");
    // The caption is checked only after the last rename; each answer overwrites it.
    EXPECT_EQ(caption, "Cahnege Name");
    EXPECT_EQ(Button(groups, 5).text(), "Hall");
    EXPECT_EQ(Button(stations, 5).text(), "Hall");

    host.SetLanguage(1);
    // N50 restores the default name in the host's current language, 1, on both pages.
    Choose(groups, 5, "N50");
    EXPECT_EQ(Button(stations, 5).text(), QString::fromUtf8("快播5"));
    host.SetLanguage(0);
    stations.SetLanguageTexts(0);
    // A restored name stays in the language it was restored in even after the page texts change,
    // while slot 6, never renamed, follows the page language.
    EXPECT_EQ(Button(stations, 5).text(), QString::fromUtf8("快播5"));
    EXPECT_EQ(Button(stations, 6).text(), "ShortBroadcasting6");

    stations.ChooseTargets({"1001", "Lobby"});
    // The three confirmations take these answers in turn: the first store is declined, while the
    // second store and the clear are accepted.
    host.answers = {false, true, true};
    Choose(stations, 5, "N52"); // No
    EXPECT_FALSE(host.Core().GetShortData(4).IsUsed());
    Choose(stations, 5, "N52");
    EXPECT_EQ(host.Core().GetShortData(4).TargetType, 0);
    Choose(stations, 5, "N55");
    EXPECT_FALSE(host.Core().GetShortData(4).IsUsed());
    EXPECT_EQ(host.okCancelQuestions.back(), "Existing data will be cleared,Are you sure?");
    // After the clear, history.ini still holds the name that the restore wrote.
    EXPECT_EQ(IniFile(host.Folder().File("history.ini")).ReadString("ShortBroadcasting5", "NAME", ""),
              QString::fromUtf8("快播5").toStdString());

    stations.ChooseTargets({});
    // With no targets chosen, storing shows an information box instead of a confirmation.
    Choose(stations, 6, "N52");
    EXPECT_EQ(host.informationBoxes, std::vector<QString>{"No broadcasting data.Please choose a object."});
}

TEST_F(QuickBroadcastButtonsTest, MenuTextsInBothLanguages)
{
    // Object names paired with their language-1 texts. An entry may be a submenu rather than an
    // action, hence the title fallback.
    const std::pair<const char*, const char*> texts[] = {
        {"N48", "變更名稱"}, {"N49", "自訂"}, {"N50", "回復預設"}, {"N52", "記憶資料"}, {"N55", "清除資料"}};
    host.SetLanguage(1);
    stations.SetLanguageTexts(1);
    for (const auto& [name, chinese] : texts) {
        QAction* action = stations.findChild<QAction*>(name);
        const QString shown = action != nullptr ? action->text() : stations.findChild<QMenu*>(name)->title();
        EXPECT_EQ(shown, QString::fromUtf8(chinese)) << name;
    }
    EXPECT_EQ(Button(stations, 12).text(), QString::fromUtf8("快播12"));
    // Slot 12's station button is ShortCut32 and its group button is ShortCut12.
    EXPECT_EQ(stations.findChild<QPushButton*>("ShortCut32"), &Button(stations, 12));
    EXPECT_EQ(groups.findChild<QPushButton*>("ShortCut12"), &Button(groups, 12));
}

} // namespace
} // namespace zelmora
