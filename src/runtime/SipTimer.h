#pragma once

#include "runtime/KeyedTimer.h"

namespace zelmora {

// Keyed millisecond timer of the SIP retransmissions, answer time-outs and
// session timers. An empty key always adds a new entry and deletes nothing.
class SipTimer final : public KeyedTimer {
public:
    static constexpr int ExecuteReportLine = 72;
    static constexpr int AddTimerReportLine = 125;
    static constexpr int DelTimerReportLine = 152;

    // `errorReporter` may be null; `onTime` may be empty (due entries are then dropped).
    SipTimer(int intervalMs, ZoneTimeData& zoneTime, ReportErrorThread* errorReporter, TOnTimeEvent onTime);

    // `delay` in milliseconds.
    using KeyedTimer::AddTimer;
    using KeyedTimer::DelTimer;
};

} // namespace zelmora
