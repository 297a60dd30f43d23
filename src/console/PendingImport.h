#pragma once

#include <string>

namespace zelmora {

// A configuration import waits beside the program as "config.backup" and
// "history.backup" until the next start puts them in place of "Config.a"
// and "history.ini".
//
// Each backup is copied to a temporary file next to its target and renamed
// over it, so a target is either the old file or the whole new one; the
// backup is deleted only after that succeeded, so a failed copy (disk full)
// loses nothing and is tried again at the next start. The database goes
// with its "-wal" and "-shm" files: a killed run's leftovers would otherwise
// override the imported tables.
class PendingImport {
public:
    // `programFolder` ends in '/'.
    explicit PendingImport(std::string programFolder);

    // Applies whichever of the two backups exists; failures are ignored
    // (the backup stays for the next start).
    void Apply() const;

private:
    // True when the backup was in place of the target and is gone.
    bool ReplaceWithBackup(const std::string& backupName, const std::string& targetName, bool isDatabase) const;

    const std::string m_programFolder;
};

} // namespace zelmora
