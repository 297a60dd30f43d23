#pragma once

#include "console/pages/EditorPageModel.h"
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
class PeerHostModel : public EditorPageModel<PeerHostRow> {
public:
    explicit PeerHostModel(ConfigDatabase& database)
        : EditorPageModel(SavedRowCurrent::AfterAddOrModify), m_database(database)
    {
    }

    static const std::vector<GridColumn>& Columns();
    static std::string CellText(const PeerHostRow& row, int column, int language);

private:
    std::vector<PeerHostRow> ReadRows() override;
    std::string KeyOf(const PeerHostRow& row) const override { return row.HostAddr; }
    std::string EditorKey() const override { return m_editor.HostAddr; }
    PeerHostRow EditorFrom(const PeerHostRow& row) const override { return row; }
    void ClearEditor(bool enabled) override;
    // The first failed check's text, or ""; in add mode it puts the address in its printed form.
    std::string FailedCheck(int language) override;
    void Write(EditorMode mode, const std::string& key, int language) override;
    void Erase(const std::string& key) override;

    ConfigDatabase& m_database;
};

} // namespace zelmora
