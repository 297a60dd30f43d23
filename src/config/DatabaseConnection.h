#pragma once

#include "config/DatabaseRow.h"
#include "config/SqlValue.h"

#include <mutex>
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
class DatabaseConnection {
public:
    // Throws DatabaseError("Cannot open file error: ...") when the file cannot be opened.
    DatabaseConnection(const std::string& filePath, std::recursive_mutex& databaseLock);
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

    // Opens the file for reading and writing, never creating it; a lock that
    // another process holds is waited for up to a second. Throws
    // DatabaseError("Cannot open file error: ...").
    static sqlite3* OpenFile(const std::string& filePath);

private:
    DatabaseRows Run(const std::string& sql, const std::vector<SqlValue>& values, const std::string& failurePrefix);

    std::unique_lock<std::recursive_mutex> m_lock;
    sqlite3* m_db = nullptr;
};

} // namespace zelmora
