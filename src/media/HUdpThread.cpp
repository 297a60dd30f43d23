#include "media/HUdpThread.h"

#include "media/SipSocketEventLog.h"
#include "platform/DateTimeText.h"
#include "platform/UdpSocket.h"
#include "runtime/Reporter.h"

#include <exception>

namespace zelmora {

HUdpThread::HUdpThread(TUdpRecvEvent onUdpRecv) : OnUdpRecv(std::move(onUdpRecv)) {}

HUdpThread::~HUdpThread()
{
    WaitFor();
}

void HUdpThread::Start()
{
    m_thread = std::thread([this] { Execute(); });
}

void HUdpThread::WaitFor()
{
    if (m_thread.joinable())
        m_thread.join();
}

void HUdpThread::SendErrorToSysLog(const std::string& time, const std::string& method, int line,
                                   const std::string& message, int category) const
{
    WriteSipSocketEventLog(EventLogType::Error, "HUdpThread::SendErrorToSysLog", time, method, line, message,
                           category);
}

void HUdpThread::Execute()
{
    while (!m_terminated) {
        try {
            ReceiveOne();
        } catch (const std::exception& error) {
            if (const auto entry = m_exceptionLimiter.Admit(error.what()))
                SendErrorToSysLog(ReportTimeText(), "HUdpThread::Execute", __LINE__, *entry, CATEGORY_EXCEPTION);
        }
    }
}

void HUdpThread::ReceiveOne()
{
    DatagramSender sender;
    const long length = ReceiveDatagram(Socket, m_buffer.data(), SIP_DATAGRAM_MAX, sender);
    if (m_terminated || length <= 0)
        return;
    if (length > SIP_DATAGRAM_MAX) {
        // Only the first SIP_DATAGRAM_MAX bytes arrived; half a SIP message is
        // worse than none. (UDP over IPv4 carries at most 65,507 bytes: this
        // guards the buffer should the socket ever take larger ones.)
        const auto entry = m_oversizeLimiter.Admit("Dropped a datagram of " + std::to_string(length) + " bytes from " +
                                                   sender.address + ":" + std::to_string(sender.port) +
                                                   ": longer than " + std::to_string(SIP_DATAGRAM_MAX) + " bytes.");
        if (entry)
            WriteSipSocketEventLog(EventLogType::Warning, "HUdpThread::SendErrorToSysLog", ReportTimeText(),
                                   "HUdpThread::Execute", __LINE__, *entry, CATEGORY_REPORT);
        return;
    }
    // The readers take the text up to a zero byte.
    m_buffer[static_cast<size_t>(length)] = 0;
    if (OnUdpRecv)
        OnUdpRecv(sender.address, sender.port, m_buffer.data(), static_cast<int>(length));
}

} // namespace zelmora
