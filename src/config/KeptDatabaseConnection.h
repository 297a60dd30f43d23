#pragma once

#include "config/DatabaseMutex.h"
#include "config/DatabaseRow.h"
#include "config/PreparedStatements.h"
#include "config/SqlValue.h"

#include <sys/types.h>

#include <mutex>
#include <string>
#include <vector>

struct sqlite3;

namespace zelmora {

// A connection to the configuration database that stays open, for the users
// whose load needs it: the registrar reads an account and writes a contact
// row for every registration, the schedule poller reads every schedule table
// five times a second, and opening the file and preparing the statements
// costs far more than running them. Each SQL text is prepared once
// and kept.
//
// The first use opens the file and puts it in WAL journal mode (at a later
// call when another program's lock is in the way) with
// synchronous=NORMAL: a commit is then an append to the "-wal" file with no
// sync on the way, and it survives the program being killed at any moment
// (only a power cut can lose the last commits). The mode is stored in the
// file, so every other connection uses the log as well. Each statement reads
// what other connections have committed before it starts.
//
// Every call holds the database lock that all accesses take, so one thread
// at a time uses the connection. A statement that meets a lock another
// program holds on the file fails at once with "database is locked"
// (DatabaseError::IsBusy): the callers hold the database lock around their
// calls, and a wait here would hold up every other thread's access; they
// try again later themselves. When the file has been replaced since it was
// opened (an imported configuration), the next call opens the new file. A
// failed open leaves the connection closed; the next call tries again.
class KeptDatabaseConnection {
public:
    KeptDatabaseConnection(std::string filePath, DatabaseMutex& databaseLock);
    ~KeptDatabaseConnection();
    KeptDatabaseConnection(const KeptDatabaseConnection&) = delete;
    KeptDatabaseConnection& operator=(const KeptDatabaseConnection&) = delete;

    // Opens the file unless the connection is open on it already. Throws
    // DatabaseError("Cannot open file error: ...").
    void Open();
    // As DatabaseConnection's: one statement, each '?' takes the next value.
    // They open the file first when needed. Throw DatabaseError("get data
    // error: ...") or ("write data error: ..."), or the open error.
    DatabaseRows Query(const std::string& sql, const std::vector<SqlValue>& values = {});
    void Execute(const std::string& sql, const std::vector<SqlValue>& values = {});
    // Closes the file; the next call opens it again.
    void Close();

private:
    // Call with the lock held.
    void OpenLocked();
    void CloseLocked();
    void SwitchToLogLocked();
    DatabaseRows Run(const std::string& sql, const std::vector<SqlValue>& values, const std::string& failurePrefix);

    const std::string m_filePath;
    DatabaseMutex& m_lock;
    sqlite3* m_db = nullptr;
    ino_t m_openedFile = 0; // the inode opened, to notice a replaced file
    bool m_switchToLogPending = false; // another program's lock put off the switch to the log
    PreparedStatements m_statements;
};

} // namespace zelmora
