#pragma once

#include "console/pages/EditorPageModel.h"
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
class AtaListModel : public EditorPageModel<AtaListRow> {
public:
    static constexpr int kPasswordColumn = 1;

    explicit AtaListModel(ConfigDatabase& database)
        : EditorPageModel(SavedRowCurrent::AfterAddOrModify), m_database(database)
    {
    }

    static const std::vector<GridColumn>& Columns();
    // The grid's text of a row's column; the password column is masked.
    static std::string CellText(const AtaListRow& row, int column, int language);

private:
    std::vector<AtaListRow> ReadRows() override;
    std::string KeyOf(const AtaListRow& row) const override { return row.CustomerNO; }
    std::string EditorKey() const override { return m_editor.CustomerNO; }
    AtaListRow EditorFrom(const AtaListRow& row) const override { return row; }
    void ClearEditor(bool enabled) override;
    // The next free number and a generated password.
    void ProposeNew(PageMessages& messages) override;
    std::string FailedCheck(int language) override;
    void Write(EditorMode mode, const std::string& key, int language) override;
    void Erase(const std::string& key) override;

    ConfigDatabase& m_database;
};

} // namespace zelmora
