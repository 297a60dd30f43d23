#pragma once

#include "console/FakeConsoleServices.h"
#include "media/UdpStack.h"
#include "registration/RegisterSessionPool.h"
#include "registration/RegistrarTestSupport.h"
#include "runtime/HZoneTimer.h"
#include "runtime/TextHelpers.h"
#include "runtime/ZoneTimeData.h"
#include "sipstack/NonceKeyCache.h"
#include "sipstack/NonceKeyTimerThread.h"
#include "sipstack/SipLineText.h"
#include "sipstack/SipText.h"
#include "sipstack/Sipapi.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>

#include <atomic>
#include <memory>
#include <mutex>
#include <stdexcept>
#include <string>

namespace zelmora::test {

// The registrar as a peer on the network sees it, until the console's
// dispatch exists: a SIP socket on 127.0.0.1 at a port the kernel chose, the
// pool of workers, the nonce cache with its sweeper and the clock that ages
// the nonces. The stand-in console's send routine is this socket. Every
// REGISTER goes to the worker that holds its Call-ID and tag, else to an
// idle one; everything else is ignored.
class RegistrarHarness {
public:
    explicit RegistrarHarness(FakeConsoleServices& console, ReportErrorThread* errorReporter = nullptr,
                              int workers = REGISTER_SESSION_COUNT)
        : m_console(console),
          m_clockThread(m_clock, errorReporter),
          m_nonceCache(m_clock, errorReporter),
          m_sweeper(m_nonceCache)
    {
        m_clockThread.Start();
        m_sweeper.Start();
        m_console.SetUdpSendRoutine([this](const std::string& address, const std::string& message, int port) {
            Send(address, message, port);
        });
        m_pool = std::make_unique<RegisterSessionPool>(m_console, m_nonceCache, errorReporter,
                                                       std::chrono::system_clock::now, workers);

        m_udpStack = std::make_unique<UdpStack>();
        m_udpStack->SetLocalIP("127.0.0.1");
        m_udpStack->SetLocalPort(0);
        m_udpStack->OnUdpRecv = [this](const std::string& address, int port, const uint8_t* data, int length) {
            Receive(address, port, std::string(reinterpret_cast<const char*>(data), static_cast<size_t>(length)));
        };
        if (!m_udpStack->Open())
            throw std::runtime_error("registrar harness: the SIP socket did not open");
    }

    ~RegistrarHarness()
    {
        // The socket goes first, so no datagram reaches a worker that is stopping.
        {
            std::lock_guard guard(m_sendLock);
            m_udpStack.reset();
        }
        m_pool.reset();
        m_console.SetUdpSendRoutine(nullptr);
    }

    int Port() const
    {
        sockaddr_in local{};
        socklen_t length = sizeof local;
        getsockname(m_udpStack->GetSocket(), reinterpret_cast<sockaddr*>(&local), &length);
        return ntohs(local.sin_port);
    }
    // Returns once every REGISTER received so far is fully handled.
    void WaitUntilIdle() { WaitUntilPoolIdle(*m_pool); }
    // REGISTERs refused because every worker was busy.
    int Overloads() const { return m_overloads; }

private:
    void Receive(const std::string& address, int port, const std::string& text)
    {
        const std::vector<std::string> lines = SplitLines(text);
        if (lines.empty() || GetSipRequestMethod(lines.front()) != "REGISTER")
            return;
        std::string callID;
        std::string fromTag;
        for (const std::string& line : lines) {
            if (line.empty())
                break;
            if (const auto value = ValueAfterHeaderName(line, "call-id"); value)
                callID = TrimText(*value);
            else if (const auto compact = ValueAfterHeaderName(line, "i"); compact)
                callID = TrimText(*compact);
            else if (ValueAfterHeaderName(line, "from") || ValueAfterHeaderName(line, "f"))
                fromTag = TrimText(GetTagValue(line));
        }
        if (callID.empty() || fromTag.empty())
            return;
        if (!m_pool->DispatchRegister(address, port, text, callID, fromTag))
            ++m_overloads;
    }

    void Send(const std::string& address, const std::string& message, int port)
    {
        std::lock_guard guard(m_sendLock);
        if (m_udpStack)
            m_udpStack->SendTo(address, port, message.data(), static_cast<int>(message.size()));
    }

    FakeConsoleServices& m_console;
    ZoneTimeData m_clock;
    HZoneTimer m_clockThread;
    NonceKeyCache m_nonceCache;
    NonceKeyTimerThread m_sweeper;
    std::unique_ptr<RegisterSessionPool> m_pool;
    std::mutex m_sendLock; // one send at a time on the socket
    std::atomic<int> m_overloads{0};
    std::unique_ptr<UdpStack> m_udpStack;
};

} // namespace zelmora::test
