/*
 * Tests the quick-broadcast slots, which keep each slot's target type, targets and name both in a
 * "ShortBroadcasting<n>" section of history.ini and in the console core's short data. The short
 * data is indexed one below the slot number, so slot 3 is GetShortData(2). The fixture builds and
 * upgrades a fresh config database in a temporary folder and reads the ini file on its own to
 * compare file and memory. The tests cover storing, emptying, renaming and default names; a failed
 * write leaving both sides as they were; what Press chooses in each broadcast state; and loading a
 * slot's targets filtered against the database.
 */
#include "console/pages/QuickBroadcastSlots.h"

#include "config/IniFile.h"
#include "config/NewConfigFile.h"
#include "config/SchemaUpgrades.h"
#include "config/SqlValue.h"
#include "console/ConsoleCore.h"
#include "support/TempFolder.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>

namespace zelmora {
namespace {

using PressKind = QuickBroadcastSlots::PressAction::Kind;

// Fixed load time handed to LoadTargets; a station whose ETime is before it counts as off line.
constexpr const char* kLoadedAt = "2026/06/01 12:00:00";

// A console core over a temporary folder with a real "Config.a" and "history.ini".
class QuickBroadcastSlotsTest : public ::testing::Test {
protected:
    // The config file must exist and be upgraded before any test touches the database, so the
    // constructor does both and fails the test if the upgrade fails.
    QuickBroadcastSlotsTest()
    {
        MakeNewConfigFile(core.GetConfigDatabase().FilePath(), "admin-test");
        EXPECT_TRUE(RunSchemaUpgrades(core.GetConfigDatabase(), std::chrono::system_clock::now()));
    }
    // A station that is on line until `until`.
    void AddStation(const std::string& number, const std::string& name, const std::string& until = "2999/01/01 00:00:00")
    {
        // Every station is added with UseState true, so only its ETime decides whether it is on
        // line.
        core.GetConfigDatabase().Execute(
            "INSERT INTO DeviceLists (CustomerNO,UserName,UseState,ETime) VALUES (?,?,?,?)",
            {number, name, SqlBool(true), until});
    }
    std::string Stored(int slot, const std::string& key)
    {
        return ini.ReadString("ShortBroadcasting" + std::to_string(slot), key, "<none>");
    }

