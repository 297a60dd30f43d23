#pragma once

#include <string>
#include <vector>

namespace zelmora {

// The host's own IPv4 addresses in dotted form, in interface order, the
// loopback addresses (127.x) after all others: they are the host's too (a
// system used only on this machine stores 127.0.0.1), but never the first
// choice while another interface exists.
std::vector<std::string> GetHostIPv4Addresses();

} // namespace zelmora
