/*
 * Checks the editor mode machine used by the page models. Each action moves the machine between
 * browse, new and modify modes, and every mode fixes one set of eight button flags, whatever path
 * led to it. A second test checks the key kept for the row being modified.
 */
#include "console/pages/EditorModeMachine.h"

#include <gtest/gtest.h>

using namespace zelmora;

namespace {

constexpr bool on = true;
constexpr bool off = false;

// One step of the walk: a label for failure output, the action to run, and the mode and buttons
// expected after it.
struct ModeCase {
    const char* action;
    void (*run)(EditorModeMachine&);
    EditorMode mode;
    EditorButtons buttons;
};

// Each action starts from the state the previous one left; every state has
// one set of buttons, whatever path led to it.
const ModeCase kCases[] = {
    {"page shown", [](EditorModeMachine& m) { m.BackToBrowse(); }, EditorMode::Browse, {on, on, off, off, on, on, off, on}},
    {"Add", [](EditorModeMachine& m) { m.BeginNew(); }, EditorMode::New, {off, off, on, on, off, off, on, on}},
    {"Cancel", [](EditorModeMachine& m) { m.BackToBrowse(); }, EditorMode::Browse, {on, on, off, off, on, on, off, on}},
    {"Modify", [](EditorModeMachine& m) { m.BeginModify("20001"); }, EditorMode::Modify,
     {off, off, on, on, off, off, on, off}},
    {"Save passed", [](EditorModeMachine& m) { m.BackToBrowse(); }, EditorMode::Browse, {on, on, off, off, on, on, off, on}},
    {"Add again", [](EditorModeMachine& m) { m.BeginNew(); }, EditorMode::New, {off, off, on, on, off, off, on, on}},
    {"page shown while adding", [](EditorModeMachine& m) { m.BackToBrowse(); }, EditorMode::Browse,
     {on, on, off, off, on, on, off, on}},
};

TEST(EditorModeMachine, EachActionGivesItsModeAndButtons)
{
    EditorModeMachine machine;
    EXPECT_EQ(machine.Mode(), EditorMode::Browse);
    for (const ModeCase& step : kCases) {
        step.run(machine);
        EXPECT_EQ(machine.Mode(), step.mode) << step.action;
        EXPECT_EQ(machine.Buttons(), step.buttons) << step.action;
        // Editing is true in new and modify mode and false in browse mode.
        EXPECT_EQ(machine.Editing(), step.mode != EditorMode::Browse) << step.action;
    }
}

TEST(EditorModeMachine, KeepsTheModifiedKeyOnlyWhileModifying)
{
    EditorModeMachine machine;
    // An empty key is refused and the machine stays in browse mode. The key is later cleared both
    // by going back to browse and by starting a new entry.
    EXPECT_FALSE(machine.BeginModify("")) << "no row to modify";
    EXPECT_EQ(machine.Mode(), EditorMode::Browse);
    EXPECT_TRUE(machine.BeginModify("O'Brien"));
    EXPECT_EQ(machine.EditKey(), "O'Brien");
    machine.BackToBrowse();
    EXPECT_EQ(machine.EditKey(), "");
    machine.BeginModify("20001");
    machine.BeginNew();
    EXPECT_EQ(machine.EditKey(), "");
}

} // namespace
