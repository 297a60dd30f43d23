#pragma once

#include "runtime/ReportEventInfo.h"
#include "runtime/Reporter.h"

namespace zelmora {

// The event reporter. Safe to call from any thread; never throws.
class ReportEventThread final : public Reporter {
public:
    explicit ReportEventThread(WallClock clock = std::chrono::system_clock::now);

    // Settings, owned by the caller; every channel stays silent while none are set.
    void SetInfo(ReportEventInfo* info) { SetInfoRecord(info); }

    // "<time> <text>".
    void ReportEventThreadSafe(const std::string& time, const std::string& text);
};

} // namespace zelmora
