#pragma once

#include "console/pages/PageText.h"

#include <string>
#include <vector>

namespace zelmora {

class ConsoleCore;

// The export and import of the configuration: "Config.a" and "history.ini"
// travel as "config.backup" and "history.backup".
//
// The export copies the database through SQLite's backup interface, so the
// copy is one consistent state even while a WAL file holds recent writes.
// An import only places the two files beside the program; the next start
// puts them in place (PendingImport), so the running system is unchanged
// until then. Every file written here holds station and PBX passwords and
// the remembered login, so it is created readable by its owner only, under
// a temporary name renamed over the target once complete.
class ConfigurationTransfer {
public:
    static constexpr const char* kConfigBackup = "config.backup";
    static constexpr const char* kHistoryBackup = "history.backup";

    static const PageText kExportFolderTitle;
    static const PageText kImportFolderTitle;
    static const PageText kExportCompleted;
    static const PageText kExportIntoProgramFolder;
    static const PageText kExportConfigFailed;
    static const PageText kExportHistoryFailed;
    static const PageText kConfigMissing;
    static const PageText kConfigNotDatabase;
    static const PageText kConfigCopyFailed;
    static const PageText kHistoryMissing;
    static const PageText kHistoryCopyFailed;
    static const PageText kImportCompleted;

    struct Result {
        bool Succeeded = false;
        std::string Text; // information box on success, error box otherwise
    };

    explicit ConfigurationTransfer(ConsoleCore& core);

    // Writes both backups into `folder`, overwriting earlier ones. Stops at
    // the first failure, which names the file and the reason. The program's
    // own folders are refused: backups there would be swapped in at the next
    // start, undoing every change made after the export.
    Result Export(const std::string& folder, int language) const;
    // Checks and places the backups of `folder` beside the program for the
    // next start. A missing or failed "history.backup" leaves the database
    // copy pending on its own.
    Result Import(const std::string& folder, int language) const;

    // True when the file starts with SQLite's own header.
    static bool IsDatabaseFile(const std::string& path);
    // Copies a file so that the target is either untouched or the whole
    // copy, owner-only; false with the reason otherwise.
    static bool CopyPrivately(const std::string& source, const std::string& target, std::string& reason);

private:
    static Result Failure(const PageText& text, int language, const std::string& reason);

    ConsoleCore& m_core;
};

} // namespace zelmora
