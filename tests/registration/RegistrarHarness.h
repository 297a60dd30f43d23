#pragma once

#include "console/ConsoleCore.h"
#include "console/WindowSink.h"
#include "registration/RegisterSessionPool.h"
#include "registration/RegistrarTestSupport.h"
#include "runtime/HZoneTimer.h"
#include "sipstack/NonceKeyCache.h"
#include "sipstack/NonceKeyTimerThread.h"
#include "support/TempFolder.h"

#include <atomic>
#include <memory>
#include <stdexcept>
#include <string>

namespace zelmora::test {

// The registrar as a peer on the network sees it: the console core's SIP
// socket on 127.0.0.1 at a port the kernel chose and its dispatch, the pool
// of workers, the nonce cache with its sweeper and the clock that ages the
// nonces. The console has no call sessions here.
class RegistrarHarness {
public:
    explicit RegistrarHarness(ConfigDatabase& database, ReportErrorThread* errorReporter = nullptr,
                              int workers = REGISTER_SESSION_COUNT)
        : m_core(m_folder.Path() + "/", &m_window), m_clockThread(m_core.GetZoneTime(), errorReporter),
          m_nonceCache(m_core.GetZoneTime(), errorReporter), m_sweeper(m_nonceCache)
    {
        m_clockThread.Start();
        m_sweeper.Start();
        CallRegisterSession::Wiring wiring;
        wiring.OnSend = [this](const std::string& address, const std::string& message, int port) {
            m_core.UdpSend(address, message, port);
        };
        wiring.Database = &database;
        wiring.NonceCache = &m_nonceCache;
        wiring.ErrorReporter = errorReporter;
        m_core.SetReporters(errorReporter, nullptr, nullptr);
        m_core.SetRegisterSessionPool(std::make_unique<RegisterSessionPool>(wiring, workers));
        if (!m_core.OpenSipSocket("127.0.0.1", 0))
            throw std::runtime_error("registrar harness: the SIP socket did not open");
        m_core.GetMiscInfo().SetEnabled(true);
    }

    ~RegistrarHarness() { m_core.StopEngine(); }

    int Port() const { return m_core.GetSipSocketPort(); }
    // Returns once every REGISTER received so far is fully handled.
    void WaitUntilIdle() { WaitUntilPoolIdle(*m_core.GetRegisterSessionPool()); }
    // REGISTERs refused because every worker was busy.
    int Overloads() const { return m_window.overloads; }

private:
    // Counts the console's "Register Overload!" texts.
    struct OverloadCounter : WindowSink {
        void PostWindowMessage(int) override {}
        void ShowInformation(const std::string& text) override
        {
            if (text == ConsoleCore::kRegisterOverload)
                ++overloads;
        }
        void ResetBroadcastPages() override {}
        std::atomic<int> overloads{0};
    };

    TempFolder m_folder;
    OverloadCounter m_window;
    ConsoleCore m_core;
    HZoneTimer m_clockThread;
    NonceKeyCache m_nonceCache;
    NonceKeyTimerThread m_sweeper;
};

} // namespace zelmora::test
