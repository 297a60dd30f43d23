#pragma once

#include "config/DatabaseError.h"

namespace zelmora {

// A write that found its row removed by another writer: the page reloads, so
// that the grid no longer shows the row, where after any other failed write
// it keeps what the operator typed.
class RowGoneError : public DatabaseError {
public:
    using DatabaseError::DatabaseError;
};

} // namespace zelmora
