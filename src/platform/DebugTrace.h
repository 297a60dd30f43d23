#pragma once

#include <functional>
#include <string>

namespace zelmora {

// The debugger-output channel: one text per call, to standard error unless a
// test (or the console) installs a sink of its own.
using DebugOutputSink = std::function<void(const std::string&)>;

void WriteDebugOutput(const std::string& text);
// Installs a sink; an empty function restores standard error. Returns the previous sink.
DebugOutputSink SetDebugOutputSink(DebugOutputSink sink);

} // namespace zelmora
