#pragma once

#include <functional>
#include <string>

namespace zelmora {

// The debugger-output channel: one text per call. It is silent unless
// ZELMORA_DEBUG_TRACE=1 was set when the program started (then it writes to
// standard error) or a sink is installed (tests, the console).
using DebugOutputSink = std::function<void(const std::string&)>;

void WriteDebugOutput(const std::string& text);
// True when a text written now goes somewhere; callers that build costly
// texts (a whole SIP datagram) ask first.
bool IsDebugOutputEnabled();
// Installs a sink; an empty function restores the default channel. Returns the previous sink.
DebugOutputSink SetDebugOutputSink(DebugOutputSink sink);

} // namespace zelmora
