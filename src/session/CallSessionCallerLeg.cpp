#include "session/CallSession.h"

#include "config/ConsoleServices.h"
#include "media/RTPPacket.h"
#include "media/UDPSource.h"
#include "platform/DateTimeText.h"
#include "runtime/MiscellaneousInfo.h"
#include "runtime/TextHelpers.h"
#include "runtime/ZoneTimeData.h"
#include "session/BroadcastKind.h"
#include "session/SessionSipLines.h"
#include "sipstack/SDPPacket.h"
#include "sipstack/SdpDirection.h"
#include "sipstack/NonceKeyCache.h"

#include <cstdio>
#include <filesystem>

namespace zelmora {
namespace {

void DeleteFileIfNamed(const std::string& file)
{
    if (file.empty())
        return;
    std::error_code ignored;
    std::filesystem::remove(file, ignored);
}

// The value of the first "name=value" line with this name, trimmed; "" when none.
std::string ValueOfLine(const std::vector<std::string>& lines, const std::string& name)
{
    for (const std::string& line : lines) {
        const size_t equals = line.find('=');
        if (equals != std::string::npos && TrimText(line.substr(0, equals)) == name)
            return TrimText(line.substr(equals + 1));
    }
    return "";
}

} // namespace

int64_t CallSession::SessionSeconds() const
{
    return m_wiring.ZoneTime->GetSeconds();
}

// Requests by method, responses by status code; only messages of the
// caller's dialog count. Once the caller is answered its dialog exists
// (RFC 3261 12.1.1), whether or not its ACK has come.
void CallSession::HandleCallerMessage(const std::string& remoteIP, int remotePort)
{
    if (RecvStartLine.Kind == SIP_START_RESPONSE) {
        HandleCallerResponse();
        return;
    }
    const int state = UaState[CALLER_INDEX];
    if (RecvStartLine.Method == SIP_METHOD_INVITE && state == INCOMING) {
        ProcessCallerInvite(remoteIP, remotePort);
        return;
    }
    const SipUaDialogState& caller = *UaDialog[CALLER_INDEX];
    if (RecvFrom.GetTag() != caller.GetRemoteTag() || RecvCallID != caller.GetCallID())
        return;
    switch (RecvStartLine.Method) {
    case SIP_METHOD_INVITE:
        if (state == CONNECTED) {
            UaDialog[CALLER_INDEX]->SetRemoteCSeq(RecvCSeq.Number);
            FollowCallerMedia();
            Send200ForReInviteToCaller(RecvViaText);
        }
        break;
    case SIP_METHOD_ACK:
        ProcessCallerAck();
        break;
    case SIP_METHOD_INFO:
        if (state == CONNECTED)
            ProcessCallerInfo();
        break;
    case SIP_METHOD_BYE:
        if (state == CONNECTING)
            StopCallerTimerA();
        if (state == CONNECTING || state == CONNECTED)
            ProcessCallerBye();
        break;
    case SIP_METHOD_CANCEL:
        ProcessCallerCancel();
        break;
    default:
        if (state == CONNECTING || state == CONNECTED)
            AnswerOtherCallerRequest();
        break;
    }
}

// Only the caller's 200 for the session's own BYE has an effect.
void CallSession::HandleCallerResponse()
{
    const SipUaDialogState& caller = *UaDialog[CALLER_INDEX];
    if (RecvFrom.GetTag() != caller.GetLocalTag() || RecvCallID != caller.GetCallID())
        return;
    if (RecvStartLine.StatusCode == 200 && RecvCSeq.Method == SIP_METHOD_BYE &&
        RecvCSeq.Number == caller.GetLocalCSeq() && UaState[CALLER_INDEX] == DISCONNECTING) {
        StopCallerTimerA();
        ClearRuntimeDataForCaller();
    }
}

void CallSession::RecordCallerInvite(const std::string& remoteIP, int remotePort)
{
    SipUaDialogState& caller = *UaDialog[CALLER_INDEX];
    caller.SetRemoteTarget(EncodeSipURL(RecvContact.URL));
    caller.SetRemoteCSeq(RecvCSeq.Number);
    caller.SetCallID(RecvCallID);
    caller.SetLocalTag(SipUaDialogState::MakeLocalTag(Now(), m_wiring.Seat));
    caller.SetLocalCSeq(0);
    caller.SetRemoteTag(RecvFrom.GetTag());
    caller.SetRemoteUri(RecvFrom.GetValue());
    caller.SetLocalUri(RecvTo.GetValue());
    caller.SetRemoteAddress(remoteIP);
    caller.SetRemotePort(static_cast<uint16_t>(remotePort));
    if (!RecvRouteList.empty())
        caller.SetRouteSet(session_text::JoinLines(RecvRouteList));
    if (!RecvViaText.empty())
        caller.SetViaSet(RecvViaText);
    caller.SetLocalContact("sip:" + std::to_string(m_wiring.Seat) + "@" + RecvStartLine.RequestURI.Host + ":" +
                           std::to_string(m_wiring.MiscInfo->GetLocalPort()));

    CallerInfo& info = CustomerInfo.Caller;
    info.EnterDateTime = DayCountValue(Now());
    info.EnterTime = SessionSeconds();
    info.UserInfo = RecvContact.URL.User;
    CustomerInfo.DialledNumber = RecvStartLine.RequestURI.User;
    const std::string& partyUser = RecvRemotePartyId.GetUser();
    CustomerInfo.CallerUser = partyUser.empty() ? RecvFrom.GetUser() : partyUser;
}

// A new INVITE: checks of the offer and the alarm, then the caller by kind:
// a peer host of the DMZ table, the PBX, or an account that must log in.
void CallSession::ProcessCallerInvite(const std::string& remoteIP, int remotePort)
{
    RecordCallerInvite(remoteIP, remotePort);
    // An INVITE without an offer (RFC 3261 13.2.1) gets the server's offer in
    // the 200 and brings its answer in the ACK.
    m_callerOfferDelayed = RecvBody.empty();
    m_callerOwnOffer.clear();
    if (!m_callerOfferDelayed && !CompareCodecRecv183ForCaller(session_text::JoinLines(RecvBody))) {
        RefuseUnknownCaller(415, "Codec unsupported.");
        return;
    }
    // Without its socket the caller would be answered with a port nobody
    // reads (each failure to open it is reported).
    if (LacksRtpSocket(CallerRtpSource.get())) {
        RefuseUnknownCaller(503, "Service Unavailable");
        return;
    }
    if (m_wiring.Console != nullptr && m_wiring.Console->GetEarthquakeInProgress()) {
        RefuseUnknownCaller(404, "Not Found");
        return;
    }
    if (GetDMZData(remoteIP, remotePort)) {
        ProcessPeerHostInvite();
        return;
    }
    if (m_wiring.Console != nullptr && remoteIP == m_wiring.Console->GetPbxInfo().ServerIP) {
        ProcessPbxInvite();
        return;
    }
    ProcessAccountInvite(remoteIP, remotePort);
}

// The broadcast kind of the dialled number: a group first, then a station; 0 for neither.
int CallSession::DialledBroadcastKind(int groupKind, int stationKind)
{
    if (GetGroup(CustomerInfo.DialledNumber))
        return groupKind;
    if (GetDevice(CustomerInfo.DialledNumber))
        return stationKind;
    return 0;
}

void CallSession::ProcessPeerHostInvite()
{
    InviteDialledTarget(P2P_GROUPS_BROADCAST, P2P_STATIONS_BROADCAST, &CallSession::GetDmzBroadcastData);
}

// A known caller's dialled group or station: 100 Trying and the set-up that
// invites the stations, or 404 when there is nothing to invite.
void CallSession::InviteDialledTarget(int groupKind, int stationKind, bool (CallSession::*setUp)())
{
    const int kind = DialledBroadcastKind(groupKind, stationKind);
    if (kind == 0) {
        CloseCallerWithError(404, "Not Found");
        return;
    }
    Flow = FLOW_P2P_INVITING;
    CustomerInfo.BroadcastKind = kind;
    Send100ForCaller();
    UaState[CALLER_INDEX] = PROCEEDING;
    if (!(this->*setUp)())
        CloseCallerWithError(404, "Not Found");
}

// The PBX is answered at once; its voice menu starts with the caller's ACK.
void CallSession::ProcessPbxInvite()
{
    Send100ForCaller();
    Sleep(100);
    UaState[CALLER_INDEX] = PROCEEDING;
    Sleep(500);
    UaState[CALLER_INDEX] = CONNECTING;
    Send200ForInviteToCaller();
    Sleep(500);
    StartCallerTimerA(TimerAMs);
}

// Anyone else logs in to an account by digest, with a nonce that this
// server gave to this very address and that is still fresh, as a use of it
// not taken before (a copy of an account's INVITE sent again is one taken
// before). Correct credentials with a nonce of ours whose life is over, or
// for a use taken before, are challenged as stale: the caller answers with
// the same password, without asking anyone. A nonce of ours with an empty or
// missing response is a wrong password like any other: the seat it took is
// judged, so that its sender meets the console's penalty.
void CallSession::ProcessAccountInvite(const std::string& remoteIP, int remotePort)
{
    const SipProxyAuthorizationHeader& credentials = RecvProxyAuthorization;
    const std::string nonce = credentials.GetNonce();
    const NonceKeyCache::NonceState nonceState =
        nonce.empty() || m_wiring.NonceCache == nullptr
            ? NonceKeyCache::NonceState::Unknown
            : m_wiring.NonceCache->FindPubKey(nonce, UaDialog[CALLER_INDEX]->GetRemoteAddress());
    if (nonceState == NonceKeyCache::NonceState::Unknown) {
        ChallengeCaller(false);
        return;
    }
    const bool verified = !credentials.GetResponse().empty() && VerifyUser(credentials, "INVITE") == 0;
    const bool accepted = verified && nonceState != NonceKeyCache::NonceState::Expired &&
                          m_wiring.NonceCache->TakeNonceUse(nonce, remoteIP, credentials.GetUsername(),
                                                            credentials.GetCnonce(), credentials.GetNc());
    // A right answer on a stale or already used nonce proves nothing: it may be a copy of another's request.
    if (m_wiring.Console != nullptr && (accepted || !verified))
        m_wiring.Console->CallerPasswordChecked(remoteIP, remotePort, accepted);
    if (!accepted) {
        ChallengeCaller(verified);
        return;
    }
    const std::string userName = credentials.GetUsername();
    Send100ForCaller();
    UaState[CALLER_INDEX] = PROCEEDING;
    if (!GetCallerDataByUsername(userName)) {
        // The login was good but the account cannot be read: refuse rather than leave the caller waiting.
        CloseCallerWithError(404, "Not Found");
        return;
    }
    // The caller is known by the account it proved, not by what it claims in Remote-Party-ID.
    CustomerInfo.CallerUser = userName;
    InviteDialledTarget(ATA_GROUPS_BROADCAST, ATA_STATIONS_BROADCAST, &CallSession::GetUserBroadcastData);
}

// The challenge keeps nothing: the seat is free again as soon as the 407
// has gone, so that INVITEs nobody can authenticate cannot hold seats. The
// Call-ID leaves the dialog before the 407 does: the caller's ACK then finds
// no dialog, and its INVITE with credentials, however quick, takes a seat
// anew instead of landing on this one while it is being freed.
void CallSession::ChallengeCaller(bool staleNonce)
{
    ClearCustomerInfo();
    UaDialog[CALLER_INDEX]->SetCallID("");
    Send407ForCaller(RecvViaText, staleNonce);
    ClearRuntimeDataForCaller();
}

// A refusal before anything is known of the caller keeps nothing, as the
// challenge does: anyone can send such INVITEs, and a seat held for each
// would let them keep every seat busy. A lost refusal is sent again when
// the INVITE is.
void CallSession::RefuseUnknownCaller(int statusCode, const std::string& reason)
{
    SendErrorForInviteToCaller(statusCode, reason);
    ClearCustomerInfo();
    ClearRuntimeDataForCaller();
}

// The final refusal of the caller's INVITE; the caller's ACK or the last
// Timer A expiry frees the leg.
void CallSession::CloseCallerWithError(int statusCode, const std::string& reason)
{
    UaState[CALLER_INDEX] = CALL_ERROR;
    SendErrorForInviteToCaller(statusCode, reason);
    CustomerInfo.Caller.LeaveTime = SessionSeconds();
    ClearCustomerInfo();
    RetransCount[CALLER_INDEX] = 0;
    StartCallerTimerA(TimerAMs);
}

void CallSession::ProcessCallerAck()
{
    const int state = UaState[CALLER_INDEX];
    if (state == CALL_ERROR || state == TERMINATED) {
        StopCallerTimerA();
        ClearRuntimeDataForCaller();
        return;
    }
    if (state != CONNECTING)
        return;
    StopCallerTimerA();
    if (m_callerOfferDelayed && !TakeCallerAnswerFromAck()) {
        EndCallWithoutCallerAnswer();
        return;
    }
    StartCallerMediaIfOff();
    if (Flow == FLOW_IDLE)
        StartVoiceMenu();
    else if (Flow == FLOW_P2P_INVITING)
        StartPeerPromptMusic();
    CallerDTMF.clear();
    UaState[CALLER_INDEX] = CONNECTED;
}

// The answer to the server's offer, from the ACK of a caller that made no
// offer: a codec that was offered, and an address and port to send to.
bool CallSession::TakeCallerAnswerFromAck()
{
    if (RecvBody.empty() || !CompareCodecRecv183ForCaller(session_text::JoinLines(RecvBody)))
        return false;
    const SipUaDialogState& caller = *UaDialog[CALLER_INDEX];
    const std::string address = caller.GetRemoteRtpAddress();
    if (address.empty() || address == "0.0.0.0" || caller.GetRemoteRtpPort() == 0)
        return false;
    m_callerOfferDelayed = false;
    return true;
}

// The caller took the call but gave no answer the server can send audio
// to: the call is ended with a BYE, and a peer host's or account's stations
// are released.
void CallSession::EndCallWithoutCallerAnswer()
{
    SendEvent("Caller gave no usable SDP answer.");
    if (Flow != FLOW_IDLE) {
        EndAnsweredPeerCall();
        return;
    }
    StopCallerVoicePlayer(true);
    StopCallerRtpPort();
    CustomerInfo.Caller.LeaveTime = SessionSeconds();
    ClearCustomerInfo();
    HangUpCaller();
}

// The caller's audio starts afresh when the answer is taken, unless it already flows.
void CallSession::StartCallerMediaIfOff()
{
    if (CallerRtpSource && CallerRtpSource->GetSendEnabled())
        return;
    StopCallerRtpPort();
    SipUaDialogState& caller = *UaDialog[CALLER_INDEX];
    caller.SetSpareValue1(0);
    caller.SetSpareValue2(0);
    caller.SetSentPackets(0);
    caller.SetLastRtpTime(SessionSeconds());
    SwitchCallerReceiveRtp(true);
    SwitchCallerSendRtp(true);
}

// The PBX caller hears the password prompt, or the number prompt when no password is asked.
void CallSession::StartVoiceMenu()
{
    const bool askPassword = m_wiring.Console != nullptr && m_wiring.Console->GetPbxInfo().IvrInspect;
    Flow = askPassword ? FLOW_IVR_PASSWORD : FLOW_IVR_TARGET;
    PlayMenuPrompt(askPassword ? "Password" : "EnterID");
    CustomerInfo.Caller.StartBillingTime = SessionSeconds();
}

// A station has answered a peer host or account caller: the stations hear the prompt music.
void CallSession::StartPeerPromptMusic()
{
    Flow = FLOW_P2P_PROMPT_MUSIC;
    CustomerInfo.Caller.StartBillingTime = SessionSeconds();
    StopCalledVoicePlayer(true);
    StopCallerVoicePlayer(true);
    SwitchCallerReceiveRtp(true);
    StationSendPacket->InitRTPPacket();
    const std::string& wave = CustomerInfo.Caller.PromptWave;
    StartCalledVoicePlayer(wave.empty() ? DmzInfo.PromptMusic : wave, false, false);
}

// A key press in an INFO request; a retransmission is answered again but its key is not taken twice.
void CallSession::ProcessCallerInfo()
{
    SipUaDialogState& caller = *UaDialog[CALLER_INDEX];
    if (RecvCSeq.Number == caller.GetRemoteCSeq()) {
        Send200ForInfoToCaller(RecvViaText);
        return;
    }
    caller.SetRemoteCSeq(RecvCSeq.Number);
    Send200ForInfoToCaller(RecvViaText);
    std::string digit;
    if (RecvContentType == "application/dtmf") {
        if (RecvBody.size() == 1 && RecvBody.front().size() == 1)
            digit = ConvertDtmfRelayToneTochar(TrimText(RecvBody.front()));
    } else if (RecvContentType == "application/dtmf-relay") {
        const std::string signal = ValueOfLine(RecvBody, "Signal");
        if (!signal.empty())
            digit = ConvertDtmfRelayToneTochar(signal);
    }
    if (digit.empty())
        return;
    SendEvent("Caller INFO DTMF ID:" + MaskPasswordDigits(digit));
    ProcessCallerReceivedToneEvent(digit);
}

void CallSession::ProcessCallerBye()
{
    switch (Flow) {
    case FLOW_IVR_INVITING:
        EndInvitingCall(CustomerInfo.IvrPromptWave, CustomerInfo.IvrEndWave);
        break;
    case FLOW_P2P_INVITING:
        EndInvitingCall(CustomerInfo.Caller.PromptWave, CustomerInfo.Caller.EndWave);
        break;
    case FLOW_IVR_BEEP:
    case FLOW_IVR_LIVE:
        EndLiveCall(CustomerInfo.IvrEndWave.empty() ? CustomerInfo.IvrEndMusic : CustomerInfo.IvrEndWave,
                    FLOW_IVR_END_MUSIC);
        break;
    case FLOW_P2P_PROMPT_MUSIC:
    case FLOW_P2P_LIVE:
        EndLiveCall(CustomerInfo.Caller.EndWave.empty() ? DmzInfo.EndMusic : CustomerInfo.Caller.EndWave,
                    FLOW_P2P_END_MUSIC);
        break;
    default:
        UaState[CALLER_INDEX] = DISCONNECTING;
        UaDialog[CALLER_INDEX]->SetRemoteCSeq(RecvCSeq.Number);
        StopCallerVoicePlayer(true);
        StopCallerRtpPort();
        CustomerInfo.Caller.LeaveTime = SessionSeconds();
        Send200ForByeToCaller(RecvViaText);
        ClearCustomerInfo();
        ClearRuntimeDataForCaller();
        break;
    }
}

// The caller hangs up while the stations are still being invited: every station is released.
void CallSession::EndInvitingCall(const std::string& promptWave, const std::string& endWave)
{
    DeleteFileIfNamed(promptWave);
    DeleteFileIfNamed(endWave);
    UaState[CALLER_INDEX] = DISCONNECTING;
    UaDialog[CALLER_INDEX]->SetRemoteCSeq(RecvCSeq.Number);
    StopCallerVoicePlayer(true);
    StopCallerRtpPort();
    CustomerInfo.Caller.LeaveTime = SessionSeconds();
    WriteBroadcastLog();
    ClearCustomerInfo();
    Send200ForByeToCaller(RecvViaText);
    ClearRuntimeDataForCaller();
    StopCalledVoicePlayer(true);
    for (int leg = 0; leg < CalledLegCount(); ++leg)
        ReleaseStationLeg(leg);
}

// The caller hangs up during the broadcast: the stations stay and hear the end music.
void CallSession::EndLiveCall(const std::string& endMusic, int endFlow)
{
    UaState[CALLER_INDEX] = DISCONNECTING;
    UaDialog[CALLER_INDEX]->SetRemoteCSeq(RecvCSeq.Number);
    StopCallerRtpPort();
    StopCallerVoicePlayer(true);
    ResumeConnectedLegs();
    WriteBroadcastLog();
    Send200ForByeToCaller(RecvViaText);
    ClearRuntimeDataForCaller();
    StartCalledVoicePlayer(endMusic, false, false);
    Flow = endFlow;
}

// A re-INVITE may move the caller's media (a PBX leaving the media path, a
// transfer): its RTP is then taken from the new address and sent there. A
// hold offer (no address) or an offer that cannot be read leaves the place
// as it is; a caller that holds gets no audio until it takes the call back.
void CallSession::FollowCallerMedia()
{
    if (RecvBody.empty())
        return;
    SDPPacket& offer = *CallerSdp;
    offer.Clear();
    try {
        if (offer.Decode(session_text::JoinLines(RecvBody)) != SDP_OK)
            return;
    } catch (const std::exception& error) {
        ReportError("CallSession::FollowCallerMedia", __LINE__, error.what());
        return;
    }
    FollowCallerDirection(AnswerDirection(offer));
    if (offer.ConnAddress.empty() || offer.ConnAddress == "0.0.0.0" || offer.MediaPort == 0)
        return;
    TakeSdpMedia(CALLER_INDEX, offer.ConnAddress, offer.MediaPort);
}

void CallSession::FollowCallerDirection(uint8_t direction)
{
    const bool send = SendsMedia(direction);
    if (UaState[CALLER_INDEX] == CONNECTED && CallerRtpSource && CallerRtpSource->GetSendEnabled() != send)
        SwitchCallerSendRtp(send);
}

// A CANCEL that crosses the session's 200 comes too late to end the INVITE
// (RFC 3261 section 9.2): it is answered and the call goes on.
void CallSession::ProcessCallerCancel()
{
    const int state = UaState[CALLER_INDEX];
    if (state == CONNECTING || state == CONNECTED) {
        Send200ForCancelToCaller(RecvViaText);
        return;
    }
    if (state != INCOMING && state != PROCEEDING && state != PROGRESS && state != ALERTING)
        return;
    UaState[CALLER_INDEX] = CANCELLING;
    StopCallerTimerA();
    StopCallerVoicePlayer(true);
    StopCallerRtpPort();
    Send200ForCancelToCaller(RecvViaText);
    UaState[CALLER_INDEX] = CANCELED;
    const int64_t now = SessionSeconds();
    CustomerInfo.Called.LeaveTime = now;
    CustomerInfo.Caller.LeaveTime = now;
    ClearCustomerInfo();
    UaState[CALLER_INDEX] = TERMINATED;
    Send487ForInviteToCaller();
    StartCallerTimerA(TimerAMs);
    for (int leg = 0; leg < CalledLegCount(); ++leg)
        CancelStationLeg(leg);
}

// The caller gave up: every station's timers stop first, then an inviting
// station is cancelled and a connected one hung up.
void CallSession::CancelStationLeg(int leg)
{
    StopCalledRtpPort(leg);
    StopCalledProgressTimer(leg);
    StopCalledTimerA(leg);
    if (IsLegInviting(leg)) {
        CancelInvitingStation(leg);
        return;
    }
    const int state = UaState[static_cast<size_t>(leg)];
    if (state == CONNECTING || state == CONNECTED)
        HangUpStationAndForgetSound(leg);
}

} // namespace zelmora
