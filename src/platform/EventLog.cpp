#include "platform/EventLog.h"

#include <mutex>

#include <syslog.h>

namespace zelmora {
namespace {

std::mutex g_sinkLock;
EventLogSink g_sink;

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

bool WriteToSyslog(EventLogType type, int category, const std::string& text)
{
    static std::once_flag opened;
    std::call_once(opened, [] { openlog("Zelmora", LOG_PID, LOG_USER); });
    const std::string entry = "[" + std::to_string(category) + "] " + text;
    // The text is data (it may hold a whole SIP datagram), never a format.
    syslog(SyslogPriority(type), "%s", entry.c_str());
    return true;
}

} // namespace

bool WriteEventLog(EventLogType type, int category, const std::string& text)
{
    std::lock_guard guard(g_sinkLock);
    if (g_sink)
        return g_sink(type, category, text);
    return WriteToSyslog(type, category, text);
}

EventLogSink SetEventLogSink(EventLogSink sink)
{
    std::lock_guard guard(g_sinkLock);
    EventLogSink previous = std::move(g_sink);
    g_sink = std::move(sink);
    return previous;
}

} // namespace zelmora
