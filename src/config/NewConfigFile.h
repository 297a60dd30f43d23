#pragma once

#include <string>

namespace zelmora {

// The login name of the administrator account of a new configuration database.
inline constexpr const char* kAdministratorUserID = "admin";

// Makes a new configuration database at `filePath` from the built-in schema,
// with one enabled administrator account whose password is `adminPassword`.
// The file appears complete or not at all, readable by its owner only; an
// existing file is never touched. Throws std::runtime_error with the reason.
void MakeNewConfigFile(const std::string& filePath, const std::string& adminPassword);

} // namespace zelmora
