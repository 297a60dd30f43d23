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

} // namespace zelmora
