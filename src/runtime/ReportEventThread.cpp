/*
 * The event reporter is a Reporter with channel word "Event" and event type Information. It joins
 * the time and the text with one space.
 */
#include "runtime/ReportEventThread.h"

namespace zelmora {

ReportEventThread::ReportEventThread(WallClock clock)
    : Reporter({"ReportEventThread", "Event", EventLogType::Information}, std::move(clock))
{
}

void ReportEventThread::ReportEventThreadSafe(const std::string& time, const std::string& text)
{
    WriteLine("ReportEventThreadSafe", time + " " + text);
}

} // namespace zelmora
