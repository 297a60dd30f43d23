#include "console/pages/EditorModeMachine.h"

#include <gtest/gtest.h>

using namespace zelmora;

namespace {

constexpr bool on = true;
constexpr bool off = false;

struct ModeCase {
    const char* action;
    void (*run)(EditorModeMachine&);
    EditMode mode;
    EditorButtons buttons;
};

// Each action starts from the state the previous one left; every state has
// one set of buttons, whatever path led to it.
const ModeCase kCases[] = {
    {"page shown", [](EditorModeMachine& m) { m.Browse(); }, EditMode::Browse, {on, on, off, off, on, on, off, on}},
    {"Add", [](EditorModeMachine& m) { m.StartAdd(); }, EditMode::Add, {off, off, on, on, off, off, on, on}},
    {"Cancel", [](EditorModeMachine& m) { m.Browse(); }, EditMode::Browse, {on, on, off, off, on, on, off, on}},
    {"Modify", [](EditorModeMachine& m) { m.StartModify("20001"); }, EditMode::Modify,
     {off, off, on, on, off, off, on, off}},
    {"Save passed", [](EditorModeMachine& m) { m.Browse(); }, EditMode::Browse, {on, on, off, off, on, on, off, on}},
    {"Add again", [](EditorModeMachine& m) { m.StartAdd(); }, EditMode::Add, {off, off, on, on, off, off, on, on}},
    {"page shown while adding", [](EditorModeMachine& m) { m.Browse(); }, EditMode::Browse,
     {on, on, off, off, on, on, off, on}},
};

TEST(EditorModeMachine, EachActionGivesItsModeAndButtons)
{
    EditorModeMachine machine;
    EXPECT_EQ(machine.Mode(), EditMode::Browse);
    for (const ModeCase& step : kCases) {
        step.run(machine);
        EXPECT_EQ(machine.Mode(), step.mode) << step.action;
        EXPECT_EQ(machine.Buttons(), step.buttons) << step.action;
        EXPECT_EQ(machine.Editing(), step.mode != EditMode::Browse) << step.action;
    }
}

TEST(EditorModeMachine, KeepsTheModifiedKeyOnlyWhileModifying)
{
    EditorModeMachine machine;
    machine.StartModify("O'Brien");
    EXPECT_EQ(machine.EditKey(), "O'Brien");
    machine.Browse();
    EXPECT_EQ(machine.EditKey(), "");
    machine.StartModify("20001");
    machine.StartAdd();
    EXPECT_EQ(machine.EditKey(), "");
}

} // namespace
