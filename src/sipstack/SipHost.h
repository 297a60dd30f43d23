#pragma once

#include <string>

namespace zelmora {

// Whether a URI's host can be used as one (RFC 3261 25.1): an IPv4 address in
// dotted decimal, an IPv6 address in brackets ("[2001:db8::1]"), or a host
// name of at most 253 characters made of labels of letters, digits and inner
// hyphens, up to 63 characters each, the last one beginning with a letter
// ("desk7.example.com", "localhost"); a final dot may follow the name. The
// addresses must be ones the network can reach, so "999.1.1.1" and
// "[::1" are refused along with "bad_host", "a..b" and "".
bool IsSipHost(const std::string& host);

} // namespace zelmora
