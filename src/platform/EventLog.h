#pragma once

#include <functional>
#include <string>

namespace zelmora {

// The system event log: syslog under the program's name "Zelmora". Each entry
// carries a type and a numeric category; syslog has no category field, so the
// default sink writes it as a "[category] " prefix.
enum class EventLogType { Error, Warning, Information };

// Returns false when the entry could not be written. Called on the writing
// thread with no lock of the event log held, by several threads at once: a
// sink must be thread-safe and must not block the engine thread that writes.
// It may itself write to the event log or the debugger output.
using EventLogSink = std::function<bool(EventLogType type, int category, const std::string& text)>;

bool WriteEventLog(EventLogType type, int category, const std::string& text);
// Installs a sink (tests capture entries this way); an empty function
// restores syslog. Returns the previous sink once no call of it is running
// any more. Never call it from inside a sink.
EventLogSink SetEventLogSink(EventLogSink sink);

// The default sink's work, with syslog(3) as `write` outside tests: the entry
// goes as the argument of a "%s" format, never as the format itself.
using SyslogFunction = void (*)(int priority, const char* format, ...);
bool WriteSyslogEntry(EventLogType type, int category, const std::string& text, SyslogFunction write);

} // namespace zelmora
