#pragma once

#include "runtime/ReportIpMsgInfo.h"
#include "runtime/Reporter.h"

namespace zelmora {

// The IP-message reporter. Safe to call from any thread; never throws.
class ReportIpMsgThread final : public Reporter {
public:
    explicit ReportIpMsgThread(WallClock clock = std::chrono::system_clock::now);

    // Settings, owned by the caller; every channel stays silent while none are set.
    void SetInfo(ReportIpMsgInfo* info) { SetInfoRecord(info); }

    // The text unchanged (a whole datagram); an empty text writes nothing.
    void ReportIpMsgThreadSafe(const std::string& text);
};

} // namespace zelmora
