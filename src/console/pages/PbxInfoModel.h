#pragma once

#include "config/SettingsRecords.h"
#include "console/pages/PageMessage.h"

#include <functional>
#include <string>

namespace zelmora {

class ConfigDatabase;

// The ranges the page's controls hold; a value outside shows as the nearer bound.
inline constexpr int kMinimumPbxPort = 1;
inline constexpr int kMaximumPbxPort = 65535;
inline constexpr int kMinimumRegisterInterval = 60;
inline constexpr int kMaximumRegisterInterval = 7200;

// The rules of the PBX login and voice-menu page. It edits a copy of the
// running PBX_INFO record; Save writes the one PBXInfo row and hands the new
// record to `apply`, which replaces the running record as a whole and
// restarts the registration once.
class PbxInfoModel {
public:
    using ReadRecord = std::function<PBX_INFO()>;
    using ApplyRecord = std::function<void(const PBX_INFO&)>;

    PbxInfoModel(ConfigDatabase& database, ReadRecord read, ApplyRecord apply)
        : m_database(database), m_read(std::move(read)), m_apply(std::move(apply))
    {
    }

    // Page shown, Cancel, a successful Save: in browse mode the editor takes the
    // running record; in modify mode typed values survive a visit to another page.
    void Show();
    void Modify();
    void Cancel();
    PageMessages Save(int language);

    bool Editing() const { return m_editing; }
    PBX_INFO& Editor() { return m_editor; }
    const PBX_INFO& Editor() const { return m_editor; }
    // True after a Save refused for an empty voice-menu password: its edit takes the focus.
    bool IvrPasswordWantsFocus() const { return m_ivrPasswordWantsFocus; }

    // The extension password as its edit keeps it: blanks and control characters
    // at either end go as they are typed.
    static std::string TrimmedExtensionPassword(const std::string& typed);

private:
    std::string FailedCheck(int language);
    void Write();

    ConfigDatabase& m_database;
    ReadRecord m_read;
    ApplyRecord m_apply;
    bool m_editing = false;
    bool m_ivrPasswordWantsFocus = false;
    PBX_INFO m_editor;
};

} // namespace zelmora
