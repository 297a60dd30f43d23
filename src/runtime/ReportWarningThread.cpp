/*
 * The warning reporter is a Reporter with channel word "Warning" and event type Warning. It
 * formats "<time> fn:<function> LN:<line> <message>" and hands the line to WriteLine.
 */
#include "runtime/ReportWarningThread.h"

#include "runtime/TextHelpers.h"

namespace zelmora {

ReportWarningThread::ReportWarningThread(WallClock clock)
    : Reporter({"ReportWarningThread", "Warning", EventLogType::Warning}, std::move(clock))
{
}

void ReportWarningThread::ReportWarningThreadSafe(const std::string& time, const std::string& function, int line,
                                                  const std::string& message)
{
    WriteLine("ReportWarningThreadSafe", FunctionLineText(time, function, line, message));
}

} // namespace zelmora
