#pragma once

#include "console/pages/EditorModeMachine.h"
#include "console/pages/GridTexts.h"
#include "console/pages/PageMessage.h"

#include <optional>
#include <string>
#include <vector>

namespace zelmora {

class ConfigDatabase;

// One peer host (a DMZ row) as the page shows and edits it.
struct PeerHostRow {
    std::string HostAddr;
    std::string HostName;
    bool UseState = false;
    std::string NoteText;
    std::string PromptMusic;
    std::string EndMusic;
    int Volume = 0;            // 0 to 64
    bool DefaultVolume = true; // each station keeps its own volume
};

// The dotted IPv4 address as the system prints it, or none when `text` is not an IPv4 address.
// Call sessions compare a caller's address with the stored text, so only this form ever matches.
std::optional<std::string> CanonicalIPv4(const std::string& text);

// The rules of the peer hosts page: the list of DMZ, the browse/add/modify
// editor over it, the checks of Save and the writes.
class PeerHostModel {
public:

    explicit PeerHostModel(ConfigDatabase& database) : m_database(database) {}

    static const std::vector<GridColumn>& Columns();
    static std::string CellText(const PeerHostRow& row, int column, int language);

    // Page shown, Refresh, Cancel: back to browse and reload.
    PageMessages Load();
    void Add();
    void Modify();
    PageMessages Save(int language);
    PageMessages Delete(int language);

    const std::vector<PeerHostRow>& Rows() const { return m_rows; }
    // Index into Rows(), -1 for none.
    int CurrentRow() const { return m_currentRow; }
    // A row of the grid chosen; only in browse mode does it fill the editor.
    void SelectRow(int row);

    PeerHostRow& Editor() { return m_editor; }
    const PeerHostRow& Editor() const { return m_editor; }
    const EditorModeMachine& Modes() const { return m_modes; }

private:
    bool HasCurrentHost() const;
    void ClearEditor();
    // The first failed check's text, or ""; in add mode it puts the address in its printed form.
    std::string FailedCheck(int language);
    void Write(EditorMode mode, const std::string& key, int language);

    ConfigDatabase& m_database;
    EditorModeMachine m_modes;
    std::vector<PeerHostRow> m_rows;
    int m_currentRow = -1;
    PeerHostRow m_editor;
};

} // namespace zelmora
