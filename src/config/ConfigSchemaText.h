#pragma once

namespace zelmora {

// The SQL that makes the tables a new configuration database must bring
// (data/schema.sql, built into the program).
extern const char* const kConfigSchemaSql;

} // namespace zelmora
