#pragma once

#include "config/SettingsRecords.h"
#include "console/pages/TargetSelection.h"

#include <optional>
#include <string>

namespace zelmora {

class ConsoleCore;

// The rules of the twelve quick-broadcast slots, numbered 1 .. 12: their
// names, storing and emptying a slot in "history.ini" and the console's
// record, what a press does, and reading a slot's targets back as a
// microphone page's choice. A slot's TargetType is 1 for groups and 0 for
// stations (the other way round from the schedules' coding).
class QuickBroadcastSlots {
public:
    static constexpr int kGroupSlot = 1;
    static constexpr int kStationSlot = 0;

    // What a press on a slot's button comes to.
    struct PressAction {
        enum class Kind {
            Nothing,    // an empty slot
            StopActive, // the active slot again: press the microphone button of the page that carries it
            Refuse,     // another broadcast runs: show `message`
            Start,      // load the slot's targets into its page and press the microphone button
        };
        Kind kind = Kind::Nothing;
        int targetType = -1; // Start: the page, kGroupSlot or kStationSlot
        std::string message;
    };

    // A slot's targets read back: the page's new choice, or none (nothing
    // left, or the database could not be read). `error` holds the text to
    // show when the database could not be opened.
    struct LoadedTargets {
        std::optional<TargetLists> lists;
        std::string error;
    };

    explicit QuickBroadcastSlots(ConsoleCore& core) : m_core(core) {}

    // The stored NAME of the slot, else its default name in the language.
    std::string Name(int slot, int language) const;
    // Writes a new, non-empty name; false when it could not be written.
    bool Rename(int slot, const std::string& name);
    // Writes the default name of the language and gives it, or "" when the
    // file could not be written.
    std::string RestoreDefaultName(int slot, int language);

    // The page's ID list is stored as the slot's targets; the text to show
    // when there is nothing to store, else "".
    static std::string StoreRefusal(const std::string& ids, int language);
    // The question Store asks before it writes.
    static std::string StoreQuestion(int language);
    static std::string EmptyQuestion(int language);
    // The slot in memory changes only once the file holds the change; false
    // when it could not be written.
    bool Store(int slot, int targetType, const std::string& ids);
    bool Empty(int slot);

    // A press on slot `slot` while some microphone page broadcasts or not;
    // `activeSlot` is the slot whose press started the running broadcast (-1 none).
    PressAction Press(int slot, bool broadcasting, int activeSlot, int language) const;
    // The slot's stored IDs as they are now: groups that GroupInfo holds,
    // stations on line at `now`, in the table's row order.
    LoadedTargets LoadTargets(int slot, const std::string& now) const;

private:
    ConsoleCore& m_core;
};

} // namespace zelmora
