#include "session/CallSession.h"

#include "config/ConsoleServices.h"
#include "media/RTPPacket.h"
#include "media/WaveDeviceWriter.h"
#include "media/WaveFileReader.h"
#include "platform/TickCount.h"
#include "runtime/SipTimer.h"
#include "runtime/ZoneTimeData.h"
#include "sipstack/SipLineText.h"
#include "sipstack/SipUaDialogState.h"

#include <filesystem>
#include <system_error>

namespace zelmora {

void CallSession::Dispatch(const CallSessionEventData& record)
{
    const std::string key = record.GetKey();
    switch (record.GetEventType()) {
    case CALL_CLEAR_EVENT:
        SendEvent("Call Clear EVENT.");
        ClearSequence();
        break;
    case TIMER_A_DONE_EVENT:
        OnTimerADone(key);
        break;
    case CALL_PROGRESS_TIMER_DONE_EVENT:
        SendEvent("Call Progress Timer Done EVENT.Key:" + key);
        ProcessCallProgressTimerDone(key);
        break;
    case SIP_REQUEST_EVENT:
        OnSipMessage(record, true);
        break;
    case SIP_RESPONSE_EVENT:
        OnSipMessage(record, false);
        break;
    case DIRECT_CALL_FREE_EVENT:
        OnDirectCallFree();
        break;
    case START_BROADCAST_EVENT:
        OnStartBroadcast(record);
        break;
    case CALLER_RFC2833_EVENT: {
        // Only this thread takes events off the count; a test may hand one in that was never counted.
        if (PendingToneEvents.load() > 0)
            PendingToneEvents.fetch_sub(1);
        const std::string digit = Convert2833ToneTochar(record.GetRemotePort());
        SendEvent("Caller RFC2833  EVENT ID:" + MaskPasswordDigits(digit));
        ProcessCallerReceivedToneEvent(digit);
        break;
    }
    case CALLER_WAVE_PLAY_DONE_EVENT:
        OnWavePlayDone(true);
        break;
    case CALLED_WAVE_PLAY_DONE_EVENT:
        OnWavePlayDone(false);
        break;
    case RECEIVE_DIGITAL_TIMER_DONE_EVENT:
        SendEvent("Receive Digital Timer Done EVENT.");
        ProcessReceivedDigitalTimerDone(key);
        break;
    case CALL_DISCONNECT_EVENT:
        DisconnectSequence();
        break;
    case MICROPHONE_TIMER_DONE_EVENT:
        OnMicrophoneTimerDone(key);
        break;
    case MONITOR_VOICE_ON_EVENT:
        OnMonitorVoice(record.GetCustomerNO(), true);
        break;
    case MONITOR_VOICE_OFF_EVENT:
        OnMonitorVoice(record.GetCustomerNO(), false);
        break;
    case SPEAKER_CONN_TIMER_DONE_EVENT:
        OnSpeakerConnTimerDone(key);
        break;
    default:
        break;
    }
}

// The caller's key is looked at first: a station leg holding the same key
// never sees the caller's expiry. An empty key names no entry (every key a
// session arms has a tick count), so it reaches no leg.
void CallSession::OnTimerADone(const std::string& key)
{
    if (key.empty())
        return;
    if (key == CallerTimerAKey) {
        SendEvent("TimerA Done EVENT.Key:" + key);
        ProcessCallerSipTimerADone();
        return;
    }
    for (int leg = 0; leg < CalledLegCount(); ++leg) {
        if (TimerAKey[static_cast<size_t>(leg)] != key)
            continue;
        SendEvent("TimerA Done EVENT.Key:" + key, leg);
        ProcessCalledSipTimerADone(leg);
    }
}

// A request may open a new call on a caller leg reserved for it; a response
// belongs only to the leg whose dialog has its Call-ID. Anything else is dropped.
void CallSession::OnSipMessage(const CallSessionEventData& record, bool isRequest)
{
    const std::string callID = record.GetKey();
    const std::string remoteIP = record.GetRemoteIP();
    const std::string message = record.GetSipMessage();
    SipLines = SplitLines(message);
    RecvSourceAddress = remoteIP;
    const std::string firstLine = SipLines.empty() ? "" : SipLines.front();
    const int callerState = UaState[CALLER_INDEX];
    const bool callerReserved = isRequest && (callerState == INCOMING || callerState == REGISTING);
    if (callID == UaDialog[CALLER_INDEX]->GetCallID() || callerReserved) {
        SendEvent(remoteIP, "Recv SIP:" + firstLine);
        DecodeSipMessageFromCaller(remoteIP, record.GetRemotePort());
        return;
    }
    // A station leg without a dialog has no Call-ID to match.
    for (int leg = 0; leg < CalledLegCount() && !callID.empty(); ++leg) {
        if (UaDialog[static_cast<size_t>(leg)]->GetCallID() != callID)
            continue;
        SipLines = SplitLines(message);
        SendEvent(leg, remoteIP, "Recv SIP:" + firstLine);
        DecodeSipMessageFromCalled(leg);
    }
}

void CallSession::OnDirectCallFree()
{
    SendEvent("DIRECT CALL FREE EVENT.");
    if (Flow != FLOW_DIRECT_PROMPT_MUSIC && Flow != FLOW_DIRECT_LIVE)
        return;
    StopSpeaker();
    StopMicrophone();
    ResumeConnectedLegs();
    StopCalledVoicePlayer(true);
    StartCalledVoicePlayer(CustomerInfo.DirectEndWave, false, false);
    WriteBroadcastLog();
    Flow = FLOW_DIRECT_END_MUSIC;
}

void CallSession::OnStartBroadcast(const CallSessionEventData& record)
{
    if (Flow == FLOW_DIRECT_INVITING) {
        SendEvent("Direct Broadcast Group: " + record.GetKey() + " PromptMusic: " + record.GetRemoteIP() +
                  " Volume:" + std::to_string(record.GetRemotePort()));
        ProcessDirectBroadcast(record.GetKey(), record.GetRemoteIP(), record.GetRemotePort());
        return;
    }
    if (Flow != FLOW_PLAN_INVITING)
        return;
    const CallSessionCustomerInfo& info = CustomerInfo;
    if (info.PlaySource == 0) {
        SendEvent("Plan Broadcast Group: " + info.PlanTargetID + " PromptMusic: " + info.PlanPromptMusic +
                  " planMusic: " + info.PlanMusic + " EndMusic: " + info.PlanEndMusic +
                  " Volume:" + std::to_string(info.Volume) + " Pre-Silence:" + std::to_string(info.DelayPlayTime) +
                  " Repeat:" + std::to_string(info.RepeatTime));
    } else if (info.PlaySource == 1) {
        SendEvent("Plan Broadcast Group: " + info.PlanTargetID + " MicrophoneName: " + info.MicrophoneSource +
                  " MicrophoneTime: " + std::to_string(info.PlayMicrophoneTime));
    }
    ProcessPlanBroadcast();
}

void CallSession::OnWavePlayDone(bool callerPlayer)
{
    const std::string side = callerPlayer ? "Caller" : "Called";
    SendEvent(side + " Wave File Play Done EVENT.");
    int64_t maxima[4] = {};
    {
        std::lock_guard guard(m_playerLock);
        if (const WaveFileReader* player = callerPlayer ? CallerPlayer.get() : CalledPlayer.get()) {
            maxima[0] = player->maxWatingTime;
            maxima[1] = player->maxWatingTime2;
            maxima[2] = player->maxSendTime;
            maxima[3] = player->fullRunTime;
        }
    }
    const char* names[4] = {"maxWatingTime:", "maxWatingTime2:", "maxSendTime:", "fullRunTime:"};
    for (int i = 0; i < 4; ++i)
        SendEvent(side + " Wave Player " + names[i] + std::to_string(maxima[i]));
    if (!callerPlayer)
        ProcessCalledWavePlayDone();
    else if (UaState[CALLER_INDEX] == CONNECTED)
        ProcessCallerWavePlayDone();
}

void CallSession::OnMicrophoneTimerDone(const std::string& key)
{
    SendEvent("Microphone Timer Done EVENT. Key:" + key);
    if (key != MicrophoneTimerKey)
        return;
    MicrophoneTimerKey.clear();
    StopMicrophone();
    ResumeConnectedLegs();
    StopCalledVoicePlayer(true);
    const std::string& endWave = CustomerInfo.PlanEndWave;
    StartCalledVoicePlayer(endWave.empty() ? CustomerInfo.PlanEndMusic : endWave, false, false);
    WriteBroadcastLog();
    Flow = FLOW_PLAN_END_MUSIC;
}

void CallSession::OnMonitorVoice(const std::string& customerNO, bool on)
{
    SendEvent(on ? "MONITOR VOICE ON." : "MONITOR VOICE OFF.");
    for (int leg = 0; leg < CalledLegCount(); ++leg) {
        SipUaDialogState& dialog = *UaDialog[static_cast<size_t>(leg)];
        if (UaState[static_cast<size_t>(leg)] != CONNECTED || dialog.GetCustomerNO() != customerNO)
            continue;
        dialog.SetMonitor(on ? 1 : 0);
        if (on)
            continue;
        // The leg's receive thread may be handing one more packet to the writer.
        Sleep(MonitorOffPauseMs);
        if (MonitorWriter)
            MonitorWriter->ClearBuffer();
    }
}

// The 50 ms connection poll of console and schedule broadcasts: the prompt
// starts once nobody is still being invited, or after ConnectionWaitSeconds
// with the stations that have answered. While nobody has answered yet the
// poll goes on as long as a station still rings, so that a late answer
// starts the prompt even when the other stations then fail.
void CallSession::OnSpeakerConnTimerDone(const std::string& key)
{
    SendEvent("Sperker Conn Timer Done EVENT. Key:" + key);
    if (key != SpeakerConnTimerKey)
        return;
    SpeakerConnTimerKey.clear();
    const bool waiting = m_wiring.ZoneTime->GetSeconds() < CustomerInfo.InviteStartTime + ConnectionWaitSeconds;
    if (HasCalledInviting() && (waiting || !HasCalledConnected())) {
        StartSpeakerConnTimer();
        return;
    }
    if (!HasCalledConnected())
        return;
    if (Flow == FLOW_DIRECT_INVITING) {
        Flow = FLOW_DIRECT_PROMPT_MUSIC;
        StationSendPacket->InitRTPPacket();
        StartCalledVoicePlayer(CustomerInfo.DirectPromptWave, false, false);
    } else if (Flow == FLOW_PLAN_INVITING) {
        Flow = FLOW_PLAN_PROMPT_MUSIC;
        StationSendPacket->InitRTPPacket();
        const std::string& promptWave = CustomerInfo.PlanPromptWave;
        StartCalledVoicePlayer(promptWave.empty() ? CustomerInfo.PlanPromptMusic : promptWave, false, false);
    }
}

void CallSession::ResumeConnectedLegs()
{
    for (int leg = 0; leg < CalledLegCount(); ++leg) {
        if (UaState[static_cast<size_t>(leg)] == CONNECTED)
            UaDialog[static_cast<size_t>(leg)]->SetRtpResume(1);
    }
}

// The seat monitor's Reset: everything back to idle at once. The peers are
// told first, so that no loudspeaker stays in a call that nobody sends to any
// more: a ringing station gets a CANCEL, a connected one a BYE, the caller
// what its flow calls for, and the broadcast gets its log row once. Their
// answers are not waited for: the legs are freed at once and answers that
// come later find no dialog. No file is deleted. Besides the players and
// sockets it also releases the sound devices and the schedule and poll
// timers, so that the next microphone broadcast finds the capture device
// free, and it ends an earthquake alarm, so that the next alarm is not
// refused for good.
void CallSession::ClearSequence()
{
    StopMicrophoneTimer();
    StopSpeakerConnTimer();
    StopSpeaker();
    StopMicrophone();
    StopCallerVoicePlayer(true);
    StopCallerRtpPort();
    StopCalledVoicePlayer(true);
    EndCallerSide();
    for (int leg = 0; leg < CalledLegCount(); ++leg)
        SignOffStationLeg(leg);
    EndEarthquakeAlarm();
    ClearCustomerInfo();
    ClearRuntimeDataForCaller();
    for (int leg = 0; leg < CalledLegCount(); ++leg) {
        ClearRuntimeDataForCalled(leg);
        StopCalledRtpPort(leg);
    }
}

// The reset's last word to one station leg: CANCEL while it rings, BYE once it
// has answered; its timers are stopped, since nobody waits for the answer.
void CallSession::SignOffStationLeg(int leg)
{
    StopCalledTimerA(leg);
    StopCalledProgressTimer(leg);
    if (IsLegInviting(leg)) {
        SendCancelToCalled(leg);
        return;
    }
    const int state = UaState[static_cast<size_t>(leg)];
    if (state != CONNECTING && state != CONNECTED)
        return;
    SipUaDialogState& dialog = *UaDialog[static_cast<size_t>(leg)];
    dialog.IncLocalCSeq();
    dialog.NewBranch();
    SendByeToCalled(leg);
    if (m_wiring.Console != nullptr)
        m_wiring.Console->SetStationSound(UaInfo[static_cast<size_t>(leg)].UserInfo, "");
}

void CallSession::DisconnectSequence()
{
    SendEvent("Call Disconnect EVENT.");
    StopMicrophoneTimer();
    StopSpeaker();
    StopMicrophone();
    StopCallerVoicePlayer(true);
    StopCallerRtpPort();
    StopCalledVoicePlayer(true);
    DeleteConvertedFiles();
    EndCallerSide();
    EndEarthquakeAlarm();
    ClearCustomerInfo();
    ClearRuntimeDataForCaller();
    for (int leg = 0; leg < CalledLegCount(); ++leg)
        ReleaseStationLeg(leg);
}

void CallSession::DeleteConvertedFiles()
{
    const CallSessionCustomerInfo& info = CustomerInfo;
    for (const std::string* file :
         {&info.DirectPromptWave, &info.DirectEndWave, &info.PlanPromptWave, &info.PlanMusicWave, &info.PlanEndWave,
          &info.IvrPromptWave, &info.IvrEndWave, &info.Caller.PromptWave, &info.Caller.EndWave}) {
        if (file->empty())
            continue;
        std::error_code ignored;
        std::filesystem::remove(*file, ignored);
    }
}

// The caller side by flow; the end-music flows wrote their row when the end music began.
void CallSession::EndCallerSide()
{
    switch (Flow) {
    case FLOW_IVR_PASSWORD:
    case FLOW_IVR_TARGET:
    case FLOW_IVR_BEEP:
    case FLOW_IVR_INVITING:
    case FLOW_IVR_LIVE:
    case FLOW_P2P_PROMPT_MUSIC:
    case FLOW_P2P_LIVE: {
        SipUaDialogState& caller = *UaDialog[CALLER_INDEX];
        caller.IncLocalCSeq();
        caller.NewBranch();
        SendByeToCaller();
        if (Flow != FLOW_IVR_PASSWORD && Flow != FLOW_IVR_TARGET)
            WriteBroadcastLog();
        break;
    }
    case FLOW_P2P_INVITING:
        SendErrorForInviteToCaller(486, "Busy Here.");
        WriteBroadcastLog();
        break;
    case FLOW_DIRECT_INVITING:
    case FLOW_DIRECT_PROMPT_MUSIC:
    case FLOW_DIRECT_LIVE:
    case FLOW_PLAN_INVITING:
    case FLOW_PLAN_PROMPT_MUSIC:
    case FLOW_PLAN_PLAYING:
        WriteBroadcastLog();
        break;
    default:
        break;
    }
}

// An inviting leg is cancelled, a connected one hung up; both then wait for
// the station's answer with Timer A running.
void CallSession::ReleaseStationLeg(int leg)
{
    const auto index = static_cast<size_t>(leg);
    SipUaDialogState& dialog = *UaDialog[index];
    if (IsLegInviting(leg)) {
        StopCalledRtpPort(leg);
        StopCalledProgressTimer(leg);
        CancelInvitingStation(leg);
        return;
    }
    const int state = UaState[index];
    if (state != CONNECTING && state != CONNECTED)
        return;
    SendEvent("Send Called Rtp to " + dialog.GetRemoteRtpAddress() + ":" + std::to_string(dialog.GetRemoteRtpPort()) +
                  " Count:" + std::to_string(SentRtpCount[index].load()),
              leg);
    StopCalledRtpPort(leg);
    HangUpStationAndForgetSound(leg);
}

// CANCEL to an inviting station, which then waits for its answer with Timer A running.
void CallSession::CancelInvitingStation(int leg)
{
    const auto index = static_cast<size_t>(leg);
    UaState[index] = CANCELLING;
    SendCancelToCalled(leg);
    RetransCount[index] = 0;
    StartCalledTimerA(leg);
}

// BYE to a connected station; its entry leaves the station sound list.
void CallSession::HangUpStationAndForgetSound(int leg)
{
    HangUpStation(leg);
    if (m_wiring.Console != nullptr)
        m_wiring.Console->SetStationSound(UaInfo[static_cast<size_t>(leg)].UserInfo, "");
}

// The tick count as an unsigned decimal followed by the owner's suffix.
std::string CallSession::MakeTimerKey(const std::string& suffix) const
{
    const uint32_t tick = m_wiring.Tick ? m_wiring.Tick() : GetTickCount();
    return std::to_string(tick) + suffix;
}

} // namespace zelmora
