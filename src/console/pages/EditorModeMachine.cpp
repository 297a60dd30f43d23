#include "console/pages/EditorModeMachine.h"

namespace zelmora {

void EditorModeMachine::Browse()
{
    m_mode = EditMode::Browse;
    m_editKey.clear();
}

void EditorModeMachine::StartAdd()
{
    m_mode = EditMode::Add;
    m_editKey.clear();
}

void EditorModeMachine::StartModify(std::string key)
{
    m_mode = EditMode::Modify;
    m_editKey = std::move(key);
}

EditorButtons EditorModeMachine::ButtonsFor(EditMode mode)
{
    switch (mode) {
    case EditMode::Add:
        return {.add = false, .modify = false, .save = true, .cancel = true, .remove = false, .refresh = false,
                .editor = true, .keyEdit = true};
    case EditMode::Modify:
        return {.add = false, .modify = false, .save = true, .cancel = true, .remove = false, .refresh = false,
                .editor = true, .keyEdit = false};
    case EditMode::Browse:
        break;
    }
    return {.add = true, .modify = true, .save = false, .cancel = false, .remove = true, .refresh = true,
            .editor = false, .keyEdit = true};
}

} // namespace zelmora
