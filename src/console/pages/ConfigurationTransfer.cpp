/*
 * Exports the configuration database and the settings file into a chosen folder as two backup
 * files, and imports such a pair by copying it beside the program. Export refuses targets inside
 * the program folder, backs the database up through the config database object, then copies the
 * settings file. Import first checks that the database backup exists and starts with the SQLite
 * header, copies it, and only then checks and copies the history backup. Each step stops at its
 * first failure with a localized Result. Every copy goes through CopyPrivately, which writes an
 * owner-only ".part" file, syncs it and renames it over the target.
 */
#include "console/pages/ConfigurationTransfer.h"

#include "config/DatabaseError.h"
#include "console/ConsoleCore.h"
#include "console/pages/ProgramFiles.h"

#include <array>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <unistd.h>

namespace zelmora {

namespace fs = std::filesystem;

const PageText ConfigurationTransfer::kExportFolderTitle{"Please select export Folder", "請選擇匯出目錄"};
const PageText ConfigurationTransfer::kImportFolderTitle{"Please select import Folder", "請選擇匯入目錄"};
const PageText ConfigurationTransfer::kExportCompleted{"Export completed.", "系統資料匯出完成"};
const PageText ConfigurationTransfer::kExportIntoProgramFolder{
    "The program's own folder cannot hold an export. Failed to export Data.", "不可匯出至系統程式目錄,匯出失敗"};
const PageText ConfigurationTransfer::kExportConfigFailed{
    "Could not write the config.backup file.Failed to export Data.", "無法寫入系統資料檔 config.backup,匯出失敗"};
const PageText ConfigurationTransfer::kExportHistoryFailed{
    "Could not write the history.backup file.Failed to export Data.", "無法寫入系統資料檔 history.backup,匯出失敗"};
const PageText ConfigurationTransfer::kConfigMissing{"Could not find the config.backup file.Failed to import Data.",
                                                         "找不到系統資料檔 config.backup,匯入失敗"};
const PageText ConfigurationTransfer::kConfigNotDatabase{
    "The config.backup file is not a configuration database.Failed to import Data.",
    "系統資料檔 config.backup 不是系統資料庫,匯入失敗"};
const PageText ConfigurationTransfer::kConfigCopyFailed{
    "Could not copy the config.backup file.Failed to import Data.", "無法複製系統資料檔 config.backup,匯入失敗"};
const PageText ConfigurationTransfer::kHistoryMissing{"Could not find the history.backup file.Failed to import Data.",
                                                          "找不到系統資料檔 history.backup,匯入失敗"};
const PageText ConfigurationTransfer::kHistoryCopyFailed{
    "Could not copy the history.backup file.Failed to import Data.", "無法複製系統資料檔 history.backup,匯入失敗"};
const PageText ConfigurationTransfer::kImportCompleted{"Please restart the program to apply import data.",
                                                           "系統資料匯入完成，請重新啟動軟體讓設定生效"};

namespace {

constexpr char kSqliteHeader[] = "SQLite format 3"; // with its NUL: the file's first 16 bytes

std::string InFolder(const std::string& folder, const char* name)
{
    // An empty folder gives the bare file name, which is then taken relative to the working
    // directory.
    return (fs::path(folder) / name).string();
}

// Writes all of `length` bytes; false on the first failed write.
bool WriteAll(int file, const char* data, ssize_t length)
{
    // A write may take fewer bytes than asked, so the loop moves on by what was written. EINTR
    // retries without moving, and a return of 0 counts as a failure, so the loop cannot spin
    // forever.
    while (length > 0) {
        const ssize_t written = write(file, data, static_cast<size_t>(length));
        if (written < 0 && errno == EINTR)
            continue;
        if (written <= 0)
            return false;
        data += written;
        length -= written;
    }
    return true;
}

// Copies the bytes of `source` into `target`; false with errno set.
bool CopyBytes(int source, int target)
{
    // Read in 64 KiB steps, so a 100000-byte file takes reads of 65536 and 34464 bytes and then a
    // read of 0, which ends the copy as a success.
    std::array<char, 65536> buffer;
    for (;;) {
        const ssize_t got = read(source, buffer.data(), buffer.size());
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0)
            return false;
        if (got == 0)
            return true;
        if (!WriteAll(target, buffer.data(), got))
            return false;
    }
}

} // namespace

ConfigurationTransfer::ConfigurationTransfer(ConsoleCore& core) : m_core(core)
{
}

// Checks without a system reason pass an empty reason, so their text carries only the fixed
// message.
ConfigurationTransfer::Result ConfigurationTransfer::Failure(const PageText& text, int language,
                                                             const std::string& reason)
{
    return {false, text.In(language, reason)};
}

