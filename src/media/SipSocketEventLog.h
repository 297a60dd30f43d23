#pragma once

#include "platform/EventLog.h"

#include <string>

namespace zelmora {

// The SIP socket's own event-log writer: it reports its failures there
// directly, not through the reporters. The entry reads
// "<time> fn:<method> LN:<line> <message>". When the event log refuses the
// entry, or anything inside throws, one line goes to the debugger output
// under `writerName` instead; nothing reaches the caller.
void WriteSipSocketEventLog(EventLogType type, const char* writerName, const std::string& time,
                            const std::string& method, int line, const std::string& message, int category) noexcept;

} // namespace zelmora
