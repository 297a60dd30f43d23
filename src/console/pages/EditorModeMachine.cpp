#include "console/pages/EditorModeMachine.h"

namespace zelmora {

void EditorModeMachine::BeginNew()
{
    m_mode = EditorMode::New;
    m_editKey.clear();
}

bool EditorModeMachine::BeginModify(const std::string& key)
{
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

} // namespace zelmora
