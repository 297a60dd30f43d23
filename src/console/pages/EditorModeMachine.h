#pragma once

#include <string>

namespace zelmora {

// The edit mode of an editor page (New is the Add of the account pages);
// the numbers are the ones the pages keep.
enum class EditorMode { Browse = 0, New = 1, Modify = 2 };

// Which controls of an editor page are enabled in a mode (`add` is New or Add). `keyEdit` is the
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
// the browse buttons and open the editor; Cancel and a Save return to browse
// (the station pages before anything is written, so a failed write also ends
// the editing there; the schedule and user accounts pages only once the
// write is stored). Every state has one fixed set of buttons: entering
// browse, by whatever path, enables all the browse buttons again.
class EditorModeMachine {
public:
    EditorMode Mode() const { return m_mode; }
    bool Editing() const { return m_mode != EditorMode::Browse; }
    // The key of the row taken into modify mode; empty otherwise.
    const std::string& EditKey() const { return m_editKey; }

    void BeginNew();
    // Refused (false) for an empty key: there is no row to modify.
    bool BeginModify(const std::string& key);
    // Cancel, a Save whose checks passed, and every load end in browse mode.
    void BackToBrowse();

    EditorButtons Buttons() const { return ButtonsFor(m_mode); }
    static EditorButtons ButtonsFor(EditorMode mode);

private:
    EditorMode m_mode = EditorMode::Browse;
    std::string m_editKey;
};

} // namespace zelmora
