#include "session/CallSession.h"

#include "runtime/ReportErrorThread.h"

namespace zelmora {

// The broadcast work that the session's dispatch already calls but that is
// still to be built: each says so in the error log rather than pretending.
void CallSession::ReportNotBuilt(const char* method) const
{
    ReportError(method, __LINE__, "not built yet");
}

void CallSession::ProcessReceivedDigitalTimerDone(const std::string&)
{
    ReportNotBuilt("CallSession::ProcessReceivedDigitalTimerDone");
}

void CallSession::ProcessCallerWavePlayDone()
{
    ReportNotBuilt("CallSession::ProcessCallerWavePlayDone");
}

void CallSession::ProcessCallerReceivedToneEvent(const std::string&)
{
    ReportNotBuilt("CallSession::ProcessCallerReceivedToneEvent");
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
