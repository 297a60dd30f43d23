#pragma once

#include <functional>
#include <string>

namespace zelmora {

// The system event log: syslog under the program's name "Zelmora". Each entry
// carries a type and a numeric category; syslog has no category field, so the
// default sink writes it as a "[category] " prefix.
enum class EventLogType { Error, Warning, Information };

// Returns false when the entry could not be written.
using EventLogSink = std::function<bool(EventLogType type, int category, const std::string& text)>;

bool WriteEventLog(EventLogType type, int category, const std::string& text);
// Installs a sink (tests capture entries this way); an empty function
// restores syslog. Returns the previous sink.
EventLogSink SetEventLogSink(EventLogSink sink);

} // namespace zelmora
