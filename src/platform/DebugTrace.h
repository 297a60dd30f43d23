#pragma once

#include <functional>
#include <string>

namespace zelmora {

// The debugger-output channel: one text per call. It is silent unless
// ZELMORA_DEBUG_TRACE=1 was set when the program started (then it writes to
// standard error) or a sink is installed (tests, the console).
//
// A sink is called on the writing thread, with no lock of this channel held,
// and by several threads at once: it must be thread-safe and must not block,
// since engine threads (the RTP and timer threads among them) write here. The
// console's sink queues the text to the window thread. A sink may itself
// write to this channel or to the event log.
using DebugOutputSink = std::function<void(const std::string&)>;

void WriteDebugOutput(const std::string& text);
// True when a text written now goes somewhere; callers that build costly
// texts (a whole SIP datagram) ask first.
bool IsDebugOutputEnabled();
// Whether ZELMORA_DEBUG_TRACE=1 was set when the program started (read once);
// the window then also shows its debugging page.
bool IsDebugTraceRequested();
// Installs a sink; an empty function restores the default channel. Returns the
// previous sink once no call of it is running any more, so that the caller may
// free what it used. Never call it from inside a sink.
DebugOutputSink SetDebugOutputSink(DebugOutputSink sink);

} // namespace zelmora
