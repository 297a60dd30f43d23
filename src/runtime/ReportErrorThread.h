#pragma once

#include "runtime/ReportErrorInfo.h"
#include "runtime/Reporter.h"

namespace zelmora {

// The error reporter. Safe to call from any thread; never throws.
class ReportErrorThread final : public Reporter {
public:
    explicit ReportErrorThread(WallClock clock = std::chrono::system_clock::now);

    // Settings, owned by the caller; every channel stays silent while none are set.
    void SetInfo(ReportErrorInfo* info) { SetInfoRecord(info); }

    // "<time> fn:<function> LN:<line> <message>". `function` names the
    // reporting method as Class::Method; `line` is its source line.
    void ReportErrorThreadSafe(const std::string& time, const std::string& function, int line,
                               const std::string& message);
    // Kept for the window thread's timers; it takes the lock as well, so its
    // lines stay whole beside those of other threads.
    void ReportErrorNonThreadSafe(const std::string& time, const std::string& function, int line,
                                  const std::string& message);
};

} // namespace zelmora
