#include "session/CallSession.h"

#include "media/UDPSource.h"
#include "runtime/SipTimer.h"

namespace zelmora {
namespace {

// A request or response goes out at most three times: once, then two resends.
constexpr int kMaxResends = 2;

} // namespace

void CallSession::StartCalledTimerA(int leg, int milliseconds)
{
    std::string& key = TimerAKey.at(static_cast<size_t>(leg));
    StartTimerEntry(m_wiring.TimerA, key, "OUT" + std::to_string(leg), milliseconds);
    SendEvent("Called TimerA Start.Key:" + key, leg);
}

// Sends the leg's pending request again and waits one second longer each time.
void CallSession::ResendToCalled(int leg, void (CallSession::*send)(int))
{
    int& count = RetransCount.at(static_cast<size_t>(leg));
    ++count;
    (this->*send)(leg);
    StartCalledTimerA(leg, count * TimerAMs);
}

// Sent at 0 s, 1 s and 2 s; an INVITE still unanswered at 4 s gives the station up.
void CallSession::ProcessCalledSipTimerADone(int leg)
{
    try {
        const auto index = static_cast<size_t>(leg);
        const bool exhausted = RetransCount.at(index) >= kMaxResends;
        switch (UaState[index]) {
        case CALL_OUT:
            if (!exhausted) {
                ResendToCalled(leg, &CallSession::SendInviteToCalled);
                break;
            }
            AddFailedStation(leg);
            ClearRuntimeDataForCalled(leg);
            if (!HasCalledActive())
                OnLastStationGone(503, "Server Time-out");
            break;
        case CANCELLING:
        case DISCONNECTING:
            if (exhausted)
                ClearRuntimeDataForCalled(leg);
            else
                ResendToCalled(leg, UaState[index] == CANCELLING ? &CallSession::SendCancelToCalled
                                                                 : &CallSession::SendByeToCalled);
            break;
        case CANCELED:
            ClearRuntimeDataForCalled(leg);
            break;
        default:
            break;
        }
    } catch (const std::exception& error) {
        ReportError("CallSession::ProcessCalledSipTimerADone", __LINE__, error.what());
    }
}

// The caller's pending answer or request went unanswered: sent again at 1 s
// and 2 s; then the leg is freed, or a 200 without ACK is taken as acknowledged.
void CallSession::ProcessCallerSipTimerADone()
{
    try {
        const int state = UaState[CALLER_INDEX];
        if (state == CALL_ERROR || state == CANCELED) {
            ClearRuntimeDataForCaller();
            return;
        }
        void (CallSession::*resend)() = nullptr;
        switch (state) {
        case CANCELLING:
            resend = &CallSession::SendCancelToCaller;
            break;
        case TERMINATED:
            resend = &CallSession::Send487ForInviteToCaller;
            break;
        case DISCONNECTING:
            resend = &CallSession::SendByeToCaller;
            break;
        case CONNECTING:
            resend = &CallSession::Send200ForInviteToCaller;
            break;
        default:
            return;
        }
        int& count = RetransCount[CALLER_INDEX];
        if (count < kMaxResends) {
            ++count;
            (this->*resend)();
            StartCallerTimerA(count * TimerAMs);
        } else if (state == CONNECTING) {
            TakeCallerAsAcknowledged();
        } else {
            ClearRuntimeDataForCaller();
        }
    } catch (const std::exception& error) {
        ReportError("CallSession::ProcessCallerSipTimerADone", __LINE__, error.what());
    }
}

// The caller never acknowledged the 200. A PBX caller goes on into the voice
// menu; a peer host or account caller whose stations are still being invited
// is ended, with a BYE, since its side holds an answered call. A caller that
// made no offer never gave its answer: its call is ended too.
void CallSession::TakeCallerAsAcknowledged()
{
    if (m_callerOfferDelayed) {
        EndCallWithoutCallerAnswer();
        return;
    }
    StartCallerMediaIfOff();
    if (Flow == FLOW_IDLE) {
        StartVoiceMenu();
        CallerDTMF.clear();
        UaState[CALLER_INDEX] = CONNECTED;
        return;
    }
    if (Flow == FLOW_P2P_INVITING)
        EndAnsweredPeerCall();
}

// A peer host's or account's call that was answered but cannot go on: the
// caller gets a BYE, the stations are released and the broadcast is logged.
void CallSession::EndAnsweredPeerCall()
{
    DeleteConvertedFiles();
    StopCallerVoicePlayer(true);
    StopCallerRtpPort();
    CustomerInfo.Caller.LeaveTime = SessionSeconds();
    WriteBroadcastLog();
    ClearCustomerInfo();
    HangUpCaller();
    StopCalledVoicePlayer(true);
    WithdrawStationLegs();
}

// A ringing station that has not answered in time is cancelled and counted as failed.
void CallSession::ProcessCallProgressTimerDone(const std::string& key)
{
    try {
        // An idle leg's empty key names no entry.
        if (key.empty())
            return;
        int found = -1;
        for (int leg = 0; leg < CalledLegCount(); ++leg) {
            if (ProgressKey[static_cast<size_t>(leg)] != key)
                continue;
            SendEvent("Call Progress Timer Done.Key:" + key, leg);
            found = leg;
        }
        if (found < 0)
            return;
        // The entry that fell due is gone from the timer.
        ProgressKey[static_cast<size_t>(found)].clear();
        if (IsLegInviting(found)) {
            StopCalledRtpPort(found);
            UaState[static_cast<size_t>(found)] = CANCELLING;
            RetransCount[static_cast<size_t>(found)] = 0;
            SendCancelToCalled(found);
            StartCalledTimerA(found, TimerAMs);
            AddFailedStation(found);
        }
        if (!HasCalledActive())
            OnLastStationGone(480, "Temporarily Unavailable");
    } catch (const std::exception& error) {
        ReportError("CallSession::ProcessCallProgressTimerDone", __LINE__, error.what());
    }
}

} // namespace zelmora
