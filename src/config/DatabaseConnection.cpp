#include "config/DatabaseConnection.h"

#include "config/DatabaseError.h"
#include "config/SqlStatement.h"

#include <sqlite3.h>

namespace zelmora {

DatabaseConnection::DatabaseConnection(const std::string& filePath, std::recursive_mutex& databaseLock)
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
    sqlite3_close(m_db);
}

DatabaseRows DatabaseConnection::Query(const std::string& sql, const std::vector<SqlValue>& values)
{
    return Run(sql, values, "get data error: ");
}

void DatabaseConnection::Execute(const std::string& sql, const std::vector<SqlValue>& values)
{
    Run(sql, values, "write data error: ");
}

DatabaseRows DatabaseConnection::Run(const std::string& sql, const std::vector<SqlValue>& values,
                                     const std::string& failurePrefix)
{
    return SqlStatement(m_db, sql, failurePrefix).Run(values, failurePrefix);
}

} // namespace zelmora
