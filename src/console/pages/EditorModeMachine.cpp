/*
 * Moves an editor page between browse, new and modify modes and keeps the key of the row being
 * modified. BeginNew and BackToBrowse clear that key, so EditKey is non-empty only in modify mode.
 * ButtonsFor maps each mode to one fixed set of enabled controls.
 */
#include "console/pages/EditorModeMachine.h"

namespace zelmora {

void EditorModeMachine::BeginNew()
{
    m_mode = EditorMode::New;
    m_editKey.clear();
}

bool EditorModeMachine::BeginModify(const std::string& key)
{
    // An empty key is refused before anything changes, so a refused call leaves the mode and key
    // as they were.
    if (key.empty())
        return false;
    m_mode = EditorMode::Modify;
    m_editKey = key;
    return true;
}

void EditorModeMachine::BackToBrowse()
{
    m_mode = EditorMode::Browse;
    m_editKey.clear();
}

EditorButtons EditorModeMachine::ButtonsFor(EditorMode mode)
{
    switch (mode) {
    case EditorMode::New:
        return {.add = false, .modify = false, .save = true, .cancel = true, .remove = false, .refresh = false,
                .editor = true, .keyEdit = true};
    case EditorMode::Modify:
        return {.add = false, .modify = false, .save = true, .cancel = true, .remove = false, .refresh = false,
                .editor = true, .keyEdit = false};
    case EditorMode::Browse:
        break;
    }
    // Browse leaves the switch and gets this set after it.
    return {.add = true, .modify = true, .save = false, .cancel = false, .remove = true, .refresh = true,
            .editor = false, .keyEdit = true};
}

} // namespace zelmora
