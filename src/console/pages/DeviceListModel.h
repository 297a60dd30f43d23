#pragma once

#include "console/pages/EditorPageModel.h"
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
class DeviceListModel : public EditorPageModel<DeviceListRow, DeviceListEditor> {
public:
    static constexpr int kColumnCount = 11;
    static constexpr int kPasswordColumn = 1;

    explicit DeviceListModel(ConfigDatabase& database)
        : EditorPageModel(SavedRowCurrent::AfterAdd), m_database(database)
    {
    }

    static const std::vector<GridColumn>& Columns();
    // The grid's text of a row's column; the password column is masked.
    std::string CellText(const DeviceListRow& row, int column, int language) const;

private:
    std::vector<DeviceListRow> ReadRows() override;
    std::string KeyOf(const DeviceListRow& row) const override { return row.CustomerNO; }
    std::string EditorKey() const override { return m_editor.CustomerNO; }
    DeviceListEditor EditorFrom(const DeviceListRow& row) const override;
    void ClearEditor(bool enabled) override;
    // The next free number and a generated password.
    void ProposeNew(PageMessages& messages) override;
    std::string FailedCheck(int language) override;
    void Write(EditorMode mode, const std::string& key, int language) override;
    void Erase(const std::string& key) override;

    ConfigDatabase& m_database;
};

} // namespace zelmora
