#pragma once

#include <cstdint>

namespace zelmora {

// Raises the process's soft limit of open files to its hard limit (every
// leg of every session keeps an RTP socket open) and returns the soft limit
// then in force; UINT64_MAX when there is none.
uint64_t RaiseOpenFileLimit();

} // namespace zelmora
