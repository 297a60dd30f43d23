#pragma once

#include "platform/LoopThread.h"
#include "runtime/ReportErrorThread.h"

#include <functional>

namespace zelmora {

// Calls OnDetect once a period (every second in the program) on its own
// thread; the console checks the callers' RTP loss with it.
class HCallDetector final : public LoopThread {
public:
    static constexpr int PeriodMs = 1000;
    static constexpr int ExecuteReportLine = 49;

    // `errorReporter` may be null; `onDetect` may be empty. An exception from
    // `onDetect` is reported and the next period calls it again.
    HCallDetector(std::function<void()> onDetect, ReportErrorThread* errorReporter, int periodMs = PeriodMs);
    ~HCallDetector() override;

protected:
    void RunPass() override;
    void OnPassException(const std::exception& error) override;

private:
    const std::function<void()> OnDetect;
    ReportErrorThread* const ErrorReporter;
};

} // namespace zelmora
