#include "config/ConfigDatabase.h"

#include "config/DatabaseError.h"

#include <chrono>
#include <thread>

namespace zelmora {
namespace {

// How often, and how far apart, a backup is tried while its source is busy: about a second in all.
constexpr int kBackupAttempts = 50;
constexpr int kBackupRetryMs = 20;

} // namespace

ConfigDatabase::ConfigDatabase(std::string filePath) : m_filePath(std::move(filePath)) {}

DatabaseConnection ConfigDatabase::Open()
{
    return DatabaseConnection(m_filePath, m_dbLock);
}

DatabaseRows ConfigDatabase::Query(const std::string& sql, const std::vector<SqlValue>& values)
{
    return Open().Query(sql, values);
}

// A source busy with another connection's commit is tried again on a fresh
// connection: the same one can keep finding the log busy (SQLite's
// SQLITE_BUSY_RECOVERY) for as long as the writers go on, while a new one
// reads it at once.
void ConfigDatabase::BackupTo(const std::string& destinationPath)
{
    for (int attempt = 1;; ++attempt) {
        if (Open().TryBackupTo(destinationPath))
            return;
        if (attempt == kBackupAttempts)
            throw DatabaseError("write data error: database is locked");
        std::this_thread::sleep_for(std::chrono::milliseconds(kBackupRetryMs));
    }
}

int ConfigDatabase::Execute(const std::string& sql, const std::vector<SqlValue>& values)
{
    return Open().Execute(sql, values);
}

} // namespace zelmora
