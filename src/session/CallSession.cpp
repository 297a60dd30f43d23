/*
 * Runs one broadcast seat as a loop thread that drains queued event records and dispatches each
 * one under the handling lock. Resume opens the per-leg RTP sockets, the caller's socket, a
 * monitor writer and two file players, and Terminate closes them. Other threads post records
 * through DispatchNewMem, test idleness, reserve the seat for a schedule broadcast or edit the
 * customer info. After each record, a copy of the shown fields is taken under a separate lock, so
 * readers get a consistent snapshot.
 */
#include "session/CallSession.h"

#include "media/G711Codec.h"
#include "media/RFC2833Packet.h"
#include "media/RTPPacket.h"
#include "media/UDPSource.h"
#include "media/WaveDeviceReader.h"
#include "media/WaveDeviceWriter.h"
#include "media/WaveFileReader.h"
#include "platform/AlsaAudioBackend.h"
#include "platform/DebugTrace.h"
#include "platform/ThreadIdText.h"
#include "runtime/MiscellaneousInfo.h"
#include "sipstack/SDPPacket.h"
#include "sipstack/SipUaDialogState.h"

#include <algorithm>
#include <stdexcept>
#include <thread>

namespace zelmora {
namespace {

// This is the frame interval of both players, and also the span over which seats spread their send
// phases.
constexpr int kPlayerIntervalMs = 20;
constexpr uint8_t kRtpPrecedence = 7;
constexpr uint8_t kRtpTypeOfService = 16;

} // namespace

CallSession::CallSession(Wiring wiring)
    : LoopThread(TickMs),
      m_wiring(std::move(wiring)),
      m_audio(m_wiring.Audio != nullptr ? *m_wiring.Audio : AlsaAudioBackend::Instance()),
      CallerSdp(std::make_unique<SDPPacket>()),
      OfferSdp(std::make_unique<SDPPacket>()),
      StationSendPacket(std::make_unique<RTPPacket>()),
      CallerRecvPacket(std::make_unique<RTPPacket>()),
      ToneDecoder(std::make_unique<RFC2833Packet>())
{
    // MiscInfo supplies the port bases, leg count and session count that later code reads without
    // a null test, so both pointers are required up front.
    if (m_wiring.ZoneTime == nullptr || m_wiring.MiscInfo == nullptr)
        throw std::invalid_argument("CallSession needs a clock and the engine parameters");
    for (auto& dialog : UaDialog)
        dialog = std::make_unique<SipUaDialogState>();
    for (auto& codec : Codec)
        codec = std::make_unique<G711Codec>();
    for (auto& packet : RtpPacket)
        packet = std::make_unique<RTPPacket>();
    StationSendPacket->InitRTPPacket();
    StationDestinations.reserve(MAX_CALLED_LEGS);
    StationDestinationLegs.reserve(MAX_CALLED_LEGS);
    RtpPacket[CALLER_INDEX]->InitRTPPacket();
    ResetLegTables();
}

CallSession::~CallSession()
{
    // Terminate returns at once if it has already run, so destroying a terminated session does no
    // more work.
    Terminate();
}

void CallSession::Resume()
{
    // Nothing happens while media are open or once Terminate has run, so a repeated call does not
    // reopen sockets.
    if (m_mediaOpen || m_terminated)
        return;
    // Media are opened before the state is cleared and the loop starts, so the first handled
    // record finds sockets and players in place.
    OpenMedia();
    ClearCustomerInfo();
    ClearUaInboundInfo();
    for (int leg = 0; leg < CalledLegCount(); ++leg) {
        ClearRuntimeDataForCalled(leg);
        ClearUaOutboundInfo(leg);
    }
    ClearRuntimeDataForCaller();
    RefreshShownInfo();
    Start();
}

void CallSession::Terminate()
{
    if (m_terminated)
        return;
    // The flag is set before anything else, so the destructor's call after an explicit Terminate
    // returns at once.
    m_terminated = true;
    EventQueue.Close();
    Stop();
    CloseMedia();
}

void CallSession::OnThreadStart()
{
    WriteDebugOutput("CallSession Thread ID:" + CurrentThreadIdText());
}

// Every station leg's socket, the caller's socket, the monitor output and the
// two players. The station sockets stay open for the session's life; the
// session only switches their delivery and sending per call.
void CallSession::OpenMedia()
{
    for (int leg = 0; leg < CalledLegCount(); ++leg)
        OpenCalledRtpSource(leg);
    MonitorWriter = std::make_unique<WaveDeviceWriter>(m_audio);
    MonitorWriter->ErrorReporter = m_wiring.ErrorReporter;
    OpenCallerRtpSource();
    // The players are created under the same lock under which CloseMedia stops and resets them.
    std::lock_guard guard(m_playerLock);
    CalledPlayer = MakePlayer(false);
    CallerPlayer = MakePlayer(true);
    // This is set last, because CloseMedia tears down sockets and players only when it is true.
    m_mediaOpen = true;
}

void CallSession::OpenCalledRtpSource(int leg)
{
    auto source = std::make_unique<UDPSource>();
    source->LocalIP = "0.0.0.0";
    source->LocalPort = static_cast<uint16_t>(
        CalledRtpPort(m_wiring.MiscInfo->GetCalledRtpPortBase(), m_wiring.Seat, leg));
    source->Precedence = kRtpPrecedence;
    source->TypeOfService = kRtpTypeOfService;
    // Index carries the leg number back through OnReadIndexedData and OnSendError, so one handler
    // serves every leg.
    source->Index = leg;
    source->OnReadIndexedData = [this](int index, const std::string& address, int port, const uint8_t* data,
                                       int length) { UdpReadDataFromCalled(index, address, port, data, length); };
    source->OnSendError = [this](int index, const std::string& address, int port, int error) {
        UdpSendErrorToCalled(index, address, port, error);
    };
    source->ErrorReporter = m_wiring.ErrorReporter;
    source->Start();
    RtpSource[static_cast<size_t>(leg)] = std::move(source);
}

void CallSession::OpenCallerRtpSource()
{
    auto source = std::make_unique<UDPSource>();
    source->LocalIP = "0.0.0.0";
    source->LocalPort =
        static_cast<uint16_t>(CallerRtpPort(m_wiring.MiscInfo->GetCallerRtpPortBase(), m_wiring.Seat));
    source->Precedence = kRtpPrecedence;
    source->TypeOfService = kRtpTypeOfService;
    source->OnReadData = [this](const std::string& address, int port, const uint8_t* data, int length) {
        UdpReadDataFromCaller(address, port, data, length);
    };
    source->ErrorReporter = m_wiring.ErrorReporter;
    source->Start();
    CallerRtpSource = std::move(source);
}

std::unique_ptr<WaveFileReader> CallSession::MakePlayer(bool forCaller)
{
    auto player = std::make_unique<WaveFileReader>();
    if (forCaller) {
        player->OnSendWaveData = [this](const uint8_t* data, int length) { SendWaveDataToCaller(data, length); };
        player->OnWavePlayDone = [this] { CallerWavePlayDoneEvent(); };
        // The caller's player is set to FixedPacing and gets no StartPhase; only station players
        // are staggered.
        player->FixedPacing = true;
    } else {
        player->OnSendWaveData = [this](const uint8_t* data, int length) { SendWaveDataToCalled(data, length); };
        player->OnWavePlayDone = [this] { CalledWavePlayDoneEvent(); };
        // Each seat's frames to its stations start at its own point of the
        // interval, so that seats broadcasting at once (a schedule starting
        // several) take turns on the processor instead of all sending their
        // bursts at the same moment. A play's first packet waits at most one
        // interval for it.
        const int seats = std::max(m_wiring.MiscInfo->GetSessionCount(), m_wiring.Seat + 1);
        // The phase is in thousandths of a millisecond. With 4 seats, seat 0 starts at 0, seat 1
        // at 5000 and seat 3 at 15000.
        player->StartPhase = int64_t{kPlayerIntervalMs} * 1000 * m_wiring.Seat / seats;
    }
    player->ErrorReporter = m_wiring.ErrorReporter;
    player->WarningReporter = m_wiring.WarningReporter;
    player->EventReporter = m_wiring.EventReporter;
    player->SetInterval(kPlayerIntervalMs);
    player->FileName.clear();
    player->Resume();
    return player;
}

// After the loop has ended: players first (they send on the sockets), then
// the caller's socket as the thread's own teardown does, then what lived
// for the session's whole life.
void CallSession::CloseMedia()
{
    // The microphone and the speaker are opened by a broadcast, not with the
    // sockets: their threads send through this session's members, so they
    // stop here whether or not the sockets were ever opened.
    m_microphone.reset();
    m_speaker.reset();
    // Without open media there are no sockets or players to close, for example when Resume never
    // ran.
    if (!m_mediaOpen)
        return;
    {
        std::lock_guard guard(m_playerLock);
        for (auto* player : {&CallerPlayer, &CalledPlayer}) {
            if (*player) {
                (*player)->Stop();
                player->reset();
            }
        }
    }
    // Caller receiving and sending are switched off before the caller's socket closes.
    SwitchCallerReceiveRtp(false);
    SwitchCallerSendRtp(false);
    if (CallerRtpSource) {
        CallerRtpSource->Close(true);
        CallerRtpSource.reset();
    }
    for (auto& source : RtpSource) {
        if (source) {
            source->Close(true);
            source.reset();
        }
    }
    MonitorWriter.reset();
    m_mediaOpen = false;
}

bool CallSession::HasSockets() const
{
    return CallerRtpSource != nullptr ||
           std::any_of(RtpSource.begin(), RtpSource.end(), [](const auto& source) { return source != nullptr; });
}

void CallSession::DispatchNewMem(std::unique_ptr<CallSessionEventData> record)
{
    try {
        // The loop is woken only when Enqueue reports success. Queue errors are reported, never
        // thrown to the poster.
        if (EventQueue.Enqueue(std::move(record)))
            Wake();
    } catch (const std::exception& error) {
        ReportError("CallSession::DispatchNewMem", DispatchNewMemLine, error.what());
    }
}

int CallSession::GetQueueCount() const
{
    try {
        // A queue error is reported and counts as an empty queue.
        return static_cast<int>(EventQueue.Size());
    } catch (const std::exception& error) {
        ReportError("CallSession::GetQueueCount", GetQueueCountLine, error.what());
        return 0;
    }
}

void CallSession::RunPass()
{
    // The handling lock is held for the whole batch, so IsIdle and ReserveForPlanBroadcast see the
    // seat as busy, and HandleEvent from another thread waits.
    std::lock_guard guard(m_handlingLock);
    auto records = EventQueue.TakeAll();
    if (records.empty())
        return;
    // m_busy marks the pass for the idleness checks; OnPassException also clears it.
    m_busy = true;
    HandleRecords(std::move(records));
    m_busy = false;
}

void CallSession::HandleRecords(std::deque<std::unique_ptr<CallSessionEventData>> records)
{
    for (auto& record : records) {
        // A stop request ends the batch at the next record.
        if (StopRequested())
            return;
        HandleEventGuarded(*record);
        try {
            // Each handled record goes back through ReleaseEvent; a failure there is reported and
            // the batch goes on.
            CallSessionEventData::ReleaseEvent(std::move(record));
        } catch (const std::exception& error) {
            ReportError("CallSession::Execute", ExecuteLine, error.what());
        }
    }
}

void CallSession::HandleEvent(const CallSessionEventData& record)
{
    // This takes the same lock as RunPass, so a record handled directly never interleaves with a
    // queued batch.
    std::lock_guard guard(m_handlingLock);
    HandleEventGuarded(record);
}

// An exception that escapes a handler is reported and the session goes back
// to idle, so the seat is never lost and never reserved half-cleared.
void CallSession::HandleEventGuarded(const CallSessionEventData& record)
{
    try {
        Dispatch(record);
    } catch (const std::exception& error) {
        ReportError("CallSession::Execute", ExecuteLine, error.what());
        // ReturnToIdle clears the call sequence and reports its own failure too, so nothing
        // escapes the handler.
        ReturnToIdle();
    } catch (...) {
        ReportError("CallSession::Execute", ExecuteLine, "unknown exception");
        ReturnToIdle();
    }
    // This runs after success and failure alike, so the snapshot follows every record.
    RefreshShownInfo();
}

void CallSession::ReturnToIdle()
{
    try {
        ClearSequence();
    } catch (const std::exception& error) {
        ReportError("CallSession::Execute", ExecuteLine, error.what());
    }
}

void CallSession::OnPassException(const std::exception& error)
{
    m_busy = false;
    ReportError("CallSession::Execute", ExecuteCountLine, error.what());
}

bool CallSession::IsIdle() const
{
    // The lock is only tried: if it is held, a record is being handled, so the seat counts as not
    // idle without blocking the caller.
    std::unique_lock guard(m_handlingLock, std::try_to_lock);
    if (!guard.owns_lock() || m_busy || EventQueue.Size() != 0 || Flow != FLOW_IDLE)
        return false;
    return std::all_of(UaState.begin(), UaState.end(), [](const auto& state) { return state == IDLE; });
}

bool CallSession::ReserveForPlanBroadcast(const std::string& targetID)
{
    // The checks and the claim happen under one lock attempt, so two callers cannot both reserve
    // the same idle seat.
    std::unique_lock guard(m_handlingLock, std::try_to_lock);
    if (!guard.owns_lock() || m_busy || EventQueue.Size() != 0 || Flow != FLOW_IDLE)
        return false;
    if (!std::all_of(UaState.begin(), UaState.end(), [](const auto& state) { return state == IDLE; }))
        return false;
    // Marking the caller leg CALL_OUT and the flow FLOW_PLAN_INVITING makes the next IsIdle or
    // reservation fail until the flow returns to idle.
    UaState[CALLER_INDEX] = CALL_OUT;
    Flow = FLOW_PLAN_INVITING;
    CustomerInfo.PlanTargetID = targetID;
    // The snapshot is refreshed at once, so it shows the new target ID without waiting for a
    // record.
    RefreshShownInfo();
    return true;
}

void CallSession::UpdateCustomerInfo(const std::function<void(CallSessionCustomerInfo&)>& write)
{
    // Writes go under the handling lock, so they never overlap a handler's use of CustomerInfo.
    std::lock_guard guard(m_handlingLock);
    write(CustomerInfo);
    RefreshShownInfo();
}

void CallSession::RefreshShownInfo()
{
    std::lock_guard guard(m_shownLock);
    m_shown.CustomerInfo = CustomerInfo;
    // The caller's digits pass through MaskPasswordDigits, while the station digits are shown as
    // they are.
    m_shown.CallerDTMF = MaskPasswordDigits(CallerDTMF);
    m_shown.CalledDTMF = CalledDTMF;
    m_shown.CallerUaInfo = CallerUaInfo;
    m_shown.CalledUaInfo = UaInfo;
}

CallSession::ShownInfo CallSession::GetShownInfo() const
{
    std::lock_guard guard(m_shownLock);
    return m_shown;
}

bool CallSession::ShowsPlanBroadcast(int planKind, int planLogID, const std::string& planDateTime) const
{
    std::lock_guard guard(m_shownLock);
    const CallSessionCustomerInfo& info = m_shown.CustomerInfo;
    // All three values must match, so the same row at another stamp, or another row at this stamp,
    // counts as a different broadcast.
    return info.PlanKind == planKind && info.PlanLogID == planLogID && info.PlanDateTime == planDateTime;
}

CALL_STATE CallSession::GetLegState(int leg) const
{
    // at() throws std::out_of_range for an index outside UaState.
    return static_cast<CALL_STATE>(UaState.at(static_cast<size_t>(leg)).load());
}

SipUaDialogState& CallSession::GetDialog(int leg) const
{
    return *UaDialog.at(static_cast<size_t>(leg));
}

int CallSession::CalledLegCount() const
{
    // The count is clamped so the fixed leg arrays are never indexed past MAX_CALLED_LEGS; for
    // example, a configured -1 gives 0.
    return std::clamp(m_wiring.MiscInfo->GetCalledLegCount(), 0, MAX_CALLED_LEGS);
}

void CallSession::Sleep(int milliseconds) const
{
    // When a Sleep is wired, it replaces the real wait.
    if (m_wiring.Sleep)
        m_wiring.Sleep(milliseconds);
    else
        std::this_thread::sleep_for(std::chrono::milliseconds(milliseconds));
}

} // namespace zelmora
