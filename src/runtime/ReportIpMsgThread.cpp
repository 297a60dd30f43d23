/*
 * The IP-message reporter is a Reporter with channel word "IpMsg" and event type Information.
 * ReportIpMsgThreadSafe writes the text as given. The two static helpers only build line text and
 * touch no reporter state.
 */
#include "runtime/ReportIpMsgThread.h"

namespace zelmora {

ReportIpMsgThread::ReportIpMsgThread(WallClock clock)
    : Reporter({"ReportIpMsgThread", "IpMsg", EventLogType::Information}, std::move(clock))
{
}

void ReportIpMsgThread::ReportIpMsgThreadSafe(const std::string& text)
{
    WriteLine("ReportIpMsgThreadSafe", text);
}

std::string ReportIpMsgThread::ReceivedHead(const std::string& timeText, const std::string& address, int port,
                                            size_t length)
{
    return timeText + " Recv From:" + address + ":" + std::to_string(port) + " Len:" + std::to_string(length);
}

std::string ReportIpMsgThread::ReceivedInFull(const std::string& head, const std::string& text)
{
    // The head is followed directly by "Data:". For example, ReceivedHead("t", "host", 5060, 12)
    // then gives "t Recv From:host:5060 Len:12Data:\n" followed by the text.
    return head + "Data:\n" + text;
}

} // namespace zelmora
