#include "session/CallSession.h"

#include "runtime/ReportErrorThread.h"

namespace zelmora {

// The broadcast work that the session's dispatch already calls but that is
// still to be built: each says so in the error log rather than pretending.
void CallSession::ReportNotBuilt(const char* method) const
{
    ReportError(method, __LINE__, "not built yet");
}

void CallSession::ProcessCallerSipTimerADone()
{
    ReportNotBuilt("CallSession::ProcessCallerSipTimerADone");
}

// The dial-in set-ups: until they exist the caller is refused as for a target that cannot be prepared.
bool CallSession::GetDmzBroadcastData()
{
    ReportNotBuilt("CallSession::GetDmzBroadcastData");
    return false;
}

bool CallSession::GetUserBroadcastData()
{
    ReportNotBuilt("CallSession::GetUserBroadcastData");
    return false;
}

bool CallSession::GetIvrBroadcastData()
{
    ReportNotBuilt("CallSession::GetIvrBroadcastData");
    return false;
}


void CallSession::CalledWavePlayDoneEvent()
{
    auto record = std::make_unique<CallSessionEventData>();
    record->SetEventType(CALLED_WAVE_PLAY_DONE_EVENT);
    DispatchNewMem(std::move(record));
}

void CallSession::CallerWavePlayDoneEvent()
{
    auto record = std::make_unique<CallSessionEventData>();
    record->SetEventType(CALLER_WAVE_PLAY_DONE_EVENT);
    DispatchNewMem(std::move(record));
}

} // namespace zelmora
