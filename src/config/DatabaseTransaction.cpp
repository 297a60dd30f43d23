#include "config/DatabaseTransaction.h"

#include "config/DatabaseConnection.h"
#include "config/DatabaseError.h"

namespace zelmora {

DatabaseTransaction::DatabaseTransaction(DatabaseConnection& connection) : m_connection(connection)
{
    // IMMEDIATE takes the write lock at once, so a busy file fails here and
    // not halfway through the statements.
    m_connection.Execute("BEGIN IMMEDIATE");
}

DatabaseTransaction::~DatabaseTransaction()
{
    if (!m_open)
        return;
    try {
        m_connection.Execute("ROLLBACK");
    } catch (const DatabaseError&) {
        // A failed statement may have ended the transaction already.
    }
}

void DatabaseTransaction::Commit()
{
    m_connection.Execute("COMMIT");
    m_open = false;
}

} // namespace zelmora
