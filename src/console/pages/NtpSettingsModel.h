#pragma once

#include "config/SettingsRecords.h"
#include "console/pages/EditorModeMachine.h"
#include "console/pages/PageMessage.h"

#include <optional>
#include <string>

namespace zelmora {

class ConsoleCore;

// The rules of the clock synchronisation page: the browse/modify modes, Save
// into "history.ini" and the console's record (which the SNTP thread reads
// as a copy under the record lock), and the time of the last synchronisation.
class NtpSettingsModel {
public:
    static constexpr int kMinimumSync = 1;   // hours
    static constexpr int kMaximumSync = 240;

    explicit NtpSettingsModel(ConsoleCore& core) : m_core(core) {}

    // Unless an edit is under way, the fields show the record.
    void Show();
    void Modify();
    void Cancel();
    // A settings file that cannot be written is said and keeps the editor
    // open, the record unchanged.
    PageMessages Save(int language);

    const EditorModeMachine& Modes() const { return m_modes; }
    // Server1, Server2, Sync and Active as the fields hold them.
    SNTP_SETTINGS& Fields() { return m_fields; }
    // The record's last synchronisation when it differs from the text shown; "" means never.
    std::optional<std::string> NewLastSyncTime(const std::string& shown) const;

private:
    ConsoleCore& m_core;
    EditorModeMachine m_modes;
    SNTP_SETTINGS m_fields;
};

} // namespace zelmora
