#pragma once

#include "config/SqlStatement.h"

#include <map>
#include <memory>
#include <string>

struct sqlite3;

namespace zelmora {

// The statements a connection has prepared, one per SQL text, kept for its
// next runs: a text run many times (a batch of log rows) is prepared once.
// Clear() must come before the connection is closed, since SQLite does not
// close a connection that still has statements.
class PreparedStatements {
public:
    // The statement of the text, prepared now when it is new. Throws
    // DatabaseError when it cannot be prepared; nothing is kept then.
    SqlStatement& Get(sqlite3* database, const std::string& sql, const std::string& failurePrefix);
    void Clear() { m_statements.clear(); }

private:
    std::map<std::string, std::unique_ptr<SqlStatement>> m_statements;
};

} // namespace zelmora
