#pragma once

#include "console/ConsoleCore.h"
#include "console/FakeConsoleServices.h"
#include "console/WindowSink.h"
#include "registration/RegisterSessionPool.h"
#include "registration/RegistrarTestSupport.h"
#include "runtime/HZoneTimer.h"
#include "sipstack/NonceKeyCache.h"
#include "sipstack/NonceKeyTimerThread.h"

#include <chrono>
#include <memory>
#include <stdexcept>
#include <string>
#include <utility>

namespace zelmora::test {

// The registrar as a peer on the network sees it: the console core's SIP
// socket on 127.0.0.1 at a port the kernel chose and its dispatch, the pool
// of workers, the nonce cache with its sweeper and the clock that ages the
// nonces. The core works on the test console's "Config.a" (the same file, in
// the same folder); it has no call sessions here.
class RegistrarHarness {
public:
    explicit RegistrarHarness(FakeConsoleServices& console, ReportErrorThread* errorReporter = nullptr,
                              ReportIpMsgThread* ipMsgReporter = nullptr,
                              int workers = REGISTER_SESSION_COUNT, int waitingLimit = REGISTER_WAITING_LIMIT,
                              int activeLimit = RegisterSessionPool::DefaultActiveLimit(),
                              RegisterTransactionTable::Clock transactionClock = std::chrono::steady_clock::now)
        : m_core(FolderOf(console.GetConfigDatabase().FilePath()), &m_window),
          m_clockThread(m_core.GetZoneTime(), errorReporter), m_nonceCache(m_core.GetZoneTime(), errorReporter),
          m_sweeper(m_nonceCache)
    {
        m_clockThread.Start();
        m_sweeper.Start();
        m_core.SetReporters(errorReporter, nullptr, ipMsgReporter);
        m_core.SetRegisterSessionPool(std::make_unique<RegisterSessionPool>(m_core, m_nonceCache, errorReporter,
                                                                            ipMsgReporter,
                                                                            std::chrono::system_clock::now, workers,
                                                                            waitingLimit, activeLimit,
                                                                            std::move(transactionClock)));
        if (!m_core.OpenSipSocket("127.0.0.1", 0))
            throw std::runtime_error("registrar harness: the SIP socket did not open");
        m_core.GetMiscInfo().SetEnabled(true);
    }

    ~RegistrarHarness() { m_core.StopEngine(); }

    int Port() const { return m_core.GetSipSocketPort(); }
    // Returns once every REGISTER received so far is fully handled.
    void WaitUntilIdle() { WaitUntilPoolIdle(*m_core.GetRegisterSessionPool()); }
    // REGISTER transactions kept for their copies.
    size_t TransactionCount() { return m_core.GetRegisterSessionPool()->GetTransactionCount(); }
    // REGISTERs refused because every worker was busy.
    int64_t Overloads() { return m_core.GetRegisterSessionPool()->GetShedCount(); }
    // The workers' database (its lock holds them) and the nonces they accept.
    ConfigDatabase& WorkersDatabase() { return m_core.GetConfigDatabase(); }
    NonceKeyCache& Nonces() { return m_nonceCache; }

private:
    struct QuietWindow : WindowSink {
        void PostWindowMessage(int, int) override {}
        void ShowInformation(const std::string&) override {}
        void ResetBroadcastPages() override {}
    };

    static std::string FolderOf(const std::string& filePath)
    {
        return filePath.substr(0, filePath.rfind('/') + 1);
    }

    QuietWindow m_window;
    ConsoleCore m_core;
    HZoneTimer m_clockThread;
    NonceKeyCache m_nonceCache;
    NonceKeyTimerThread m_sweeper;
};

} // namespace zelmora::test
