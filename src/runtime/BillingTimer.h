#pragma once

#include "runtime/KeyedTimer.h"

namespace zelmora {

// Keyed seconds timer. Nothing adds entries to it, so its list stays empty;
// it scans every 250 ms all the same.
class BillingTimer final : public KeyedTimer {
public:
    static constexpr int IntervalMs = 250;
    static constexpr int ExecuteReportLine = 70;

    // `errorReporter` may be null; `onTime` may be empty.
    BillingTimer(ZoneTimeData& zoneTime, ReportErrorThread* errorReporter, TOnTimeEvent onTime);
};

} // namespace zelmora
