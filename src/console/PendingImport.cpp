/*
 * Puts a waiting configuration import in place at start-up. Apply runs ReplaceWithBackup for the
 * database first and the history file second. Each replacement is independent, so one may succeed
 * while the other stays for the next start.
 */
#include "console/PendingImport.h"

#include <filesystem>

namespace zelmora {

namespace fs = std::filesystem;

PendingImport::PendingImport(std::string programFolder) : m_programFolder(std::move(programFolder))
{
}

void PendingImport::Apply() const
{
    ReplaceWithBackup("config.backup", "Config.a", true);
    ReplaceWithBackup("history.backup", "history.ini", false);
}

bool PendingImport::ReplaceWithBackup(const std::string& backupName, const std::string& targetName,
                                      bool isDatabase) const
{
    // The paths are plain concatenations and rely on the folder ending in '/'.
    const fs::path backup = m_programFolder + backupName;
    const fs::path target = m_programFolder + targetName;
    // The staged copy sits in the target's own folder, so the rename replaces the target in one
    // step.
    const fs::path staged = m_programFolder + targetName + ".import";
    std::error_code error;
    // A missing backup means there is nothing to import, and the target stays as it is.
    if (!fs::is_regular_file(backup, error))
        return false;
    if (!fs::copy_file(backup, staged, fs::copy_options::overwrite_existing, error)) {
        // Removes a partly written staged copy, so a full disk leaves no stray ".import" file.
        fs::remove(staged, error);
        return false;
    }
    fs::rename(staged, target, error);
    // A failed rename leaves the old target untouched, and the backup is kept for the next try.
    if (error) {
        fs::remove(staged, error);
        return false;
    }
    if (isDatabase) {
        // The journal files belonged to the replaced file, never to the imported one.
        fs::remove(m_programFolder + targetName + "-wal", error);
        fs::remove(m_programFolder + targetName + "-shm", error);
    }
    // Each call with an error code resets it on success, so the result depends only on whether the
    // backup itself was removed.
    fs::remove(backup, error);
    return !error;
}

} // namespace zelmora
