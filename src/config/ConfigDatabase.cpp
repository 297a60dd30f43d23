#include "config/ConfigDatabase.h"

namespace zelmora {

ConfigDatabase::ConfigDatabase(std::string filePath) : m_filePath(std::move(filePath)) {}

DatabaseConnection ConfigDatabase::Open()
{
    return DatabaseConnection(m_filePath, m_dbLock);
}

DatabaseRows ConfigDatabase::Query(const std::string& sql, const std::vector<SqlValue>& values)
{
    return Open().Query(sql, values);
}

void ConfigDatabase::BackupTo(const std::string& destinationPath)
{
    Open().BackupTo(destinationPath);
}

int ConfigDatabase::Execute(const std::string& sql, const std::vector<SqlValue>& values)
{
    return Open().Execute(sql, values);
}

} // namespace zelmora
