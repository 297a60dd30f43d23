// Start-up stage two: creates and starts the engine in its fixed order; and
// the stop of the engine at the end of the run.
#include "console/ConsoleCore.h"

#include "config/WindowMessages.h"
#include "console/ExternalProgram.h"
#include "console/WindowSink.h"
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
#include "schedule/GetPlanThread.h"
#include "session/CallSession.h"
#include "session/SessionConstants.h"
#include "sipstack/NonceKeyCache.h"
#include "sipstack/NonceKeyTimerThread.h"

#include <thread>

namespace zelmora {

namespace {

constexpr int kEngineTimerIntervalMs = 100;
constexpr int64_t kMediaTimerPeriodMicroseconds = 2000;

} // namespace

bool ConsoleCore::SystemStart()
{
    if (!m_stageOnePassed || m_systemStarted || WaitsForExternalProgram() || m_systemStarted.exchange(true))
        return false;
    CreateTimers();
    StartupStep("NonceKeyTimerThread");
    m_nonceTimerThread = std::make_unique<NonceKeyTimerThread>(*m_nonceCache);
    m_nonceTimerThread->Start();
    CreateRegistrars();
    CreateRegisterClient();
    SetNonceCache(*m_nonceCache);
    // A server that nobody can reach must not look as if it ran: a socket
    // that does not open (the port taken by another program) ends the start.
    // It opens before the sessions' RTP sockets, so that a short supply of
    // descriptors shows up as such, not as a SIP port that cannot be bound.
    // A new call that arrives before the sessions exist finds every seat
    // taken, and the dispatch reads the session table under its lock.
    StartupStep("UdpStack");
    if (!OpenSipSocket("0.0.0.0", m_miscInfo.GetLocalPort())) {
        ReportError("TMainForm::SystemStart", __LINE__, GetSipSocketFailure(0));
        return false;
    }
    CreateCallSessions();
    StartPeriodicThreads();
    return true;
}

// The window thread never blocks on the program: it goes on handling
// messages (a termination signal among them) while the program runs.
bool ConsoleCore::WaitsForExternalProgram()
{
    if (m_commandLine.ExternalProgram.empty())
        return false;
    if (!m_externalProgram) {
        StartupStep("ExternalProgram");
        m_externalProgram = std::make_unique<ExternalProgram>();
        return m_externalProgram->Start(m_commandLine.ExternalProgram, [this] {
            if (m_windowSink != nullptr)
                m_windowSink->PostWindowMessage(WM_SYSTEM_START, kNoSeat);
        });
    }
    return m_externalProgram->HoldsStart();
}

void ConsoleCore::CreateTimers()
{
    StartupStep("Timers");
    ReportErrorThread* reporter = &m_ownErrorReporter;
    m_billingTimer = std::make_unique<BillingTimer>(m_zoneTime, reporter, [this](int32_t index, const std::string& key) {
        BillingOnTime(index, key);
    });
    m_billingTimer->Start();
    using Callback = void (ConsoleCore::*)(int, const std::string&);
    const auto startSipTimer = [this, reporter](std::unique_ptr<SipTimer>& timer, Callback onTime) {
        timer = std::make_unique<SipTimer>(kEngineTimerIntervalMs, m_zoneTime, reporter,
                                           [this, onTime](int32_t index, const std::string& key) {
                                               (this->*onTime)(index, key);
                                           });
        timer->Start();
    };
    const auto startCommonTimer = [this, reporter](std::unique_ptr<CommonTimerA>& timer, Callback onTime) {
        timer = std::make_unique<CommonTimerA>(kEngineTimerIntervalMs, m_zoneTime, reporter,
                                               [this, onTime](int32_t index, const std::string& key) {
                                                   (this->*onTime)(index, key);
                                               });
        timer->Start();
    };
    startSipTimer(m_timerA, &ConsoleCore::Timer1OnTime);
    startSipTimer(m_registerTimerA, &ConsoleCore::RegisterTimer1OnTime);
    startCommonTimer(m_callRetryTimer, &ConsoleCore::CallRetryTimerOnTime);
    startCommonTimer(m_receivedDigitalTimer, &ConsoleCore::ReceivedDigitalTimerOnTime);
    startSipTimer(m_callProgressTimer, &ConsoleCore::CallProgressTimerOnTime);
    startSipTimer(m_microphoneTimer, &ConsoleCore::MicrophoneOnTime);
    startSipTimer(m_speakerConnTimer, &ConsoleCore::SpeakerConnOnTime);
}

void ConsoleCore::CreateRegistrars()
{
    StartupStep("RegisterSessions");
    SetRegisterSessionPool(std::make_unique<RegisterSessionPool>(*this, *m_nonceCache, &m_ownErrorReporter,
                                                                &m_ownIpMsgReporter));
}

void ConsoleCore::CreateCallSessions()
{
    StartupStep("CallSessions");
    for (int seat = 0; seat < SessionsInUse(); ++seat) {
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
        wiring.ErrorReporter = &m_ownErrorReporter;
        wiring.WarningReporter = &m_ownWarningReporter;
        wiring.EventReporter = &m_ownEventReporter;
        wiring.NonceCache = m_nonceCache.get();
        wiring.Console = this;
        wiring.Audio = m_environment.Audio;
        auto session = std::make_unique<CallSession>(wiring);
        session->Resume();
        SetCallSession(seat, std::move(session));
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
    wiring.ErrorReporter = &m_ownErrorReporter;
    wiring.EventReporter = &m_ownEventReporter;
    auto client = std::make_unique<RegisterClient>(REGISTER_CLIENT_ID_BASE + m_miscInfo.GetSessionCount(), wiring);
    client->Start();
    SetRegisterClient(std::move(client));
}

void ConsoleCore::StartPeriodicThreads()
{
    StartupStep("HCallDetector");
    m_callDetector = std::make_unique<HCallDetector>([this] { CheckRtpLoss(); }, &m_ownErrorReporter);
    m_callDetector->Start();

    StartupStep("GetPlanThread");
    m_planThread = MakePlanThread();
    m_planThread->Start();

    StartupStep("MediaTimer");
    m_mediaTimer = std::make_unique<MediaTimer>(kMediaTimerPeriodMicroseconds, [this] { return MediaTimerProc(); });
    m_mediaTimer->Start();

    StartupStep("SNTPthread");
    SNTPthread::Wiring sntp;
    sntp.Console = this;
    sntp.ErrorReporter = &m_ownErrorReporter;
    sntp.SetClock = StepSystemClock;
    m_sntpThread = std::make_unique<SNTPthread>(sntp);
    m_sntpThread->Start();
}

// The schedules due while stage one waited for the file are caught up as
// soon as it ticks, like those held up by a lock while it runs.
std::unique_ptr<GetPlanThread> ConsoleCore::MakePlanThread()
{
    GetPlanThread::Wiring plan;
    plan.Console = this;
    plan.ErrorReporter = &m_ownErrorReporter;
    plan.MiscInfo = &m_miscInfo;
    plan.AlarmFiles = &GetAlarmFiles();
    plan.HeldAtStart = m_heldAtStart;
    plan.HeldAtStartLasted = m_heldAtStartLasted;
    return std::make_unique<GetPlanThread>(plan);
}

// The schedule poller first, with the shutdown row (BeginStop), so that it
// starts no broadcast while they are cut; the pre-start program and the media
// timer next, as at shutdown; then the engine with the SIP socket first, so
// that no datagram reaches a thread that is stopping; the timers and the
// clock after the sessions that use them; the log rows still kept for a
// locked file last, once the cut broadcasts have handed theirs over.
void ConsoleCore::StopSystem()
{
    BeginStop();
    if (m_externalProgram)
        m_externalProgram->End();
    if (m_mediaTimer)
        m_mediaTimer->Stop();
    for (LoopThread* thread : std::initializer_list<LoopThread*>{m_callDetector.get(), m_sntpThread.get()}) {
        if (thread != nullptr)
            thread->Stop();
    }
    EndBroadcastsBeforeStop();
    StopEngine();
    for (LoopThread* thread : std::initializer_list<LoopThread*>{
             m_billingTimer.get(), m_timerA.get(), m_registerTimerA.get(), m_callRetryTimer.get(),
             m_receivedDigitalTimer.get(), m_callProgressTimer.get(), m_microphoneTimer.get(),
             m_speakerConnTimer.get(), m_nonceTimerThread.get(), m_zoneTimer.get()}) {
        if (thread != nullptr)
            thread->Stop();
    }
    m_database.LogRows().Stop();
}

// From here on a new call finds no seat: every seat reserved before is busy
// when the broadcasts are cut, so each broadcast that started is cut with
// the rest, and none starts after the cut to be cut off by the closing socket.
// The shutdown row stops the schedule poller before it is written.
void ConsoleCore::BeginStop()
{
    {
        std::lock_guard guard(m_sessionLock);
        m_stopping = true;
    }
    WriteShutdownLog();
}

// The schedules it held up (another program holding the file at their
// second) are named as it stops: when the window's close confirmed the stop,
// before the rest of the engine stops, so that the system log names them
// ahead of the shutdown row. Named once: a second call finds none held.
void ConsoleCore::StopSchedulePoller()
{
    if (!m_planThread) {
        // The engine never ran: the schedules due while the start waited are named all the same.
        if (m_heldAtStart.has_value())
            MakePlanThread()->NameHeldRowsNotPlayed();
        m_heldAtStart.reset();
        return;
    }
    m_planThread->Stop();
    m_planThread->NameHeldRowsNotPlayed();
}

// A broadcast running at shutdown is cut as the Cut All button cuts it:
// its stations and caller get their BYE and its log row is written while
// the SIP socket and the timers still run. The sessions get a short while
// for it; a station that does not answer its BYE does not hold the stop up.
// Once the socket is closed (a second stop) nothing could go out any more.
void ConsoleCore::EndBroadcastsBeforeStop()
{
    if (GetSipSocketPort() < 0 || AllSessionsIdle())
        return;
    DisconnectAllSessions();
    const auto deadline = std::chrono::steady_clock::now() + kBroadcastEndWait;
    while (!AllSessionsIdle() && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
}

StatusSnapshot ConsoleCore::GetStatusSnapshot()
{
    StatusSnapshot snapshot;
    const int legs = m_miscInfo.GetCalledLegCount();
    for (int seat = 0; seat < SessionsInUse(); ++seat) {
        CallSession* session = GetCallSession(seat);
        if (session == nullptr)
            continue;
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
