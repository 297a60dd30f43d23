#pragma once

#include "config/DatabaseConnection.h"

namespace zelmora {

// How many rows the last write on this connection changed, so that a write
// that matched nothing is reported as a failure and not as stored.
inline int ChangedRows(DatabaseConnection& connection)
{
    return connection.Query("SELECT changes()").front().Integer(0);
}

} // namespace zelmora
