#pragma once

#include <string>

namespace zelmora {

// The folder that holds the program's files ("Config.a", "history.ini",
// "Logs/", "temp/"), ending in '/': $ZELMORA_HOME when set, otherwise the
// folder of the running executable.
std::string GetProgramFolder();

} // namespace zelmora
