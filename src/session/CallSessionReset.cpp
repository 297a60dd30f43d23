#include "session/CallSession.h"

#include "media/RTPPacket.h"
#include "sipstack/SipUaDialogState.h"

#include <algorithm>

namespace zelmora {

void CallSession::ResetLegTables()
{
    for (auto& state : UaState)
        state = IDLE;
    for (auto& key : TimerAKey)
        key.clear();
    for (auto& key : ProgressKey)
        key.clear();
    RetransCount.fill(0);
}

// Every broadcast field back to the value a fresh session has, the peer host
// too, and last the flow. Timers, players, legs and converted files are the
// callers' to stop and delete.
void CallSession::ClearCustomerInfo()
{
    CustomerInfo = CallSessionCustomerInfo{};
    ClearDmzInfo();
    Flow = FLOW_IDLE;
}

void CallSession::ClearDmzInfo()
{
    DmzInfo = DMZ_INFO{};
}

void CallSession::ClearUaInboundInfo()
{
    CallerUaInfo = zelmora::UaInfo{};
}

void CallSession::ClearUaOutboundInfo(int leg)
{
    try {
        UaInfo.at(static_cast<size_t>(leg)) = zelmora::UaInfo{};
    } catch (const std::exception& error) {
        ReportError("CallSession::ClearUaOutboundInfo", __LINE__, error.what());
    }
}

// Frees one station leg. Its timer entries are not deleted: an expiry that
// comes later no longer matches the emptied keys. The session-wide
// microphone-schedule key stays: one station leaving does not end the schedule.
void CallSession::ClearRuntimeDataForCalled(int leg)
{
    try {
        const auto index = static_cast<size_t>(leg);
        SayForeignRtpCount(leg);
        UaDialog.at(index)->Clear();
        LegSdpOrigin.at(index).Clear();
        ClearUaOutboundInfo(leg);
        SentRtpCount[index] = 0;
        LegReach[index].Clear();
        CalledDTMF.clear();
        RetransCount[index] = 0;
        TimerAKey[index].clear();
        ProgressKey[index].clear();
        UaState[index] = IDLE;
    } catch (const std::exception& error) {
        ReportError("CallSession::ClearRuntimeDataForCalled", ClearRuntimeDataForCalledLine, error.what());
    }
}

// Frees the caller leg. The digit timer's key is emptied without deleting its entry.
void CallSession::ClearRuntimeDataForCaller()
{
    try {
        SayForeignRtpCount(CALLER_INDEX);
        UaDialog[CALLER_INDEX]->Clear();
        LegSdpOrigin[CALLER_INDEX].Clear();
        ClearUaInboundInfo();
        CallerDTMF.clear();
        m_callerOfferDelayed = false;
        m_callerOwnOffer.clear();
        RetransCount[CALLER_INDEX] = 0;
        CallerTimerAKey.clear();
        DigitalTimerKey.clear();
        {
            // The caller's player may be sending through the packet right now.
            std::lock_guard guard(CallerSendLock);
            RtpPacket[CALLER_INDEX]->InitRTPPacket();
        }
        UaState[CALLER_INDEX] = IDLE;
    } catch (const std::exception& error) {
        ReportError("CallSession::ClearRuntimeDataForCaller", ClearRuntimeDataForCallerLine, error.what());
    }
}

bool CallSession::IsLegInviting(int leg) const
{
    return IsInvitingState(UaState[static_cast<size_t>(leg)]);
}

bool CallSession::IsCallerRtpLost(int64_t now, int64_t rtpTimeoutSeconds) const
{
    if (UaState[CALLER_INDEX] != CONNECTED)
        return false;
    const SipUaDialogState& caller = *UaDialog[CALLER_INDEX];
    const int flow = Flow;
    const bool relayedByAddress = flow >= FLOW_P2P_INVITING && flow <= FLOW_P2P_LIVE;
    const int64_t limit =
        relayedByAddress && caller.GetReceivedPackets() == 0 ? std::min(SilentCallerSeconds, rtpTimeoutSeconds)
                                                             : rtpTimeoutSeconds;
    return now > caller.GetLastRtpTime() + limit;
}

bool CallSession::HasCalledInviting() const
{
    for (int leg = 0; leg < CalledLegCount(); ++leg) {
        if (IsLegInviting(leg))
            return true;
    }
    return false;
}

bool CallSession::HasCalledActive() const
{
    for (int leg = 0; leg < CalledLegCount(); ++leg) {
        if (IsLegInviting(leg) || UaState[static_cast<size_t>(leg)] == CONNECTED)
            return true;
    }
    return false;
}

bool CallSession::HasCalledConnected() const
{
    for (int leg = 0; leg < CalledLegCount(); ++leg) {
        if (UaState[static_cast<size_t>(leg)] == CONNECTED)
            return true;
    }
    return false;
}

// A leg being set up leaves IDLE a moment before its station's number is
// stored (a cleared dialog holds none): until then it is passed over.
std::vector<std::string> CallSession::StationsInCall() const
{
    std::vector<std::string> stations;
    for (int leg = 0; leg < CalledLegCount(); ++leg) {
        if (UaState[static_cast<size_t>(leg)] == IDLE)
            continue;
        std::string station = UaDialog[static_cast<size_t>(leg)]->GetCustomerNO();
        if (!station.empty())
            stations.push_back(std::move(station));
    }
    return stations;
}

} // namespace zelmora
