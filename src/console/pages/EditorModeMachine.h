#pragma once

#include <string>

namespace zelmora {

// The edit mode of an editor page; the numbers are the ones the pages keep.
enum class EditMode { Browse = 0, Add = 1, Modify = 2 };

// Which controls of an editor page are enabled in a mode. `keyEdit` is the
// edit of the row's key (account number, address): it cannot change in
// modify mode, since the key is the WHERE value of the UPDATE.
struct EditorButtons {
    bool add;
    bool modify;
    bool save;
    bool cancel;
    bool remove;
    bool refresh;
    bool editor;
    bool keyEdit;

    bool operator==(const EditorButtons&) const = default;
};

// The browse/add/modify machine of the editor pages. Add and Modify lock
// the browse buttons and open the editor; Cancel and a Save whose checks
// passed return to browse before anything is written, so a failed write
// also ends the editing. Every state has one fixed set of buttons: entering
// browse, by whatever path, enables all the browse buttons again.
class EditorModeMachine {
public:
    EditMode Mode() const { return m_mode; }
    bool Editing() const { return m_mode != EditMode::Browse; }
    // The key of the row taken into modify mode; empty otherwise.
    const std::string& EditKey() const { return m_editKey; }

    void Browse();
    void StartAdd();
    void StartModify(std::string key);

    EditorButtons Buttons() const { return ButtonsFor(m_mode); }
    static EditorButtons ButtonsFor(EditMode mode);

private:
    EditMode m_mode = EditMode::Browse;
    std::string m_editKey;
};

} // namespace zelmora
