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

    // The start of the line of a datagram received: the time, " Recv From:",
    // the source address and port and " Len:" with the length.
    static std::string ReceivedHead(const std::string& timeText, const std::string& address, int port,
                                    size_t length);
    // The line of a datagram received that is logged in full. No blank stands
    // between the length and "Data:" (the line of a datagram sent has one).
    static std::string ReceivedInFull(const std::string& head, const std::string& text);
};

} // namespace zelmora
