#include "registration/RegisterSessionPool.h"

namespace zelmora {

RegisterSessionPool::RegisterSessionPool(const CallRegisterSession::Wiring& wiring, int count)
{
    for (int index = 0; index < count; ++index) {
        m_registerSessions.push_back(std::make_unique<CallRegisterSession>(REGISTER_SESSION_ID_BASE + index, wiring));
        m_registerSessions.back()->Start();
    }
}

RegisterSessionPool::~RegisterSessionPool()
{
    for (auto& session : m_registerSessions)
        session->Stop();
}

int RegisterSessionPool::FindIdleHandleForRegister()
{
    const std::lock_guard guard(m_searchLock);
    const int count = GetCount();
    for (int step = 0; step < count; ++step) {
        const int index = (m_nextRegisterIndex + step) % count;
        if (m_registerSessions[index]->ReserveIfIdle()) {
            m_nextRegisterIndex = (index + 1) % count;
            return index;
        }
    }
    return -1;
}

int RegisterSessionPool::FindIndexByCallIDForRegister(const std::string& callID, const std::string& tag) const
{
    for (int index = 0; index < GetCount(); ++index) {
        const SipUaDialogState& dialog = m_registerSessions[index]->GetDialogState();
        if (dialog.GetCallID() == callID && (dialog.GetLocalTag() == tag || dialog.GetRemoteTag() == tag))
            return index;
    }
    return -1;
}

bool RegisterSessionPool::DispatchRegister(const std::string& remoteIP, int remotePort, const std::string& message,
                                           const std::string& callID, const std::string& fromTag)
{
    int index = FindIndexByCallIDForRegister(callID, fromTag);
    if (index < 0)
        index = FindIdleHandleForRegister();
    if (index < 0)
        return false;
    auto record = std::make_unique<CallSessionEventData>();
    record->SetEventType(SIP_REQUEST_EVENT);
    record->SetRemoteIP(remoteIP);
    record->SetRemotePort(remotePort);
    record->SetSipMessage(message);
    record->SetKey(callID);
    m_registerSessions[index]->DispatchNewMem(std::move(record));
    return true;
}

} // namespace zelmora
