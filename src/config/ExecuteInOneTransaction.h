#pragma once

#include "config/DatabaseError.h"

namespace zelmora {

// Runs the statements (each with its `sql` and `values`) on the connection as
// one transaction: all of them take effect, or none. False when the
// transaction cannot begin or any statement or the commit fails; nothing is
// changed then.
template <typename Connection, typename Statements>
bool ExecuteInOneTransaction(Connection& connection, const Statements& statements)
{
    try {
        connection.Execute("BEGIN IMMEDIATE");
    } catch (const DatabaseError&) {
        return false;
    }
    try {
        for (const auto& statement : statements)
            connection.Execute(statement.sql, statement.values);
        connection.Execute("COMMIT");
        return true;
    } catch (const DatabaseError&) {
        try {
            connection.Execute("ROLLBACK");
        } catch (const DatabaseError&) {
            // A failed statement may have ended the transaction already.
        }
        return false;
    }
}

} // namespace zelmora
