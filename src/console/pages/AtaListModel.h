#pragma once

#include "console/pages/EditorModeMachine.h"
#include "console/pages/GridTexts.h"
#include "console/pages/PageMessage.h"

#include <string>
#include <vector>

namespace zelmora {

class ConfigDatabase;

// One ATA account (an AtaList row) as the page shows and edits it.
struct AtaListRow {
    std::string CustomerNO;
    std::string Password; // in clear; empty when the stored text is not Base64
    std::string UserName;
    bool UseState = false;
    std::string NoteText;
    std::string PromptMusic;
    std::string EndMusic;
    bool DefaultVolume = true; // each station keeps its own volume
    int Volume = 0;            // 0 to 64
};

// The rules of the ATA accounts page: the list of AtaList, the
// browse/add/modify editor over it, the checks of Save and the writes.
// ATA lines and stations share one space of account numbers.
class AtaListModel {
public:
    static constexpr int kPasswordColumn = 1;

    explicit AtaListModel(ConfigDatabase& database) : m_database(database) {}

    static const std::vector<GridColumn>& Columns();
    // The grid's text of a row's column; the password column is masked.
    static std::string CellText(const AtaListRow& row, int column, int language);

    // Page shown, Refresh, Cancel: back to browse and reload.
    PageMessages Load();
    PageMessages Add();
    void Modify();
    PageMessages Save(int language);
    PageMessages Delete(int language);

    const std::vector<AtaListRow>& Rows() const { return m_rows; }
    // Index into Rows(), -1 for none.
    int CurrentRow() const { return m_currentRow; }
    // A row of the grid chosen; only in browse mode does it fill the editor.
    void SelectRow(int row);

    AtaListRow& Editor() { return m_editor; }
    const AtaListRow& Editor() const { return m_editor; }
    const EditorModeMachine& Modes() const { return m_modes; }

private:
    bool HasCurrentAccount() const;
    void ClearEditor(bool enabled);
    // The first failed check's text, or "".
    std::string FailedCheck(int language);
    void Write(EditorMode mode, const std::string& key, int language);

    ConfigDatabase& m_database;
    EditorModeMachine m_modes;
    std::vector<AtaListRow> m_rows;
    int m_currentRow = -1;
    AtaListRow m_editor;
};

} // namespace zelmora
