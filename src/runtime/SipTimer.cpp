/*
 * Builds SipTimer as a KeyedTimer set up by one constant rule set: millisecond counting, a new
 * entry for every empty key, no thread id written, and the report line numbers SipTimer declares.
 */
#include "runtime/SipTimer.h"

namespace zelmora {
namespace {

constexpr KeyedTimerRules kSipTimerRules{
    .className = "SipTimer",
    .countsSeconds = false,
    .emptyKeyAlwaysNew = true,
    .writesThreadId = false,
    .executeReportLine = SipTimer::ExecuteReportLine,
    .addTimerReportLine = SipTimer::AddTimerReportLine,
    .delTimerReportLine = SipTimer::DelTimerReportLine,
};

} // namespace

SipTimer::SipTimer(int intervalMs, ZoneTimeData& zoneTime, ReportErrorThread* errorReporter, TOnTimeEvent onTime)
    : KeyedTimer(kSipTimerRules, intervalMs, zoneTime, errorReporter, std::move(onTime))
{
}

} // namespace zelmora
