#pragma once

#include <string>

namespace zelmora {

// The editor pattern of the configuration pages: a grid of rows, an editor
// box below it and the buttons New, Save, Refresh, Cancel, Delete and Modify.
enum class EditorMode { Browse, New, Modify };

// The mode of one editor page and what its buttons and editor allow in it.
// In browse mode the editor follows the grid's selection; new and modify
// lock the grid's commands until Save or Cancel.
class EditorModeMachine {
public:
    EditorMode Mode() const { return m_mode; }
    // The key of the row being modified; "" outside modify mode.
    const std::string& EditKey() const { return m_editKey; }

    void BeginNew();
    // Refused (false) for an empty key: there is no row to modify.
    bool BeginModify(const std::string& key);
    // Save, Cancel and every load end in browse mode.
    void BackToBrowse();

    bool NewEnabled() const { return m_mode == EditorMode::Browse; }
    bool ModifyEnabled() const { return m_mode == EditorMode::Browse; }
    bool DeleteEnabled() const { return m_mode == EditorMode::Browse; }
    bool RefreshEnabled() const { return m_mode == EditorMode::Browse; }
    bool SaveEnabled() const { return m_mode != EditorMode::Browse; }
    bool CancelEnabled() const { return m_mode != EditorMode::Browse; }
    bool EditorEnabled() const { return m_mode != EditorMode::Browse; }
    // A row's key cannot change once stored.
    bool KeyEditable() const { return m_mode != EditorMode::Modify; }
    // In browse mode the editor shows the selected row; otherwise it keeps what is typed.
    bool EditorFollowsSelection() const { return m_mode == EditorMode::Browse; }

private:
    EditorMode m_mode = EditorMode::Browse;
    std::string m_editKey;
};

} // namespace zelmora
