/*
 * Looks a statement up by its exact SQL text and prepares a new one only on a miss, so each text
 * is prepared once.
 */
#include "config/PreparedStatements.h"

namespace zelmora {

SqlStatement& PreparedStatements::Get(sqlite3* database, const std::string& sql, const std::string& failurePrefix)
{
    const auto found = m_statements.find(sql);
    if (found != m_statements.end())
        return *found->second;
    auto statement = std::make_unique<SqlStatement>(database, sql, failurePrefix);
    return *m_statements.emplace(sql, std::move(statement)).first->second;
}

} // namespace zelmora
