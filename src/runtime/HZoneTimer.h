#pragma once

#include "platform/LoopThread.h"
#include "runtime/ReportErrorThread.h"
#include "runtime/ZoneTimeData.h"

namespace zelmora {

// The clock thread: refreshes the shared ZoneTimeData every 10 ms.
class HZoneTimer final : public LoopThread {
public:
    static constexpr int TickMs = 10;
    static constexpr int ExecuteReportLine = 51;

    // `errorReporter` may be null.
    HZoneTimer(ZoneTimeData& zoneTime, ReportErrorThread* errorReporter);
    ~HZoneTimer() override;

protected:
    void RunPass() override;
    void OnThreadStart() override;
    void OnPassException(const std::exception& error) override;

private:
    ZoneTimeData& ZoneTime;
    ReportErrorThread* const ErrorReporter;
};

} // namespace zelmora
