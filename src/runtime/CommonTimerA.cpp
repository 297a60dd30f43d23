/*
 * Builds a KeyedTimer that counts no seconds, writes the thread id, and reports execution, adds
 * and deletes at CommonTimerA's own lines, with the interval left to the caller.
 */
#include "runtime/CommonTimerA.h"

namespace zelmora {
namespace {

constexpr KeyedTimerRules kCommonTimerARules{
    .className = "CommonTimerA",
    .countsSeconds = false,
    .emptyKeyAlwaysNew = false,
    .writesThreadId = true,
    .executeReportLine = CommonTimerA::ExecuteReportLine,
    .addTimerReportLine = CommonTimerA::AddTimerReportLine,
    .delTimerReportLine = CommonTimerA::DelTimerReportLine,
};

} // namespace

// intervalMs passes to KeyedTimer unchanged; every instance shares the one constant rules object.
CommonTimerA::CommonTimerA(int intervalMs, ZoneTimeData& zoneTime, ReportErrorThread* errorReporter,
                           TOnTimeEvent onTime)
    : KeyedTimer(kCommonTimerARules, intervalMs, zoneTime, errorReporter, std::move(onTime))
{
}

} // namespace zelmora
