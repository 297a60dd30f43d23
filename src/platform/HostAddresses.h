#pragma once

#include <string>
#include <vector>

namespace zelmora {

// The host's own IPv4 addresses in dotted form, in interface order. Loopback
// addresses are left out unless the host has no other address.
std::vector<std::string> GetHostIPv4Addresses();

} // namespace zelmora
