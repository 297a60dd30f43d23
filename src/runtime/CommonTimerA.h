#pragma once

#include "runtime/KeyedTimer.h"

namespace zelmora {

// Keyed millisecond timer of the general timers (voice-menu digits). An
// empty key is matched like any other key.
class CommonTimerA final : public KeyedTimer {
public:
    static constexpr int ExecuteReportLine = 72;
    static constexpr int AddTimerReportLine = 115;
    static constexpr int DelTimerReportLine = 142;

    // `errorReporter` may be null; `onTime` may be empty (due entries are then dropped).
    CommonTimerA(int intervalMs, ZoneTimeData& zoneTime, ReportErrorThread* errorReporter, TOnTimeEvent onTime);

    // `delay` in milliseconds.
    using KeyedTimer::AddTimer;
    using KeyedTimer::DelTimer;
};

} // namespace zelmora
