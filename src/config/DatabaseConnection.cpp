#include "config/DatabaseConnection.h"

#include "config/DatabaseError.h"
#include "config/SqlStatement.h"

#include <sqlite3.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

#include <thread>

namespace zelmora {

DatabaseConnection::DatabaseConnection(const std::string& filePath, DatabaseMutex& databaseLock)
    : m_lock(databaseLock), m_db(OpenFile(filePath))
{
}

sqlite3* DatabaseConnection::OpenFile(const std::string& filePath)
{
    sqlite3* database = nullptr;
    if (sqlite3_open_v2(filePath.c_str(), &database, SQLITE_OPEN_READWRITE, nullptr) != SQLITE_OK) {
        const std::string message = "Cannot open file error: " + std::string(sqlite3_errmsg(database));
        sqlite3_close(database);
        throw DatabaseError(message);
    }
    return database;
}

DatabaseConnection::~DatabaseConnection()
{
    m_statements.Clear();
    sqlite3_close(m_db);
}

DatabaseRows DatabaseConnection::Query(const std::string& sql, const std::vector<SqlValue>& values)
{
    return Run(sql, values, "get data error: ");
}

int DatabaseConnection::Execute(const std::string& sql, const std::vector<SqlValue>& values)
{
    Run(sql, values, "write data error: ");
    return sqlite3_changes(m_db);
}

bool DatabaseConnection::TryBackupTo(const std::string& destinationPath)
{
    const std::string partPath = destinationPath + ".part";
    std::remove(partPath.c_str());
    // The copy holds passwords: made readable by its owner only before a byte
    // is in it (SQLite would create it by the umask, and its journal like it).
    const int created = open(partPath.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (created < 0)
        throw DatabaseError("write data error: " + partPath + ": " + std::strerror(errno));
    close(created);
    sqlite3* destination = nullptr;
    int result = sqlite3_open_v2(partPath.c_str(), &destination, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr);
    if (result == SQLITE_OK) {
        sqlite3_backup* backup = sqlite3_backup_init(destination, "main", m_db, "main");
        if (backup == nullptr) {
            result = sqlite3_errcode(destination);
        } else {
            // One step copies every page inside one read transaction of the source.
            sqlite3_backup_step(backup, -1);
            result = sqlite3_backup_finish(backup);
        }
    }
    const std::string message = destination != nullptr ? sqlite3_errmsg(destination) : "out of memory";
    sqlite3_close(destination);
    const bool busy = (result & 0xFF) == SQLITE_BUSY || (result & 0xFF) == SQLITE_LOCKED;
    if (result != SQLITE_OK || std::rename(partPath.c_str(), destinationPath.c_str()) != 0) {
        std::remove(partPath.c_str());
        if (busy)
            return false;
        throw DatabaseError("write data error: " + (result != SQLITE_OK ? message : std::string("cannot rename ") + partPath));
    }
    return true;
}

// The sqlite3 program, backing the file up beside the running program, holds
// a lock for a moment as it opens and closes the file; without the wait a
// page's Save then failed as "database is locked". SQLite's own busy wait
// would sleep with the database lock held and stop every other thread's
// access, the registrar's included, for as long as it lasts.
DatabaseRows DatabaseConnection::Run(const std::string& sql, const std::vector<SqlValue>& values,
                                     const std::string& failurePrefix)
{
    for (;;) {
        try {
            return m_statements.Get(m_db, sql, failurePrefix).Run(values, failurePrefix);
        } catch (const DatabaseError& error) {
            if (!error.IsBusy() || !MayWaitForBusyFile())
                throw;
        }
        SleepWithoutTheLock();
    }
}

bool DatabaseConnection::MayWaitForBusyFile()
{
    if (sqlite3_get_autocommit(m_db) == 0 || !m_lock.mutex()->HeldOnceByThisThread())
        return false;
    const auto now = std::chrono::steady_clock::now();
    if (!m_giveUpWaitingAt)
        m_giveUpWaitingAt = now + BusyWait;
    return now + BusyRetry <= *m_giveUpWaitingAt;
}

void DatabaseConnection::SleepWithoutTheLock()
{
    m_lock.unlock();
    std::this_thread::sleep_for(BusyRetry);
    m_lock.lock();
}

} // namespace zelmora
