#pragma once

#include "console/pages/EditorModeMachine.h"
#include "console/pages/GridTexts.h"
#include "console/pages/PageMessage.h"

#include <string>
#include <vector>

namespace zelmora {

class ConfigDatabase;

// One station account (a DeviceLists row) as the page shows it.
struct DeviceListRow {
    std::string CustomerNO;
    std::string Password; // in clear; empty when the stored text is not Base64
    bool UseState = false;
    std::string UserName;
    std::string NoteText;
    // The contact columns the registrar writes, shown as stored.
    std::string HostInfo;
    std::string HostPort;
    std::string ETime;
    std::string LocalIP;
    std::string LocalPort;
    int Volume = 0; // 0 to 64
};

// The editor box of the page.
struct DeviceListEditor {
    std::string CustomerNO;
    std::string Password;
    std::string UserName;
    std::string NoteText;
    bool Enabled = false;
    int Volume = 0;
};

// The rules of the station accounts page: the list of DeviceLists, the
// browse/add/modify editor over it, the checks of Save and the writes.
// Operations return the texts to show; nothing here draws.
class DeviceListModel {
public:
    static constexpr int kColumnCount = 11;
    static constexpr int kPasswordColumn = 1;

    explicit DeviceListModel(ConfigDatabase& database) : m_database(database) {}

    static const std::vector<GridColumn>& Columns();
    // The grid's text of a row's column; the password column is masked.
    std::string CellText(const DeviceListRow& row, int column, int language) const;

    // Page shown, Refresh: back to browse and reload.
    PageMessages Load();
    PageMessages Cancel() { return Load(); }
    PageMessages Add();
    void Modify();
    PageMessages Save(int language);
    PageMessages Delete(int language);

    const std::vector<DeviceListRow>& Rows() const { return m_rows; }
    // Index into Rows(), -1 for none.
    int CurrentRow() const { return m_currentRow; }
    // A row of the grid chosen; only in browse mode does it fill the editor.
    void SelectRow(int row);

    DeviceListEditor& Editor() { return m_editor; }
    const DeviceListEditor& Editor() const { return m_editor; }
    const EditorModeMachine& Modes() const { return m_modes; }

private:
    bool HasCurrentAccount() const;
    void ClearEditor(bool enabled);
    // The first failed check's text, or "".
    std::string FailedCheck(int language);
    void Write(EditorMode mode, const std::string& key, int language);

    ConfigDatabase& m_database;
    EditorModeMachine m_modes;
    std::vector<DeviceListRow> m_rows;
    int m_currentRow = -1;
    DeviceListEditor m_editor;
};

} // namespace zelmora
