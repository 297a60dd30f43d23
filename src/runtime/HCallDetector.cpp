/*
 * A LoopThread that calls OnDetect once every period and sends any exception from a pass to the
 * error reporter under "HCallDetector::Execute".
 */
#include "runtime/HCallDetector.h"

#include "platform/DateTimeText.h"

namespace zelmora {

HCallDetector::HCallDetector(std::function<void()> onDetect, ReportErrorThread* errorReporter, int periodMs)
    : LoopThread(periodMs), OnDetect(std::move(onDetect)), ErrorReporter(errorReporter)
{
}

HCallDetector::~HCallDetector()
{
    // Stopped in the derived destructor, because by the time LoopThread's destructor runs,
    // OnDetect and ErrorReporter have already been destroyed.
    Stop();
}

void HCallDetector::RunPass()
{
    if (OnDetect)
        OnDetect();
}

void HCallDetector::OnPassException(const std::exception& error)
{
    if (ErrorReporter != nullptr)
        ErrorReporter->ReportErrorThreadSafe(ReportTimeText(), "HCallDetector::Execute", ExecuteReportLine,
                                             error.what());
}

} // namespace zelmora