ConfigurationTransfer::Result ConfigurationTransfer::Export(const std::string& folder, int language) const
{
    const ProgramFiles programFiles(m_core.GetProgramFolder());
    // Both target paths are checked before anything is written, so a refused export leaves the
    // folder untouched.
    if (programFiles.Owns(InFolder(folder, kConfigBackup)) || programFiles.Owns(InFolder(folder, kHistoryBackup)))
        return Failure(kExportIntoProgramFolder, language, {});
    try {
        // BackupTo reports failure by throwing DatabaseError, and its text becomes the reason.
        m_core.GetConfigDatabase().BackupTo(InFolder(folder, kConfigBackup));
    } catch (const DatabaseError& error) {
        return Failure(kExportConfigFailed, language, error.what());
    }
    std::string reason;
    // The settings file travels as history.backup. If this copy fails, the config.backup written
    // just before stays in the folder.
    if (!CopyPrivately(m_core.GetSettingsFile().FilePath(), InFolder(folder, kHistoryBackup), reason))
        return Failure(kExportHistoryFailed, language, reason);
    return {true, kExportCompleted.In(language)};
}

ConfigurationTransfer::Result ConfigurationTransfer::Import(const std::string& folder, int language) const
{
    const std::string programFolder = m_core.GetProgramFolder();
    const std::string configBackup = InFolder(folder, kConfigBackup);
    // The error_code overload turns a missing or unreadable path into false instead of an
    // exception.
    std::error_code error;
    if (!fs::is_regular_file(configBackup, error))
        return Failure(kConfigMissing, language, {});
    if (!IsDatabaseFile(configBackup))
        return Failure(kConfigNotDatabase, language, {});
    std::string reason;
    // reason is set only on failure, so the same string can serve both copies.
    if (!CopyPrivately(configBackup, InFolder(programFolder, kConfigBackup), reason))
        return Failure(kConfigCopyFailed, language, reason);

    const std::string historyBackup = InFolder(folder, kHistoryBackup);
    if (!fs::is_regular_file(historyBackup, error))
        return Failure(kHistoryMissing, language, {});
    // By this point config.backup already sits beside the program, so a failure here leaves it
    // there on its own.
    if (!CopyPrivately(historyBackup, InFolder(programFolder, kHistoryBackup), reason))
        return Failure(kHistoryCopyFailed, language, reason);
    return {true, kImportCompleted.In(language)};
}

bool ConfigurationTransfer::IsDatabaseFile(const std::string& path)
{
    // A file that cannot be opened counts as not a database.
    const int file = open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (file < 0)
        return false;
    // A file shorter than the 16-byte header gives a short read and fails the size test before any
    // comparison decides the result.
    char header[sizeof kSqliteHeader] = {};
    const ssize_t got = read(file, header, sizeof header);
    // Closed before the comparison, so the descriptor is released on every path.
    close(file);
    return got == static_cast<ssize_t>(sizeof header) && std::memcmp(header, kSqliteHeader, sizeof header) == 0;
}

bool ConfigurationTransfer::CopyPrivately(const std::string& source, const std::string& target, std::string& reason)
{
    // The source is opened before the ".part" name is touched, so a missing source changes nothing
    // at the target.
    const int from = open(source.c_str(), O_RDONLY | O_CLOEXEC);
    if (from < 0) {
        reason = source + ": " + std::strerror(errno);
        return false;
    }
    const std::string part = target + ".part";
    // A leftover of that name goes first: a link there would lead the bytes elsewhere.
    unlink(part.c_str());
    // O_EXCL with O_NOFOLLOW fails if the name appeared again after the unlink, rather than
    // writing through it. Mode 0600 can only be narrowed by the umask, so the file stays
    // owner-only.
    const int to = open(part.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    // Each step runs only if the one before succeeded, and the data is synced before the rename
    // makes it visible. errno is taken right away, before the closes can change it.
    bool copied = to >= 0 && CopyBytes(from, to) && fsync(to) == 0;
    int failure = errno;
    close(from);
    // Close can report a delayed write error. It counts only when nothing had failed yet, so the
    // first failure's errno is the one kept.
    if (to >= 0 && close(to) != 0 && copied) {
        copied = false;
        failure = errno;
    }
    // The ".part" file sits beside the target, so the rename stays within one folder and replaces
    // the target in a single step.
    if (copied && rename(part.c_str(), target.c_str()) != 0) {
        copied = false;
        failure = errno;
    }
    // On any failure the partial file is removed and the target keeps its earlier contents. The
    // reason names the target even when the source read failed.
    if (!copied) {
        unlink(part.c_str());
        reason = target + ": " + std::strerror(failure);
    }
    return copied;
}

} // namespace zelmora
