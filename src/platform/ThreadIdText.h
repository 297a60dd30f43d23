#pragma once

#include <string>

namespace zelmora {

// The calling thread's kernel id in upper-case hexadecimal ("%X"), as the
// engine threads write it to the debugger output when they start.
std::string CurrentThreadIdText();

} // namespace zelmora
