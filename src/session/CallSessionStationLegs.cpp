#include "session/CallSession.h"

#include "config/ConsoleServices.h"
#include "config/WindowMessages.h"
#include "media/RTPPacket.h"
#include "media/UDPSource.h"
#include "runtime/SipTimer.h"
#include "runtime/ZoneTimeData.h"
#include "session/BroadcastKind.h"
#include "session/SessionSipLines.h"
#include "sipstack/AudioInformation.h"
#include "sipstack/SDPPacket.h"
#include "sipstack/SipUaDialogState.h"

namespace zelmora {
namespace {

constexpr int kCallProgressMs = 6000;
// After a station accepted our CANCEL, the time its 487 has to come.
constexpr int kWaitFor487Ms = 2000;
constexpr uint8_t kPayloadPCMA = 8;

bool IsCallerWaiting(int state)
{
    return state == PROCEEDING || state == ALERTING || state == PROGRESS;
}

// Later requests of the leg carry the station's To tag.
void AppendRemoteTag(SipUaDialogState& dialog)
{
    const std::string tag = dialog.GetRemoteTag();
    if (!tag.empty())
        dialog.SetRemoteUri(dialog.GetRemoteUri() + ";tag=" + tag);
}

} // namespace

// A station's requests count only in its dialog: a BYE on a connected or
// hanging-up leg, any other request on a connected one. Its answers count
// only when they belong to the leg's current request.
void CallSession::HandleCalledMessage(int leg)
{
    const auto index = static_cast<size_t>(leg);
    const SipUaDialogState& dialog = *UaDialog.at(index);
    const int state = UaState[index];
    if (RecvStartLine.Kind == SIP_START_REQUEST) {
        if (RecvFrom.GetTag() != dialog.GetRemoteTag() || RecvCallID != dialog.GetCallID())
            return;
        if (RecvStartLine.Method != SIP_METHOD_BYE) {
            if (state == CONNECTED)
                AnswerStationRequest(leg);
        } else if (state == CONNECTED) {
            ProcessCalledBye(leg);
        } else if (state == DISCONNECTING) {
            AnswerCrossingBye(leg);
        }
        return;
    }
    if (RecvFrom.GetTag() != dialog.GetLocalTag() || RecvCallID != dialog.GetCallID() ||
        RecvCSeq.Number != dialog.GetLocalCSeq())
        return;
    const int code = RecvStartLine.StatusCode;
    if (code == 100) {
        if (state == CALL_OUT)
            ProcessCalledRS_100(leg);
    } else if (code == 180 || code == 183) {
        if (state == CALL_OUT || state == PROCEEDING)
            code == 180 ? ProcessCalledRS_180(leg) : ProcessCalledRS_183(leg);
    } else if (code > 100 && code < 200) {
        // 181, 182 and the other provisional answers: the station is still
        // trying; it gets more time but no ACK, which only a final answer takes.
        if (IsInvitingState(state)) {
            try {
                ProcessCalledProvisional(leg, static_cast<CALL_STATE>(state));
            } catch (const std::exception& error) {
                ReportError("CallSession::DecodeSipMessageFromCalled", __LINE__, error.what());
            }
        }
    } else if (code == 200) {
        ProcessCalledRS_200(leg);
    } else if (code == 487) {
        ProcessCalledRS_487(leg);
    } else {
        ProcessCalledRS_Other(leg);
    }
}

void CallSession::ProcessCalledProvisional(int leg, CALL_STATE newState)
{
    StopCalledTimerA(leg);
    TakeCalledDialogData(leg);
    RenewCalledProgressTimer(leg);
    UaState[static_cast<size_t>(leg)] = newState;
}

void CallSession::ProcessCalledRS_100(int leg)
{
    try {
        ProcessCalledProvisional(leg, PROCEEDING);
    } catch (const std::exception& error) {
        ReportError("CallSession::ProcessCalledRS_100", __LINE__, error.what());
    }
}

void CallSession::ProcessCalledRS_180(int leg)
{
    try {
        ProcessCalledProvisional(leg, ALERTING);
        RelayRingingToCaller();
    } catch (const std::exception& error) {
        ReportError("CallSession::ProcessCalledRS_180", __LINE__, error.what());
    }
}

void CallSession::ProcessCalledRS_183(int leg)
{
    try {
        UaState[static_cast<size_t>(leg)] = PROGRESS;
        ProcessCalledProvisional(leg, PROGRESS);
        RelayRingingToCaller();
    } catch (const std::exception& error) {
        ReportError("CallSession::ProcessCalledRS_183", __LINE__, error.what());
    }
}

// A dial-in peer or ATA caller still waiting hears the ringing.
void CallSession::RelayRingingToCaller()
{
    if (Flow != FLOW_P2P_INVITING || UaState[CALLER_INDEX] != PROCEEDING)
        return;
    Send180ToCaller();
    UaState[CALLER_INDEX] = ALERTING;
}

void CallSession::ProcessCalledRS_200(int leg)
{
    try {
        const auto index = static_cast<size_t>(leg);
        const int state = UaState[index];
        switch (RecvCSeq.Method) {
        case SIP_METHOD_INVITE:
            if (IsInvitingState(state)) {
                ProcessCalled200ForInvite(leg);
            } else if (state == CONNECTED) {
                // The station did not get our ACK: once more, in a transaction of its own.
                UaDialog[index]->NewBranch();
                SendAckFor200ToCalled(leg);
            } else if (state == CANCELLING || state == CANCELED) {
                ProcessCalled200Crossing(leg);
            }
            break;
        case SIP_METHOD_BYE:
            if (state == DISCONNECTING) {
                StopCalledTimerA(leg);
                UaState[index] = IDLE;
                ClearRuntimeDataForCalled(leg);
            }
            break;
        case SIP_METHOD_CANCEL:
            if (state == CANCELLING) {
                StopCalledTimerA(leg);
                UaState[index] = CANCELED;
                StartCalledTimerA(leg, kWaitFor487Ms);
            }
            break;
        default:
            break;
        }
    } catch (const std::exception& error) {
        ReportError("CallSession::ProcessCalledRS_200", __LINE__, error.what());
    }
}

void CallSession::ProcessCalled200ForInvite(int leg)
{
    const auto index = static_cast<size_t>(leg);
    SipUaDialogState& dialog = *UaDialog[index];
    StopCalledProgressTimer(leg);
    StopCalledTimerA(leg);
    TakeCalledDialogData(leg);
    AppendRemoteTag(dialog);
    dialog.NewBranch();
    if (!StartCalledMedia(leg)) {
        EndStationWithoutAnswer(leg);
        return;
    }
    SendAckFor200ToCalled(leg);
    UaState[index] = CONNECTED;
    if (m_wiring.Console != nullptr) {
        const std::string customerNO = dialog.GetCustomerNO();
        if (!customerNO.empty() && customerNO == m_wiring.Console->GetMonitoredStation())
            dialog.SetMonitor(1);
        m_wiring.Console->SetStationSound(UaInfo[index].UserInfo, "-2");
    }
    StartStationPrompt(leg);
}

// The station answered while our CANCEL was on its way: the CANCEL can no
// longer end the call, so the answer is acknowledged and the call hung up,
// rather than leaving the loudspeaker off-hook with nobody talking to it.
void CallSession::ProcessCalled200Crossing(int leg)
{
    SipUaDialogState& dialog = *UaDialog.at(static_cast<size_t>(leg));
    StopCalledTimerA(leg);
    TakeCalledDialogData(leg);
    AppendRemoteTag(dialog);
    dialog.NewBranch();
    SendAckFor200ToCalled(leg);
    HangUpStation(leg);
}

// A 200 without an SDP answer to our offer (RFC 3264): the station took
// the call but can receive nothing. Its 200 is acknowledged, then the call
// is hung up and the station counted as failed.
void CallSession::EndStationWithoutAnswer(int leg)
{
    SendEvent("Station answered without SDP.", leg);
    SendAckFor200ToCalled(leg);
    AddFailedStation(leg);
    HangUpStation(leg);
    if (!HasCalledActive())
        OnLastStationGone(488, "Not Acceptable Here");
}

// The station hangs up while our own BYE is on its way: both BYEs are
// answered; the leg still waits for the answer to ours.
void CallSession::AnswerCrossingBye(int leg)
{
    UaDialog[static_cast<size_t>(leg)]->SetRemoteCSeq(RecvCSeq.Number);
    Send200ForByeToCalled(RecvViaText, leg);
}

// The BYE in a transaction of its own, Timer A waiting for its 200.
void CallSession::HangUpStation(int leg)
{
    const auto index = static_cast<size_t>(leg);
    SipUaDialogState& dialog = *UaDialog.at(index);
    StartCalledTimerA(leg);
    RetransCount[index] = 0;
    dialog.IncLocalCSeq();
    dialog.NewBranch();
    SendByeToCalled(leg);
    UaState[index] = DISCONNECTING;
}

// The station's audio goes where its answer says (a station behind NAT: see
// StationRtpAddress), and only when it takes PCMA; any other answer leaves
// the leg's media as it was. False when the 200 has no SDP answer that can
// be read.
bool CallSession::StartCalledMedia(int leg)
{
    const auto index = static_cast<size_t>(leg);
    SDPPacket& answer = *CallerSdp;
    answer.Clear();
    if (RecvBody.empty())
        return false;
    try {
        if (answer.Decode(session_text::JoinLines(RecvBody)) != SDP_OK)
            return false;
    } catch (const std::exception& error) {
        ReportError("CallSession::ProcessCalledRS_200", __LINE__, error.what());
        return false;
    }
    if (answer.PCMA == 0)
        return true;
    SipUaDialogState& dialog = *UaDialog[index];
    const int64_t now = m_wiring.ZoneTime->GetSeconds();
    const auto restartCounters = [&] {
        dialog.SetSpareValue1(0);
        dialog.SetSpareValue2(0);
        dialog.SetSentPackets(0);
        dialog.SetLastRtpTime(now);
    };
    if (!TakeSdpMedia(leg, answer.ConnAddress, answer.MediaPort) && dialog.GetPayloadType() == kPayloadPCMA) {
        restartCounters();
        return true;
    }
    StopCalledRtpPort(leg);
    dialog.SetPayloadType(kPayloadPCMA);
    if (m_wiring.AudioInfo != nullptr && m_wiring.AudioInfo->GetTelephoneEvent() != 0)
        dialog.SetTelephoneEvent(answer.TelephoneEvent);
    dialog.SetTelephoneEventPayload(static_cast<uint8_t>(answer.TelephoneEventPayload & 0xFF));
    restartCounters();
    // A host name is no address the socket can send to.
    const std::string address = dialog.GetRemoteRtpAddress();
    if (address.empty() || answer.ConnAddress == "0.0.0.0")
        return true;
    if (UDPSource* source = RtpSource[index].get()) {
        source->SetRecvEnabled(true);
        source->SetSendEnabled(true);
    }
    SendEvent("Start Called RTP Port.", leg);
    return true;
}

// What an answering station moves on, by flow.
void CallSession::StartStationPrompt(int /*leg*/)
{
    const CallSessionCustomerInfo& info = CustomerInfo;
    switch (Flow) {
    case FLOW_IVR_INVITING:
        StopCalledVoicePlayer(true);
        Flow = FLOW_IVR_BEEP;
        SwitchCallerReceiveRtp(false);
        StationSendPacket->InitRTPPacket();
        StartCalledVoicePlayer(info.IvrPromptWave.empty() ? info.IvrPromptMusic : info.IvrPromptWave, false, false);
        break;
    case FLOW_P2P_INVITING:
        if (UaState[CALLER_INDEX] == ALERTING || UaState[CALLER_INDEX] == PROCEEDING) {
            Send200ForInviteToCaller();
            UaState[CALLER_INDEX] = CONNECTING;
            StartCallerTimerA(TimerAMs);
        }
        break;
    case FLOW_DIRECT_INVITING:
        if (HasCalledInviting())
            break;
        StopSpeakerConnTimer();
        Flow = FLOW_DIRECT_PROMPT_MUSIC;
        StationSendPacket->InitRTPPacket();
        StartCalledVoicePlayer(info.DirectPromptWave, false, false);
        break;
    case FLOW_PLAN_INVITING:
        if (HasCalledInviting())
            break;
        StopSpeakerConnTimer();
        Flow = FLOW_PLAN_PROMPT_MUSIC;
        StationSendPacket->InitRTPPacket();
        StartCalledVoicePlayer(info.PlanPromptWave.empty() ? info.PlanPromptMusic : info.PlanPromptWave, false,
                               false);
        break;
    default:
        if (UaState[CALLER_INDEX] == PROCEEDING) {
            Flow = FLOW_IVR_BEEP;
            Send180ToCaller();
            UaState[CALLER_INDEX] = ALERTING;
            Send200ForInviteToCaller();
            UaState[CALLER_INDEX] = CONNECTING;
            StartCallerTimerA(TimerAMs);
        }
        break;
    }
}

void CallSession::ProcessCalledRS_487(int leg)
{
    try {
        const auto index = static_cast<size_t>(leg);
        if (RecvCSeq.Method != SIP_METHOD_INVITE || UaState[index] != CANCELED)
            return;
        SipUaDialogState& dialog = *UaDialog[index];
        StopCalledTimerA(leg);
        UaState[index] = TERMINATED;
        dialog.SetRemoteTag(RecvTo.GetTag());
        AppendRemoteTag(dialog);
        SendAckFor487ToCalled(leg);
        UaState[index] = IDLE;
        ClearRuntimeDataForCalled(leg);
    } catch (const std::exception& error) {
        ReportError("CallSession::ProcessCalledRS_487", __LINE__, error.what());
    }
}

// The station refuses the call.
void CallSession::ProcessCalledRS_Other(int leg)
{
    try {
        if (RecvCSeq.Method != SIP_METHOD_INVITE || !IsLegInviting(leg))
            return;
        StopCalledProgressTimer(leg);
        StopCalledTimerA(leg);
        TakeCalledDialogData(leg);
        // The ACK belongs to the refusal's transaction: its To carries the station's tag.
        AppendRemoteTag(*UaDialog[static_cast<size_t>(leg)]);
        SendAckForErrorToCalled(leg);
        StopCalledRtpPort(leg);
        AddFailedStation(leg);
        ClearRuntimeDataForCalled(leg);
        if (!HasCalledActive())
            OnLastStationGone(486, "Busy Here.");
    } catch (const std::exception& error) {
        ReportError("CallSession::ProcessCalledRS_Other", __LINE__, error.what());
    }
}

// The station hangs up.
void CallSession::ProcessCalledBye(int leg)
{
    const auto index = static_cast<size_t>(leg);
    if (m_wiring.Console != nullptr)
        m_wiring.Console->SetStationSound(UaInfo[index].UserInfo, "");
    UaState[index] = DISCONNECTING;
    UaDialog[index]->SetRemoteCSeq(RecvCSeq.Number);
    StopCalledRtpPort(leg);
    Send200ForByeToCalled(RecvViaText, leg);
    ClearRuntimeDataForCalled(leg);
    if (!HasCalledActive())
        OnLastStationGone(486, "Busy Here.");
}

void CallSession::TakeCalledDialogData(int leg)
{
    SipUaDialogState& dialog = *UaDialog.at(static_cast<size_t>(leg));
    dialog.SetRemoteTag(RecvTo.GetTag());
    if (!RecvRouteList.empty())
        dialog.SetRouteSet(session_text::JoinLines(RecvRouteList));
    if (!RecvContact.URL.Host.empty())
        dialog.SetRemoteTarget(EncodeSipURL(RecvContact.URL));
}

// A running entry is pushed 6000 ms ahead under its own key; otherwise one starts.
void CallSession::RenewCalledProgressTimer(int leg)
{
    std::string& key = ProgressKey.at(static_cast<size_t>(leg));
    if (key.empty()) {
        StartTimerEntry(m_wiring.CallProgressTimer, key, "OUT" + std::to_string(leg), kCallProgressMs);
        SendEvent("Called Progress Timer Start.Key:" + key, leg);
        return;
    }
    if (m_wiring.CallProgressTimer != nullptr)
        m_wiring.CallProgressTimer->AddTimer(m_wiring.Seat, key, kCallProgressMs);
    SendEvent("Called Progress Timer Update.Key:" + key, leg);
}

// The station's display name joins the failure list of the running broadcast.
void CallSession::AddFailedStation(int leg)
{
    AddFailedName(UaInfo.at(static_cast<size_t>(leg)).DisplayName);
}

// Written when the broadcast's row is: a station still ringing then is
// cancelled or hears at most the end music, never the broadcast itself.
void CallSession::AddRingingStationsToFailed()
{
    for (int leg = 0; leg < CalledLegCount(); ++leg) {
        if (IsLegInviting(leg))
            AddFailedStation(leg);
    }
}

// Written when the broadcast's row is: a connected station that never sent a
// packet and whose audio kept being refused (by the network's unreachable
// errors, or at the send itself) heard nothing, whatever its 200 said.
void CallSession::AddUnreachableStationsToFailed()
{
    const bool chinese = m_wiring.Console != nullptr && m_wiring.Console->GetLanguage() == 1;
    for (int leg = 0; leg < CalledLegCount(); ++leg) {
        const auto index = static_cast<size_t>(leg);
        if (UaState[index] == CONNECTED && UaDialog[index]->GetReceivedPackets() == 0 &&
            LegReach[index].KeptFailing())
            AddFailedName(UaInfo[index].DisplayName + (chinese ? " (無法送達)" : " (unreachable)"));
    }
}

void CallSession::AddFailedName(const std::string& name)
{
    std::string* list = nullptr;
    const int flow = Flow;
    if (flow >= FLOW_IVR_INVITING && flow <= FLOW_IVR_LIVE)
        list = &CustomerInfo.IvrFailedStations;
    else if (flow >= FLOW_P2P_INVITING && flow <= FLOW_P2P_LIVE)
        list = &CustomerInfo.Called.FailedStations;
    else if (flow >= FLOW_DIRECT_INVITING && flow <= FLOW_DIRECT_LIVE)
        list = &CustomerInfo.DirectFailedStations;
    else if (flow >= FLOW_PLAN_INVITING && flow <= FLOW_PLAN_PLAYING)
        list = &CustomerInfo.PlanFailedStations;
    if (list == nullptr)
        return;
    *list = list->empty() ? name : *list + "," + name;
}

// The broadcast has lost its last station, whichever way it went: refused,
// hung up, never answered or cancelled for ringing too long. A waiting
// dial-in caller gets the final answer given; everything else ends as its
// flow requires.
void CallSession::OnLastStationGone(int statusCode, const std::string& reason)
{
    if (IsCallerWaiting(UaState[CALLER_INDEX])) {
        DeleteConvertedFiles();
        CustomerInfo.Called.LeaveTime = m_wiring.ZoneTime->GetSeconds();
        WriteBroadcastLog();
        UaState[CALLER_INDEX] = CALL_ERROR;
        SendErrorForInviteToCaller(statusCode, reason);
        ClearCustomerInfo();
        RetransCount[CALLER_INDEX] = 0;
        StartCallerTimerA(TimerAMs);
        return;
    }
    switch (Flow) {
    case FLOW_IVR_INVITING:
        StopCallerVoicePlayer(true);
        DeleteConvertedFiles();
        CustomerInfo.Called.LeaveTime = m_wiring.ZoneTime->GetSeconds();
        StopCallerRtpPort();
        WriteBroadcastLog();
        ClearCustomerInfo();
        HangUpCaller();
        break;
    case FLOW_IVR_BEEP:
    case FLOW_IVR_LIVE:
    case FLOW_P2P_PROMPT_MUSIC:
    case FLOW_P2P_LIVE:
        StopCalledVoicePlayer(true);
        DeleteConvertedFiles();
        WriteBroadcastLog();
        ClearCustomerInfo();
        StopCallerVoicePlayer(true);
        StopCallerRtpPort();
        HangUpCaller();
        break;
    case FLOW_IVR_END_MUSIC:
    case FLOW_P2P_END_MUSIC:
        // The caller has gone and the row was written when the end music began.
        StopCalledVoicePlayer(true);
        DeleteConvertedFiles();
        ClearCustomerInfo();
        break;
    case FLOW_DIRECT_INVITING:
    case FLOW_DIRECT_PROMPT_MUSIC:
    case FLOW_DIRECT_LIVE:
    case FLOW_DIRECT_END_MUSIC:
    case FLOW_PLAN_INVITING:
    case FLOW_PLAN_PROMPT_MUSIC:
    case FLOW_PLAN_PLAYING:
    case FLOW_PLAN_END_MUSIC:
        EndConsoleOrPlanBroadcast();
        break;
    default:
        break;
    }
}

// A console or schedule broadcast without stations: everything that may
// play is stopped, the console page learns why, and the session is idle.
void CallSession::EndConsoleOrPlanBroadcast()
{
    const int flow = Flow;
    StopSpeakerConnTimer();
    StopMicrophoneTimer();
    StopCalledVoicePlayer(true);
    StopSpeaker();
    StopMicrophone();
    StopCallerVoicePlayer(true);
    StopCallerRtpPort();
    if (flow == FLOW_DIRECT_INVITING)
        PostBroadcastMessage(WM_GROUP_BROADCAST_FAILED, WM_DEVICE_BROADCAST_FAILED);
    else if (flow == FLOW_DIRECT_PROMPT_MUSIC || flow == FLOW_DIRECT_LIVE)
        PostBroadcastMessage(WM_GROUP_BROADCAST_DISCONNECTED, WM_DEVICE_BROADCAST_DISCONNECTED);
    DeleteConvertedFiles();
    // The end music began with the broadcast's row: a second one would count the broadcast twice.
    if (flow != FLOW_DIRECT_END_MUSIC && flow != FLOW_PLAN_END_MUSIC)
        WriteBroadcastLog();
    if (flow >= FLOW_PLAN_INVITING)
        EndEarthquakeAlarm();
    ClearCustomerInfo();
    ClearUaInboundInfo();
    ClearRuntimeDataForCaller();
}

void CallSession::PostBroadcastMessage(int groupMessage, int deviceMessage)
{
    if (m_wiring.Console == nullptr)
        return;
    if (CustomerInfo.BroadcastKind == DIRECT_GROUPS_BROADCAST)
        m_wiring.Console->PostWindowMessage(groupMessage, GetSeat());
    else if (CustomerInfo.BroadcastKind == DIRECT_STATIONS_BROADCAST)
        m_wiring.Console->PostWindowMessage(deviceMessage, GetSeat());
}

// A connected dial-in caller is hung up; its 200 or its Timer A frees the leg.
void CallSession::HangUpCaller()
{
    StartCallerTimerA(TimerAMs);
    RetransCount[CALLER_INDEX] = 0;
    SipUaDialogState& caller = *UaDialog[CALLER_INDEX];
    caller.IncLocalCSeq();
    caller.NewBranch();
    SendByeToCaller();
    UaState[CALLER_INDEX] = DISCONNECTING;
}

} // namespace zelmora
