/*
 * The error reporter is a Reporter with channel word "Error" and event type Error. Both entry
 * points format the line with FunctionLineText and pass it to WriteLine. They differ only in the
 * entry-point name WriteLine uses in its own failure traces.
 */
#include "runtime/ReportErrorThread.h"

#include "runtime/TextHelpers.h"

namespace zelmora {

ReportErrorThread::ReportErrorThread(WallClock clock)
    : Reporter({"ReportErrorThread", "Error", EventLogType::Error}, std::move(clock))
{
}

void ReportErrorThread::ReportErrorThreadSafe(const std::string& time, const std::string& function, int line,
                                              const std::string& message)
{
    WriteLine("ReportErrorThreadSafe", FunctionLineText(time, function, line, message));
}

void ReportErrorThread::ReportErrorNonThreadSafe(const std::string& time, const std::string& function, int line,
                                                 const std::string& message)
{
    WriteLine("ReportErrorNonThreadSafe", FunctionLineText(time, function, line, message));
}

} // namespace zelmora
