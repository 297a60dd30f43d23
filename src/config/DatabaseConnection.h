#pragma once

#include "config/DatabaseMutex.h"
#include "config/DatabaseRow.h"
#include "config/PreparedStatements.h"
#include "config/SqlValue.h"

#include <chrono>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

struct sqlite3;

namespace zelmora {

// One open-run-close of the configuration database. The constructor takes
// the database lock and opens the file; the destructor closes it and
// releases the lock, on every path. The lock is re-entrant, so a thread that
// holds a connection may open another one.
//
// The file is opened for reading and writing only: a missing file is an
// error, never a new empty database.
//
// A statement that meets a lock another program holds on the file (the
// sqlite3 program, a backup) is tried again for up to a second in all, and
// the database lock is let go between the tries, so that the other threads'
// accesses are not held up by this one's wait. That is done only where
// nothing depends on the lock staying held: outside a transaction, and when
// no caller further out holds the lock as well; elsewhere the statement fails
// at once with "database is locked".
class DatabaseConnection {
public:
    // Throws DatabaseError("Cannot open file error: ...") when the file cannot be opened.
    DatabaseConnection(const std::string& filePath, DatabaseMutex& databaseLock);
    ~DatabaseConnection();
    DatabaseConnection(const DatabaseConnection&) = delete;
    DatabaseConnection& operator=(const DatabaseConnection&) = delete;

    // Runs one statement and returns its rows. Each '?' takes the next value.
    // Throws DatabaseError("get data error: ...").
    DatabaseRows Query(const std::string& sql, const std::vector<SqlValue>& values = {});
    // Runs one statement that changes the file and returns how many rows it
    // inserted, changed or deleted (0 for an UPDATE that matched nothing).
    // Throws DatabaseError("write data error: ...").
    int Execute(const std::string& sql, const std::vector<SqlValue>& values = {});

    // Copies the whole database into a new file through SQLite's backup
    // interface (ConfigDatabase::BackupTo). False, with nothing left behind,
    // when the source was busy: another connection was committing to the log
    // at that moment. Throws DatabaseError("write data error: ...") for any
    // other failure.
    bool TryBackupTo(const std::string& destinationPath);

    // Opens the file for reading and writing, never creating it; a statement
    // that meets a lock another process holds fails at once. Throws
    // DatabaseError("Cannot open file error: ...").
    static sqlite3* OpenFile(const std::string& filePath);

    // How long a connection waits in all for locks that other programs hold.
    static constexpr std::chrono::milliseconds BusyWait{1000};
    // How long it sleeps, without the database lock, before it tries again.
    static constexpr std::chrono::milliseconds BusyRetry{10};

private:
    DatabaseRows Run(const std::string& sql, const std::vector<SqlValue>& values, const std::string& failurePrefix);
    // Whether a busy statement may be tried again after a sleep without the lock.
    bool MayWaitForBusyFile();
    void SleepWithoutTheLock();

    std::unique_lock<DatabaseMutex> m_lock;
    sqlite3* m_db = nullptr;
    PreparedStatements m_statements;
    // Set by the first wait: the end of this connection's waiting.
    std::optional<std::chrono::steady_clock::time_point> m_giveUpWaitingAt;
};

} // namespace zelmora
