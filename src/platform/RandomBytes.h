#pragma once

#include <string>

namespace zelmora {

// `count` bytes from the kernel's random source.
std::string RandomBytes(size_t count);

// A GUID-shaped text of 16 random bytes: "{XXXXXXXX-XXXX-XXXX-XXXX-XXXXXXXXXXXX}".
std::string RandomGuidText();

} // namespace zelmora
