/*
 * Sends each event-log entry to the sink held in a SinkSlot, or to syslog when none is installed.
 * WriteEventLog reads the slot on every call, and SetEventLogSink swaps it. The syslog path opens
 * the log once per process and maps the entry's type to a priority.
 */
#include "platform/EventLog.h"

#include "platform/SinkSlot.h"

#include <mutex>

#include <syslog.h>

namespace zelmora {
namespace {

SinkSlot<EventLogSink> g_eventLogSink;

// Information, and any other value, falls through to LOG_INFO.
int SyslogPriority(EventLogType type)
{
    switch (type) {
    case EventLogType::Error:
        return LOG_ERR;
    case EventLogType::Warning:
        return LOG_WARNING;
    case EventLogType::Information:
        break;
    }
    return LOG_INFO;
}

} // namespace

bool WriteSyslogEntry(EventLogType type, int category, const std::string& text, SyslogFunction write)
{
    static std::once_flag opened;
    std::call_once(opened, [] { openlog("Zelmora", LOG_PID, LOG_USER); });
    // Example: category 7 with the text "lost" gives the entry "[7] lost".
    const std::string entry = "[" + std::to_string(category) + "] " + text;
    // The text is data (it may hold a whole SIP datagram), never a format.
    write(SyslogPriority(type), "%s", entry.c_str());
    return true;
}

bool WriteEventLog(EventLogType type, int category, const std::string& text)
{
    if (const auto sink = g_eventLogSink.Current())
        return (*sink)(type, category, text);
    return WriteSyslogEntry(type, category, text, &syslog);
}

EventLogSink SetEventLogSink(EventLogSink sink)
{
    return g_eventLogSink.Replace(std::move(sink));
}

} // namespace zelmora
