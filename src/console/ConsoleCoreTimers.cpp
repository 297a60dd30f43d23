// Timer callbacks and periodic engine tasks: each expiry becomes an event
// record on the thread that armed the timer; the RTP-loss check, the PBX
// re-registration and keep-alive, and the media pacing of every player.

#include "console/ConsoleCore.h"
#include "platform/MediaTimer.h"

#include "registration/RegisterClient.h"
#include "runtime/CallSessionEventData.h"
#include "session/CallSession.h"
#include "sipstack/SipUaDialogState.h"

#include <algorithm>

namespace zelmora {

namespace {

// The re-registration runs this long before the PBX registration runs out.
constexpr int kReregisterAheadMs = 10000;
constexpr int kShortestReregisterMs = 1000;
// The PBX keep-alive: two blanks.
constexpr const char* kPbxKeepAlive = "  ";

std::unique_ptr<CallSessionEventData> MakeRecord(int eventType, const std::string& key = std::string())
{
    auto record = std::make_unique<CallSessionEventData>();
    record->SetEventType(eventType);
    record->SetKey(key);
    return record;
}

} // namespace

void ConsoleCore::QueueTimerEvent(int index, int eventType, const std::string& key, const char* method)
{
    try {
        if (CallSession* session = SessionAt(index))
            session->DispatchNewMem(MakeRecord(eventType, key));
    } catch (const std::exception& error) {
        ReportError(method, __LINE__, error.what());
    }
}

void ConsoleCore::Timer1OnTime(int index, const std::string& key)
{
    QueueTimerEvent(index, TIMER_A_DONE_EVENT, key, "TMainForm::Timer1OnTime");
}

// The client has one entry at a time; whatever index the entry carries, it is the client's.
void ConsoleCore::RegisterTimer1OnTime(int /*index*/, const std::string& key)
{
    try {
        if (m_registerClient)
            m_registerClient->DispatchNewMem(MakeRecord(TIMER_A_DONE_EVENT, key));
    } catch (const std::exception& error) {
        ReportError("TMainForm::RegisterTimer1OnTime", __LINE__, error.what());
    }
}

void ConsoleCore::CallProgressTimerOnTime(int index, const std::string& key)
{
    QueueTimerEvent(index, CALL_PROGRESS_TIMER_DONE_EVENT, key, "TMainForm::CallProgressTimerOnTime");
}

void ConsoleCore::MicrophoneOnTime(int index, const std::string& key)
{
    QueueTimerEvent(index, MICROPHONE_TIMER_DONE_EVENT, key, "TMainForm::MicrophoneOnTime");
}

void ConsoleCore::SpeakerConnOnTime(int index, const std::string& key)
{
    QueueTimerEvent(index, SPEAKER_CONN_TIMER_DONE_EVENT, key, "TMainForm::SpeakerConnOnTime");
}

void ConsoleCore::ReceivedDigitalTimerOnTime(int index, const std::string& key)
{
    QueueTimerEvent(index, RECEIVE_DIGITAL_TIMER_DONE_EVENT, key, "TMainForm::ReceivedDigitalTimerOnTime");
}

void ConsoleCore::CallRetryTimerOnTime(int index, const std::string& key)
{
    QueueTimerEvent(index, CALL_RETRY_TIMER_DONE_EVENT, key, "TMainForm::CallRetryTimerOnTime");
}

void ConsoleCore::BillingOnTime(int index, const std::string& key)
{
    QueueTimerEvent(index, BILLING_TIMER_DONE_EVENT, key, "TMainForm::BillingOnTime");
}

// A caller leg that stays CONNECTED without RTP gets one disconnect a second
// until it leaves that state.
void ConsoleCore::CheckRtpLoss()
{
    try {
        const int64_t now = m_zoneTime.GetSeconds();
        const int64_t timeout = m_miscInfo.GetRtpTimeout();
        const int count = SessionsInUse();
        for (int index = 0; index < count; ++index) {
            CallSession* session = SessionAt(index);
            if (session != nullptr && session->IsCallerRtpLost(now, timeout))
                session->DispatchNewMem(MakeRecord(CALL_DISCONNECT_EVENT));
        }
    } catch (const std::exception& error) {
        ReportError("TMainForm::CheckRtpLoss", __LINE__, error.what());
    }
}

// A registration still running is left alone.
void ConsoleCore::RegisterTimerTimer()
{
    const PBX_INFO pbx = GetPbxInfo();
    if (!pbx.UseState || pbx.ServerIP.empty() || pbx.ServerPort <= 0 || pbx.UserName.empty() ||
        pbx.UserPassword.empty() || !m_registerClient || m_registerClient->GetState() != IDLE)
        return;
    m_registerClient->DispatchNewMem(MakeRecord(REGISTER_TO_PBX_EVENT));
}

int ConsoleCore::RegisterTimerInterval(int intervalTimeSeconds)
{
    const int64_t interval = static_cast<int64_t>(intervalTimeSeconds) * 1000 - kReregisterAheadMs;
    return static_cast<int>(std::clamp<int64_t>(interval, kShortestReregisterMs, INT32_MAX));
}

void ConsoleCore::AudioTimerTimer()
{
    const PBX_INFO pbx = GetPbxInfo();
    if (pbx.RegisterState == PBX_REGISTERED)
        UdpSend(pbx.ServerIP, kPbxKeepAlive, pbx.ServerPort);
}

int64_t ConsoleCore::MediaTimerProc()
{
    const int count = SessionsInUse();
    int64_t wait = MediaTimer::NoEarlierTick;
    for (int index = 0; index < count; ++index) {
        if (CallSession* session = SessionAt(index))
            wait = std::min(wait, session->PacePlayers());
    }
    return wait;
}

} // namespace zelmora
