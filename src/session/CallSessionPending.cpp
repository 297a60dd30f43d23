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

void CallSession::ProcessReceivedDigitalTimerDone(const std::string&)
{
    ReportNotBuilt("CallSession::ProcessReceivedDigitalTimerDone");
}

void CallSession::ProcessDirectBroadcast(const std::string&, const std::string&, int)
{
    ReportNotBuilt("CallSession::ProcessDirectBroadcast");
}

void CallSession::ProcessPlanBroadcast()
{
    ReportNotBuilt("CallSession::ProcessPlanBroadcast");
}

void CallSession::ProcessCalledWavePlayDone()
{
    ReportNotBuilt("CallSession::ProcessCalledWavePlayDone");
}

void CallSession::ProcessCallerWavePlayDone()
{
    ReportNotBuilt("CallSession::ProcessCallerWavePlayDone");
}

void CallSession::ProcessCallerReceivedToneEvent(const std::string&)
{
    ReportNotBuilt("CallSession::ProcessCallerReceivedToneEvent");
}

void CallSession::WriteBroadcastLog()
{
    ReportNotBuilt("CallSession::WriteBroadcastLog");
}

void CallSession::HandleCallerMessage(const std::string&, int)
{
    ReportNotBuilt("CallSession::DecodeSipMessageFromCaller");
}

void CallSession::Send180ToCaller()
{
    ReportNotBuilt("CallSession::Send180ToCaller");
}

void CallSession::Send200ForInviteToCaller()
{
    ReportNotBuilt("CallSession::Send200ForInviteToCaller");
}

void CallSession::SendByeToCaller()
{
    ReportNotBuilt("CallSession::SendByeToCaller");
}

// Until the audio relay is built the legs' sockets deliver nothing: they are
// opened with delivery and sending off and nothing switches them on.
void CallSession::UdpReadDataFromCalled(int, const std::string&, int, const uint8_t*, int) {}

void CallSession::UdpReadDataFromCaller(const std::string&, int, const uint8_t*, int) {}

// Nothing starts the players with a payload before the broadcast work exists.
void CallSession::SendWaveDataToCalled(const uint8_t*, int) {}

void CallSession::SendWaveDataToCaller(const uint8_t*, int) {}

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
