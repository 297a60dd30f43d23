#include "config/KeptDatabaseConnection.h"

#include "config/DatabaseConnection.h"
#include "config/DatabaseError.h"

#include <sqlite3.h>
#include <sys/stat.h>

namespace zelmora {

namespace {

// The inode of the file now at the path; 0 when there is none.
ino_t FileAtPath(const std::string& filePath)
{
    struct stat status {};
    return stat(filePath.c_str(), &status) == 0 ? status.st_ino : 0;
}

} // namespace

KeptDatabaseConnection::KeptDatabaseConnection(std::string filePath, DatabaseMutex& databaseLock)
    : m_filePath(std::move(filePath)), m_lock(databaseLock)
{
}

KeptDatabaseConnection::~KeptDatabaseConnection()
{
    Close();
}

void KeptDatabaseConnection::Open()
{
    const std::lock_guard guard(m_lock);
    OpenLocked();
}

void KeptDatabaseConnection::Close()
{
    const std::lock_guard guard(m_lock);
    CloseLocked();
}

DatabaseRows KeptDatabaseConnection::Query(const std::string& sql, const std::vector<SqlValue>& values)
{
    return Run(sql, values, "get data error: ");
}

void KeptDatabaseConnection::Execute(const std::string& sql, const std::vector<SqlValue>& values)
{
    Run(sql, values, "write data error: ");
}

DatabaseRows KeptDatabaseConnection::Run(const std::string& sql, const std::vector<SqlValue>& values,
                                         const std::string& failurePrefix)
{
    const std::lock_guard guard(m_lock);
    OpenLocked();
    SwitchToLogLocked();
    return m_statements.Get(m_db, sql, failurePrefix).Run(values, failurePrefix);
}

void KeptDatabaseConnection::OpenLocked()
{
    const ino_t file = FileAtPath(m_filePath);
    if (m_db != nullptr && file == m_openedFile)
        return;
    CloseLocked();
    m_db = DatabaseConnection::OpenFile(m_filePath);
    m_openedFile = file;
    sqlite3_exec(m_db, "PRAGMA synchronous=NORMAL", nullptr, nullptr, nullptr);
    m_switchToLogPending = true;
    SwitchToLogLocked();
}

// The switch needs the file to itself for a moment: while another program
// holds a lock on it (a backup, a browser's open transaction) it fails as
// busy and is tried again before the next statement, or the whole run would
// keep the rollback journal, where any reader holds up every write. A file
// that cannot use the log at all (no shared memory on its file system)
// keeps its rollback journal: slower, and just as safe. Inside a
// transaction the switch would fail for good, so it waits for the end.
void KeptDatabaseConnection::SwitchToLogLocked()
{
    if (!m_switchToLogPending || sqlite3_get_autocommit(m_db) == 0)
        return;
    const int result = sqlite3_exec(m_db, "PRAGMA journal_mode=WAL", nullptr, nullptr, nullptr);
    m_switchToLogPending = result == SQLITE_BUSY || result == SQLITE_LOCKED;
}

void KeptDatabaseConnection::CloseLocked()
{
    m_statements.Clear();
    sqlite3_close(m_db);
    m_db = nullptr;
    m_openedFile = 0;
}

} // namespace zelmora
