/*
 * Builds a KeyedTimer that counts seconds, scans every IntervalMs (250 ms), writes no thread id,
 * and names a report line only for execution.
 */
#include "runtime/BillingTimer.h"

namespace zelmora {
namespace {

constexpr KeyedTimerRules kBillingTimerRules{
    .className = "BillingTimer",
    .countsSeconds = true,
    .emptyKeyAlwaysNew = false,
    .writesThreadId = false,
    .executeReportLine = BillingTimer::ExecuteReportLine,
    .addTimerReportLine = 0,
    .delTimerReportLine = 0,
};

} // namespace

BillingTimer::BillingTimer(ZoneTimeData& zoneTime, ReportErrorThread* errorReporter, TOnTimeEvent onTime)
    : KeyedTimer(kBillingTimerRules, IntervalMs, zoneTime, errorReporter, std::move(onTime))
{
}

} // namespace zelmora
