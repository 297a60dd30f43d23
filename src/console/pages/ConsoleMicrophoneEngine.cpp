/*
 * Implements the microphone engine over the console core. The running state comes from MiscInfo's
 * enabled flag, and seat reservation from the core's search for an idle handle. Start and stop
 * become event records dispatched to the seat's call session. A seat with no session makes Start
 * and Stop do nothing and counts as idle.
 */
#include "console/pages/ConsoleMicrophoneEngine.h"

#include "console/ConsoleCore.h"
#include "runtime/CallSessionEventData.h"
#include "runtime/SessionEventCodes.h"
#include "session/CallSession.h"

#include <memory>

namespace zelmora {

bool ConsoleMicrophoneEngine::Running()
{
    return m_core.GetMiscInfo().GetEnabled();
}

int ConsoleMicrophoneEngine::Reserve(const std::string& targetIds, int kind)
{
    // The handle the core finds is returned unchanged.
    return m_core.FindIdleHandleForDirectBroadcast(targetIds, kind);
}

// The session reads its broadcast fields only after it has taken the start
// record, so they are written first.
void ConsoleMicrophoneEngine::Start(int seat, const MicrophoneStart& start)
{
    CallSession* session = m_core.GetCallSession(seat);
    if (session == nullptr)
        return;
    session->UpdateCustomerInfo([&start](CallSessionCustomerInfo& info) {
        info.DirectEndMusic = start.endMusic;
        info.PromptBeepTone = start.promptBeepTone;
    });
    auto record = std::make_unique<CallSessionEventData>();
    record->SetEventType(START_BROADCAST_EVENT);
    record->SetKey(start.targetIds);
    // The record's address fields are reused here: the prompt music travels in RemoteIP and the
    // volume in RemotePort.
    record->SetRemoteIP(start.promptMusic);
    record->SetRemotePort(start.volume);
    // The record is moved into the session, which then owns it.
    session->DispatchNewMem(std::move(record));
}

void ConsoleMicrophoneEngine::Stop(int seat, const std::string& targetIds)
{
    CallSession* session = m_core.GetCallSession(seat);
    if (session == nullptr)
        return;
    auto record = std::make_unique<CallSessionEventData>();
    // A stop carries only the target IDs, with no music or volume.
    record->SetEventType(DIRECT_CALL_FREE_EVENT);
    record->SetKey(targetIds);
    session->DispatchNewMem(std::move(record));
}

bool ConsoleMicrophoneEngine::SessionIdle(int seat)
{
    CallSession* session = m_core.GetCallSession(seat);
    // A missing session counts as idle, so a wait on it ends at once.
    return session == nullptr || session->IsIdle();
}

void ConsoleMicrophoneEngine::WriteSystemLog(const std::string& text)
{
    m_core.WriteSystemLog(text);
}

} // namespace zelmora
