#pragma once

#include <string>

namespace zelmora {

// A received SIP text as the logs may hold it. The keys that an INFO request
// carries (the voice menu's password among them) are masked as the event log
// masks them: in the body of an application/dtmf-relay INFO the value of its
// Signal line, and the whole body of an application/dtmf one, have every
// character but '#' and blanks turned into '*'. Everything else, line ends
// and the length included, stays as received; any other text comes back
// unchanged.
std::string MaskInfoKeyPresses(const std::string& text);

} // namespace zelmora
