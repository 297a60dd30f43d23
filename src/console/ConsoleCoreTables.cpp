// The session tables: the idle searches that reserve a call session or a
// registrar worker, the look-ups of the thread that owns a dialog, and the
// cut-off of every broadcast.

#include "console/ConsoleCore.h"

#include "console/WindowSink.h"
#include "registration/RegisterClient.h"
#include "registration/RegisterSessionPool.h"
#include "runtime/CallSessionEventData.h"
#include "session/CallSession.h"
#include "sipstack/SipUaDialogState.h"

namespace zelmora {

namespace {

bool DialogMatches(const SipUaDialogState& dialog, const std::string& callID, const std::string& tag)
{
    return dialog.GetCallID() == callID && (dialog.GetLocalTag() == tag || dialog.GetRemoteTag() == tag);
}

} // namespace

int ConsoleCore::SessionsInUse() const
{
    return std::min(m_miscInfo.GetSessionCount(), kCallSessionSlots);
}

CallSession* ConsoleCore::SessionAt(int index) const
{
    if (index < 0 || index >= SessionsInUse())
        return nullptr;
    return m_sessionView[static_cast<size_t>(index)];
}

// The sessions take turns from the one shared cursor: the search starts after
// the session reserved last and wraps around once. A session is idle only
// when its legs, its flow and its queue are all idle and it is not finishing
// a record; the reservation is made in the same step as that check. Once a
// stop has begun nothing is reserved.
template <typename Reserve>
int ConsoleCore::FindIdleSession(const char* method, const Reserve& reserve)
{
    std::lock_guard guard(m_sessionLock);
    if (m_stopping)
        return -1;
    try {
        const int count = SessionsInUse();
        const int start = m_nextSessionIndex > 0 && m_nextSessionIndex < count ? m_nextSessionIndex : 0;
        for (int step = 0; step < count; ++step) {
            const int index = (start + step) % count;
            CallSession* session = m_callSessions[static_cast<size_t>(index)].get();
            if (session != nullptr && reserve(*session)) {
                m_nextSessionIndex = index + 1;
                return index;
            }
        }
    } catch (const std::exception& error) {
        ReportError(method, __LINE__, error.what());
    }
    return -1;
}

int ConsoleCore::FindIdleHandleForInvite(const std::string& callID, const std::string& fromTag)
{
    return FindIdleSession("TMainForm::FindIdleHandleForInvite",
                           [&](CallSession& session) { return session.ReserveForInvite(callID, fromTag); });
}

int ConsoleCore::FindIdleHandleForDirectBroadcast(const std::string& targetList, int kind)
{
    return FindIdleSession("TMainForm::FindIdleHandleForDirectBroadcast", [&](CallSession& session) {
        return session.ReserveForDirectBroadcast(targetList, kind);
    });
}

int ConsoleCore::FindIdleHandleForPlanBroadcast(const std::string& targetID)
{
    return FindIdleSession("TMainForm::FindIdleHandleForPlanBroadcast",
                           [&](CallSession& session) { return session.ReserveForPlanBroadcast(targetID); });
}

int ConsoleCore::FindIdleHandleForRegister()
{
    return m_registerPool ? m_registerPool->FindIdleHandleForRegister() : -1;
}

// A caller-leg match settles it; a station-leg match holds until a later
// session matches too.
int ConsoleCore::FindIndexByCallID(const std::string& callID, const std::string& tag)
{
    std::lock_guard guard(m_sessionLock);
    int found = -1;
    try {
        const int count = SessionsInUse();
        for (int index = 0; index < count; ++index) {
            const CallSession* session = m_callSessions[static_cast<size_t>(index)].get();
            if (session == nullptr)
                continue;
            if (DialogMatches(session->GetDialog(CALLER_INDEX), callID, tag))
                return index;
            for (int leg = 0; leg < session->CalledLegCount(); ++leg) {
                if (DialogMatches(session->GetDialog(leg), callID, tag)) {
                    found = index;
                    break;
                }
            }
        }
    } catch (const std::exception& error) {
        ReportError("TMainForm::FindIndexByCallID", __LINE__, error.what());
    }
    return found;
}

template <typename Matches>
int ConsoleCore::FindSession(const char* method, const Matches& matches)
{
    std::lock_guard guard(m_sessionLock);
    try {
        const int count = SessionsInUse();
        for (int index = 0; index < count; ++index) {
            const CallSession* session = m_callSessions[static_cast<size_t>(index)].get();
            if (session != nullptr && matches(*session))
                return index;
        }
    } catch (const std::exception& error) {
        ReportError(method, __LINE__, error.what());
    }
    return -1;
}

// The caller's From tag is the dialog's local tag from the reservation until
// the session takes the INVITE, and its remote tag after.
bool ConsoleCore::CallerCallInHand(uint64_t callDigest)
{
    return FindSession("TMainForm::CallerCallInHand", [&](const CallSession& session) {
               const SipUaDialogState& caller = session.GetDialog(CALLER_INDEX);
               const std::string callID = caller.GetCallID();
               return !callID.empty() && (CallerSeatLimits::CallDigest(callID, caller.GetLocalTag()) == callDigest ||
                                          CallerSeatLimits::CallDigest(callID, caller.GetRemoteTag()) == callDigest);
           }) >= 0;
}

int ConsoleCore::FindIndexByCallIDForRegister(const std::string& callID, const std::string& tag)
{
    return m_registerPool ? m_registerPool->FindIndexByCallIDForRegister(callID, tag) : -1;
}

bool ConsoleCore::FindRegisterClientByCallID(const std::string& callID, const std::string& tag)
{
    return m_registerClient && DialogMatches(m_registerClient->GetDialogState(), callID, tag);
}

int ConsoleCore::FindDirectBroadcast(int kind)
{
    return FindSession("TMainForm::FindDirectBroadcast", [kind](const CallSession& session) {
        return session.GetShownInfo().CustomerInfo.BroadcastKind == kind;
    });
}

// The engine's half runs on the calling thread (the window's or the schedule
// poller's); the pages are reset later on the window thread.
void ConsoleCore::CutOffAllBroadcasts()
{
    DisconnectAllSessions();
    if (m_windowSink != nullptr)
        m_windowSink->ResetBroadcastPages();
}

void ConsoleCore::DisconnectAllSessions()
{
    std::lock_guard guard(m_sessionLock);
    try {
        const int count = SessionsInUse();
        for (int index = 0; index < count; ++index) {
            CallSession* session = m_callSessions[static_cast<size_t>(index)].get();
            if (session == nullptr)
                continue;
            auto record = std::make_unique<CallSessionEventData>();
            record->SetEventType(CALL_DISCONNECT_EVENT);
            session->DispatchNewMem(std::move(record));
        }
    } catch (const std::exception& error) {
        ReportError("TMainForm::spSkinSpeedButton9Click", __LINE__, error.what());
    }
}

bool ConsoleCore::AllSessionsIdle()
{
    std::lock_guard guard(m_sessionLock);
    const int count = SessionsInUse();
    for (int index = 0; index < count; ++index) {
        const CallSession* session = m_callSessions[static_cast<size_t>(index)].get();
        if (session != nullptr && !session->IsIdle())
            return false;
    }
    return true;
}

bool ConsoleCore::IsSessionIdle(int seat)
{
    std::lock_guard guard(m_sessionLock);
    if (seat < 0 || seat >= SessionsInUse())
        return false;
    const CallSession* session = m_callSessions[static_cast<size_t>(seat)].get();
    return session != nullptr && session->IsIdle();
}

bool ConsoleCore::AnySessionIdle()
{
    std::lock_guard guard(m_sessionLock);
    if (m_stopping)
        return false;
    const int count = SessionsInUse();
    for (int index = 0; index < count; ++index) {
        const CallSession* session = m_callSessions[static_cast<size_t>(index)].get();
        if (session != nullptr && session->IsIdle())
            return true;
    }
    return false;
}

std::set<std::string> ConsoleCore::StationsInCalls()
{
    std::lock_guard guard(m_sessionLock);
    std::set<std::string> stations;
    const int count = SessionsInUse();
    for (int index = 0; index < count; ++index) {
        const CallSession* session = m_callSessions[static_cast<size_t>(index)].get();
        if (session == nullptr)
            continue;
        for (std::string& station : session->StationsInCall())
            stations.insert(std::move(station));
    }
    return stations;
}

} // namespace zelmora
