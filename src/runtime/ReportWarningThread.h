#pragma once

#include "runtime/ReportWarningInfo.h"
#include "runtime/Reporter.h"

namespace zelmora {

// The warning reporter. Safe to call from any thread; never throws.
class ReportWarningThread final : public Reporter {
public:
    explicit ReportWarningThread(WallClock clock = std::chrono::system_clock::now);

    // Settings, owned by the caller; every channel stays silent while none are set.
    void SetInfo(ReportWarningInfo* info) { SetInfoRecord(info); }

    // "<time> fn:<function> LN:<line> <message>". `function` names the
    // reporting method as Class::Method; `line` is its source line.
    void ReportWarningThreadSafe(const std::string& time, const std::string& function, int line,
                                 const std::string& message);
};

} // namespace zelmora
