// Start-up stage two: creates and starts the engine in its fixed order; and
// the stop of the engine at the end of the run.
#include "console/ConsoleCore.h"

#include "console/ExternalProgram.h"
#include "media/SNTPthread.h"
#include "media/UdpStack.h"
#include "platform/MediaTimer.h"
#include "platform/SystemClock.h"
#include "registration/RegisterClient.h"
#include "registration/RegisterSessionPool.h"
#include "runtime/BillingTimer.h"
#include "runtime/CommonTimerA.h"
#include "runtime/HCallDetector.h"
#include "runtime/HZoneTimer.h"
#include "runtime/SipTimer.h"
#include "session/CallSession.h"
#include "session/SessionConstants.h"
#include "sipstack/NonceKeyCache.h"
#include "sipstack/NonceKeyTimerThread.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>

namespace zelmora {

namespace {

constexpr int kEngineTimerIntervalMs = 100;
constexpr int64_t kMediaTimerPeriodMicroseconds = 2000;

} // namespace

ConsoleCore::~ConsoleCore()
{
    StopEngine();
}

bool ConsoleCore::SystemStart()
{
    if (!m_stageOnePassed || m_systemStarted.exchange(true))
        return false;
    if (!m_commandLine.ExternalProgram.empty()) {
        StartupStep("ExternalProgram");
        ExternalProgram::RunAndWait(m_commandLine.ExternalProgram);
    }
    CreateTimers();
    StartupStep("NonceKeyTimerThread");
    m_nonceTimerThread = std::make_unique<NonceKeyTimerThread>(*m_nonceCache);
    m_nonceTimerThread->Start();
    CreateRegistrars();
    CreateCallSessions();
    CreateRegisterClient();
    OpenSipSocket();
    StartPeriodicThreads();
    return true;
}

void ConsoleCore::CreateTimers()
{
    StartupStep("Timers");
    m_billingTimer = std::make_unique<BillingTimer>(m_zoneTime, &m_errorReporter, TOnTimeEvent{});
    m_billingTimer->Start();
    const auto startSipTimer = [this](std::unique_ptr<SipTimer>& timer) {
        timer = std::make_unique<SipTimer>(kEngineTimerIntervalMs, m_zoneTime, &m_errorReporter, TOnTimeEvent{});
        timer->Start();
    };
    const auto startCommonTimer = [this](std::unique_ptr<CommonTimerA>& timer) {
        timer = std::make_unique<CommonTimerA>(kEngineTimerIntervalMs, m_zoneTime, &m_errorReporter, TOnTimeEvent{});
        timer->Start();
    };
    startSipTimer(m_timerA);
    startSipTimer(m_registerTimerA);
    startCommonTimer(m_callRetryTimer);
    startCommonTimer(m_receivedDigitalTimer);
    startSipTimer(m_callProgressTimer);
    startSipTimer(m_microphoneTimer);
    startSipTimer(m_speakerConnTimer);
}

void ConsoleCore::CreateRegistrars()
{
    StartupStep("RegisterSessions");
    CallRegisterSession::Wiring wiring;
    wiring.OnSend = [this](const std::string& address, const std::string& message, int port) {
        UdpSend(address, message, port);
    };
    wiring.Database = &m_database;
    wiring.NonceCache = m_nonceCache.get();
    wiring.ErrorReporter = &m_errorReporter;
    m_registerPool = std::make_unique<RegisterSessionPool>(wiring, kRegisterSessionCount);
}

void ConsoleCore::CreateCallSessions()
{
    StartupStep("CallSessions");
    for (int seat = 0; seat < m_miscInfo.GetSessionCount(); ++seat) {
        CallSession::Wiring wiring;
        wiring.OnSend = [this](const std::string& address, const std::string& message, int port) {
            UdpSend(address, message, port);
        };
        wiring.Seat = seat;
        wiring.TimerA = m_timerA.get();
        wiring.DigitalTimer = m_receivedDigitalTimer.get();
        wiring.CallProgressTimer = m_callProgressTimer.get();
        wiring.MicrophoneTimer = m_microphoneTimer.get();
        wiring.SpeakerConnTimer = m_speakerConnTimer.get();
        wiring.ZoneTime = &m_zoneTime;
        wiring.AudioInfo = &m_audioInfo;
        wiring.MiscInfo = &m_miscInfo;
        wiring.ErrorReporter = &m_errorReporter;
        wiring.WarningReporter = &m_warningReporter;
        wiring.EventReporter = &m_eventReporter;
        wiring.NonceCache = m_nonceCache.get();
        wiring.Console = this;
        wiring.Audio = m_environment.Audio;
        auto session = std::make_unique<CallSession>(wiring);
        session->Resume();
        SetCallSession(seat, session.get());
        m_ownedCallSessions.push_back(std::move(session));
    }
}

void ConsoleCore::CreateRegisterClient()
{
    StartupStep("RegisterClient");
    RegisterClient::Wiring wiring;
    wiring.OnSend = [this](const std::string& address, const std::string& message, int port) {
        UdpSend(address, message, port);
    };
    wiring.Console = this;
    wiring.MiscInfo = &m_miscInfo;
    wiring.ZoneTime = &m_zoneTime;
    wiring.SipTimer = m_registerTimerA.get();
    wiring.ErrorReporter = &m_errorReporter;
    wiring.EventReporter = &m_eventReporter;
    m_ownedRegisterClient =
        std::make_unique<RegisterClient>(REGISTER_CLIENT_ID_BASE + m_miscInfo.GetSessionCount(), wiring);
    m_ownedRegisterClient->Start();
    m_registerClient = m_ownedRegisterClient.get();
}

// A socket that does not open is reported by the socket itself; the start goes on.
void ConsoleCore::OpenSipSocket()
{
    StartupStep("UdpStack");
    auto udpStack = std::make_unique<UdpStack>();
    udpStack->SetLocalPort(m_miscInfo.GetLocalPort());
    udpStack->SetLocalIP("0.0.0.0");
    udpStack->SetName("SipUdp");
    udpStack->Open();
    std::lock_guard guard(m_udpSendLock);
    m_udpStack = std::move(udpStack);
}

void ConsoleCore::StartPeriodicThreads()
{
    StartupStep("HCallDetector");
    m_callDetector = std::make_unique<HCallDetector>(std::function<void()>{}, &m_errorReporter);
    m_callDetector->Start();

    StartupStep("MediaTimer");
    m_mediaTimer = std::make_unique<MediaTimer>(kMediaTimerPeriodMicroseconds, [this] {
        for (const std::unique_ptr<CallSession>& session : m_ownedCallSessions)
            session->PacePlayers();
    });
    m_mediaTimer->Start();

    StartupStep("SNTPthread");
    SNTPthread::Wiring sntp;
    sntp.Console = this;
    sntp.ErrorReporter = &m_errorReporter;
    sntp.SetClock = StepSystemClock;
    m_sntpThread = std::make_unique<SNTPthread>(sntp);
    m_sntpThread->Start();
}

int ConsoleCore::GetSipPort()
{
    std::lock_guard guard(m_udpSendLock);
    if (!m_udpStack || m_udpStack->GetSocket() < 0)
        return 0;
    sockaddr_in local{};
    socklen_t length = sizeof local;
    if (getsockname(m_udpStack->GetSocket(), reinterpret_cast<sockaddr*>(&local), &length) != 0)
        return 0;
    return ntohs(local.sin_port);
}

// The SIP socket goes first, so that no datagram reaches a thread that is
// stopping; the sessions before the timers and the clock they use.
void ConsoleCore::StopEngine()
{
    {
        std::lock_guard guard(m_udpSendLock);
        m_udpStack.reset();
    }
    if (m_mediaTimer)
        m_mediaTimer->Stop();
    for (LoopThread* thread : std::initializer_list<LoopThread*>{m_callDetector.get(), m_sntpThread.get(),
                                                                 m_ownedRegisterClient.get()}) {
        if (thread != nullptr)
            thread->Stop();
    }
    for (const std::unique_ptr<CallSession>& session : m_ownedCallSessions)
        session->Terminate();
    m_registerPool.reset();
    for (LoopThread* thread : std::initializer_list<LoopThread*>{
             m_billingTimer.get(), m_timerA.get(), m_registerTimerA.get(), m_callRetryTimer.get(),
             m_receivedDigitalTimer.get(), m_callProgressTimer.get(), m_microphoneTimer.get(),
             m_speakerConnTimer.get(), m_nonceTimerThread.get(), m_zoneTimer.get()}) {
        if (thread != nullptr)
            thread->Stop();
    }
}

StatusSnapshot ConsoleCore::GetStatusSnapshot()
{
    StatusSnapshot snapshot;
    const int legs = m_miscInfo.GetCalledLegCount();
    for (const std::unique_ptr<CallSession>& session : m_ownedCallSessions) {
        SessionStatus status;
        status.CallerState = session->GetLegState(CALLER_INDEX);
        for (int leg = 0; leg < legs; ++leg)
            status.CalledStates.push_back(session->GetLegState(leg));
        status.Flow = session->GetFlow();
        snapshot.Sessions.push_back(std::move(status));
    }
    if (m_registerPool) {
        for (int index = 0; index < m_registerPool->GetCount(); ++index)
            snapshot.RegisterStates.push_back(m_registerPool->GetSession(index).GetState());
    }
    snapshot.EarthquakeInProgress = m_earthquakeInProgress;
    return snapshot;
}

} // namespace zelmora
