#include "runtime/CommonTimerA.h"

namespace zelmora {
namespace {

constexpr KeyedTimerRules Rules{
    .className = "CommonTimerA",
    .countsSeconds = false,
    .emptyKeyAlwaysNew = false,
    .writesThreadId = true,
    .executeReportLine = CommonTimerA::ExecuteReportLine,
    .addTimerReportLine = CommonTimerA::AddTimerReportLine,
    .delTimerReportLine = CommonTimerA::DelTimerReportLine,
};

} // namespace

CommonTimerA::CommonTimerA(int intervalMs, ZoneTimeData& zoneTime, ReportErrorThread* errorReporter,
                           TOnTimeEvent onTime)
    : KeyedTimer(Rules, intervalMs, zoneTime, errorReporter, std::move(onTime))
{
}

} // namespace zelmora
