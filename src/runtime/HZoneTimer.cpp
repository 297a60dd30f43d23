/*
 * A LoopThread that calls ZoneTime.Refresh every TickMs milliseconds. When the thread starts it
 * writes its thread id to the debug output, and it reports exceptions from a pass as
 * "HZoneTimer::Execute".
 */
#include "runtime/HZoneTimer.h"

#include "platform/DateTimeText.h"
#include "platform/DebugTrace.h"
#include "platform/ThreadIdText.h"

namespace zelmora {

HZoneTimer::HZoneTimer(ZoneTimeData& zoneTime, ReportErrorThread* errorReporter)
    : LoopThread(TickMs), ZoneTime(zoneTime), ErrorReporter(errorReporter)
{
}

HZoneTimer::~HZoneTimer()
{
    // Stopped here, before ZoneTime and ErrorReporter stop being usable, since the base-class
    // destructor runs only after this class's members are gone.
    Stop();
}

void HZoneTimer::RunPass()
{
    ZoneTime.Refresh();
}

void HZoneTimer::OnThreadStart()
{
    WriteDebugOutput("HZoneTimer Thread ID:" + CurrentThreadIdText());
}

void HZoneTimer::OnPassException(const std::exception& error)
{
    if (ErrorReporter != nullptr)
        ErrorReporter->ReportErrorThreadSafe(ReportTimeText(), "HZoneTimer::Execute", ExecuteReportLine, error.what());
}

} // namespace zelmora
