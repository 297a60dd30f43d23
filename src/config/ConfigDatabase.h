#pragma once

#include "config/DatabaseConnection.h"
#include "config/DatabaseMutex.h"
#include "config/KeptDatabaseConnection.h"
#include "config/LogRowWriter.h"

#include <string>
#include <vector>

namespace zelmora {

// The configuration database "Config.a" and the lock around every access to
// it (the console's m_dbLock). Every access opens the file, runs and closes
// it under the lock (while it waits for a lock that another program holds on
// the file, it lets the lock go: DatabaseConnection); a routine that needs
// several statements in one go keeps one connection from Open() for as long
// as it needs. The registrar and the
// schedule poller, whose load needs it, share one connection that stays open
// (GetKeptConnection).
class ConfigDatabase {
public:
    explicit ConfigDatabase(std::string filePath);
    ConfigDatabase(const ConfigDatabase&) = delete;
    ConfigDatabase& operator=(const ConfigDatabase&) = delete;

    const std::string& FilePath() const { return m_filePath; }
    // Re-entrant: a thread that holds it may take it again.
    DatabaseMutex& DatabaseLock() { return m_dbLock; }

    // Throws DatabaseError("Cannot open file error: ...").
    DatabaseConnection Open();

    // One open-run-close each; they throw DatabaseError as DatabaseConnection does.
    DatabaseRows Query(const std::string& sql, const std::vector<SqlValue>& values = {});
    // Returns the number of rows changed, so that a caller can report "no row updated" as a failure.
    int Execute(const std::string& sql, const std::vector<SqlValue>& values = {});

    // Copies the whole database into a new file at `destinationPath` through
    // SQLite's backup interface, under the database lock: the copy is one
    // consistent state even with a WAL file beside the source. The copy is
    // written beside the destination first and renamed over it once
    // complete, so a failure leaves any earlier file there untouched. The
    // copy is readable by its owner only. While other connections commit,
    // the copy is tried again for about a second.
    // Throws DatabaseError.
    void BackupTo(const std::string& destinationPath);

    // The connection kept open, with its prepared statements; it takes the
    // same lock for every call.
    KeptDatabaseConnection& GetKeptConnection() { return m_keptConnection; }

    // The log rows the program writes on its own, kept while another program holds the file.
    LogRowWriter& LogRows() { return m_logRows; }

private:
    const std::string m_filePath;
    DatabaseMutex m_dbLock;
    KeptDatabaseConnection m_keptConnection{m_filePath, m_dbLock};
    // Last: its thread writes through the members above until it is stopped.
    LogRowWriter m_logRows{*this};
};

} // namespace zelmora
