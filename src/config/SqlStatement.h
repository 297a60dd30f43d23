#pragma once

#include "config/DatabaseRow.h"
#include "config/SqlValue.h"

#include <string>
#include <vector>

struct sqlite3;
struct sqlite3_stmt;

namespace zelmora {

// One prepared SQL statement of an open database, run any number of times
// with fresh values. Exactly one statement per text: nothing can ride along
// behind it. Failures throw DatabaseError with the prefix the caller names
// ("get data error: ", "write data error: ") and SQLite's own text.
class SqlStatement {
public:
    SqlStatement(sqlite3* database, const std::string& sql, const std::string& failurePrefix);
    ~SqlStatement();
    SqlStatement(const SqlStatement&) = delete;
    SqlStatement& operator=(const SqlStatement&) = delete;

    // Binds each value to the next '?', runs the statement to its end and
    // returns its rows. The statement is reset afterwards on every path, so a
    // failed run leaves no transaction or lock behind.
    DatabaseRows Run(const std::vector<SqlValue>& values, const std::string& failurePrefix);

private:
    sqlite3* const m_database;
    sqlite3_stmt* m_statement = nullptr;
};

} // namespace zelmora