    // Members are built in declaration order, so the folder exists before the core and the ini
    // file use its path, and the slots are built after the core they take.
    test::TempFolder folder;
    ConsoleCore core{folder.Path() + "/", nullptr};
    QuickBroadcastSlots slots{core};
    IniFile ini{folder.File("history.ini")};
};

TEST_F(QuickBroadcastSlotsTest, StoreEmptyRenameAndDefaultKeepFileAndMemoryEqual)
{
    // Only an empty target text is refused; language 0 gives English and language 1 the other
    // text.
    EXPECT_EQ(QuickBroadcastSlots::StoreRefusal("", 0), "No broadcasting data.Please choose a object.");
    EXPECT_EQ(QuickBroadcastSlots::StoreRefusal("", 1), "無廣播資料可以記憶,請先選擇廣播對象");
    EXPECT_EQ(QuickBroadcastSlots::StoreRefusal("01", 0), "");

    // A group slot is written with TARGETTYPE 1, and a station slot with 0 (as seen below).
    ASSERT_TRUE(slots.Store(3, QuickBroadcastSlots::kGroupSlot, "01,05,16"));
    EXPECT_EQ(Stored(3, "TARGETTYPE"), "1");
    EXPECT_EQ(Stored(3, "TARGET"), "01,05,16");
    EXPECT_EQ(core.GetShortData(2).TargetType, 1);
    EXPECT_EQ(core.GetShortData(2).Target, "01,05,16");

    ASSERT_TRUE(slots.Rename(3, "Lobby's call"));
    EXPECT_EQ(slots.Name(3, 0), "Lobby's call");
    EXPECT_EQ(slots.Name(3, 1), "Lobby's call");
    // A slot that was never renamed shows the language's default name with its own number.
    EXPECT_EQ(slots.Name(4, 1), "快播4");

    // Emptying removes the type and target keys but keeps NAME; in memory the type becomes -1 and
    // the slot counts as unused.
    ASSERT_TRUE(slots.Empty(3));
    EXPECT_EQ(Stored(3, "TARGETTYPE"), "<none>");
    EXPECT_EQ(Stored(3, "TARGET"), "<none>");
    EXPECT_EQ(Stored(3, "NAME"), "Lobby's call");
    EXPECT_FALSE(core.GetShortData(2).IsUsed());
    EXPECT_EQ(core.GetShortData(2).TargetType, -1);

    // The default of the language in force is stored and then shows in both.
    EXPECT_EQ(slots.RestoreDefaultName(3, 1), "快播3");
    EXPECT_EQ(Stored(3, "NAME"), "快播3");
    EXPECT_EQ(slots.Name(3, 0), "快播3");
}

TEST_F(QuickBroadcastSlotsTest, AFailedWriteLeavesTheSlotAsItWas)
{
    ASSERT_TRUE(slots.Store(5, QuickBroadcastSlots::kStationSlot, "20001"));
    std::filesystem::remove(folder.File("history.ini"));
    // A directory under the file's name makes every later write of history.ini fail.
    std::filesystem::create_directory(folder.File("history.ini")); // no file can replace it

    // The failed store leaves memory holding the earlier station data (type 0, target "20001"); a
    // failed default-name restore returns "".
    EXPECT_FALSE(slots.Store(5, QuickBroadcastSlots::kGroupSlot, "02"));
    EXPECT_EQ(core.GetShortData(4).TargetType, 0);
    EXPECT_EQ(core.GetShortData(4).Target, "20001");
    EXPECT_FALSE(slots.Rename(5, "Hall"));
    EXPECT_EQ(slots.RestoreDefaultName(5, 0), "");
}

TEST_F(QuickBroadcastSlotsTest, PressDependsOnTheBroadcastAndTheSlot)
{
    ASSERT_TRUE(slots.Store(1, QuickBroadcastSlots::kGroupSlot, "01"));
    ASSERT_TRUE(slots.Store(2, QuickBroadcastSlots::kStationSlot, "20001"));
    // Slot 3 has a type that opens no page and slot 4 a type with no targets, so pressing either
    // does nothing, just as for the empty slots 5 and 6.
    core.SetShortData(3, SHORT_DATA{7, "01"}); // a type of no page, as a hand-edited file may hold
    core.SetShortData(4, SHORT_DATA{1, ""});

    struct Case {
        int slot;
        bool broadcasting;
        int activeSlot;
        PressKind kind;
        int targetType;
    };
    // While broadcasting, only the active slot's press stops it; any other slot, any slot when no
    // slot is active (-1), and slot 12 are refused. A target type is reported only for Start.
    const Case cases[] = {
        {1, false, -1, PressKind::Start, 1},      {2, false, -1, PressKind::Start, 0},
        {3, false, -1, PressKind::Nothing, -1},   {4, false, -1, PressKind::Nothing, -1},
        {5, false, -1, PressKind::Nothing, -1},   {6, false, -1, PressKind::Nothing, -1},
        {1, true, 1, PressKind::StopActive, -1},  {2, true, 1, PressKind::Refuse, -1},
        {1, true, -1, PressKind::Refuse, -1},
        {12, true, 1, PressKind::Refuse, -1},
    };
    for (const Case& c : cases) {
        const QuickBroadcastSlots::PressAction action = slots.Press(c.slot, c.broadcasting, c.activeSlot, 0);
        EXPECT_EQ(action.kind, c.kind) << "slot " << c.slot << " broadcasting " << c.broadcasting;
        EXPECT_EQ(action.targetType, c.targetType) << "slot " << c.slot;
        EXPECT_EQ(action.message,
                  c.kind == PressKind::Refuse ? "A broadcasting is progressing. You can't run another." : "");
    }
    EXPECT_EQ(slots.Press(2, true, 1, 1).message, "已經廣播中,不能再次啟動");
}

TEST_F(QuickBroadcastSlotsTest, StationTargetsAreTheOnLineOnesInTableOrder)
{
    // The stored order starts "20'04", but the result follows the table's insertion order. 20002
    // is off line, 20009 is not in the table and 20005 was not stored, so three remain. An empty
    // UserName shows the number, and an ID holding a quote still matches.
    AddStation("20003", "");
    AddStation("20001", "Lobby");
    AddStation("20002", "Gym", "2000/01/01 00:00:00"); // off line
    AddStation("20'04", "Quote");
    AddStation("20005", "Not stored");
    ASSERT_TRUE(slots.Store(7, QuickBroadcastSlots::kStationSlot, "20'04,20002,20001,20003,20009"));

    const QuickBroadcastSlots::LoadedTargets loaded = slots.LoadTargets(7, kLoadedAt);
    ASSERT_TRUE(loaded.lists.has_value());
    EXPECT_EQ(loaded.lists->ids, "20003,20001,20'04");
    EXPECT_EQ(loaded.lists->names, "20003,Lobby,Quote");
    EXPECT_EQ(loaded.error, "");
}

TEST_F(QuickBroadcastSlotsTest, GroupTargetsAreTheGroupsThatExist)
{
    // Group 02 gets an empty name, so its ID is shown instead, and 99 is no group; the result
    // comes back as "02,16" rather than in stored order.
    core.GetConfigDatabase().Execute("UPDATE GroupInfo SET Name=? WHERE GroupID=?", {"Halls", "16"});
    core.GetConfigDatabase().Execute("UPDATE GroupInfo SET Name=? WHERE GroupID=?", {"", "02"});
    ASSERT_TRUE(slots.Store(8, QuickBroadcastSlots::kGroupSlot, "16,99,02"));

    const QuickBroadcastSlots::LoadedTargets loaded = slots.LoadTargets(8, kLoadedAt);
    ASSERT_TRUE(loaded.lists.has_value());
    EXPECT_EQ(loaded.lists->ids, "02,16");
    EXPECT_EQ(loaded.lists->names, "02,Halls");
}

TEST_F(QuickBroadcastSlotsTest, NothingLeftOrNoDatabaseLoadsNothing)
{
    // A slot whose only station is off line loads no lists and no error, as an empty slot does;
    // once the database file is removed, the error starts "Cannot open file error: ".
    AddStation("20002", "Gym", "2000/01/01 00:00:00");
    ASSERT_TRUE(slots.Store(9, QuickBroadcastSlots::kStationSlot, "20002"));
    EXPECT_FALSE(slots.LoadTargets(9, kLoadedAt).lists.has_value());
    EXPECT_EQ(slots.LoadTargets(9, kLoadedAt).error, "");
    EXPECT_FALSE(slots.LoadTargets(10, kLoadedAt).lists.has_value()); // empty slot

    std::filesystem::remove(core.GetConfigDatabase().FilePath());
    const QuickBroadcastSlots::LoadedTargets loaded = slots.LoadTargets(9, kLoadedAt);
    EXPECT_FALSE(loaded.lists.has_value());
    EXPECT_EQ(loaded.error.rfind("Cannot open file error: ", 0), 0u) << loaded.error;
}

} // namespace
} // namespace zelmora
