#include "session/CallSession.h"

#include "media/UDPSource.h"
#include "media/WaveDeviceReader.h"
#include "media/WaveDeviceWriter.h"
#include "media/WaveFileReader.h"
#include "runtime/CommonTimerA.h"
#include "runtime/MiscellaneousInfo.h"
#include "runtime/SipTimer.h"
#include "sipstack/SipUaDialogState.h"

#include <algorithm>
#include <array>

namespace zelmora {
namespace {

constexpr std::array<const char*, 16> kToneTexts = {"0", "1", "2", "3", "4", "5", "6", "7",
                                                     "8", "9", "*", "#", "A", "B", "C", "D"};

} // namespace

std::string CallSession::Convert2833ToneTochar(int eventCode)
{
    if (eventCode < 0 || eventCode >= static_cast<int>(kToneTexts.size()))
        return " ";
    return kToneTexts[static_cast<size_t>(eventCode)];
}

// "*" and "#" as INFO bodies send them are taken as they are besides their
// codes "10" and "11", so that "#" ends the voice-menu input instead of being
// collected as a blank.
std::string CallSession::ConvertDtmfRelayToneTochar(const std::string& text)
{
    if (text == "*" || text == "#")
        return text;
    for (size_t code = 0; code < kToneTexts.size(); ++code) {
        if (text == std::to_string(code))
            return kToneTexts[code];
    }
    return " ";
}

int64_t CallSession::PacePlayers()
{
    // The timer runs above this session's thread and never waits for it:
    // while the session creates, changes or tears down its players, this
    // tick leaves them alone and the next one (at most a period later) looks again.
    std::unique_lock guard(m_playerLock, std::try_to_lock);
    int64_t wait = WaveFileReader::NothingDue;
    if (!guard.owns_lock())
        return wait;
    for (WaveFileReader* player : {CalledPlayer.get(), CallerPlayer.get()}) {
        if (player)
            wait = std::min(wait, player->SetPaceEventIfDue());
    }
    return wait;
}

void CallSession::StartCalledVoicePlayer(const std::string& file, bool loop, bool resume)
{
    try {
        for (int leg = 0; leg < CalledLegCount(); ++leg)
            UaDialog[static_cast<size_t>(leg)]->SetRtpResume(resume ? 1 : 0);
        if (CalledPlayer) {
            CalledPlayer->FileName = file;
            CalledPlayer->PrepaidPayload();
            CalledPlayer->SetLoop(loop);
            CalledPlayer->Start();
        }
        SendEvent("Start Called Wave player.File:" + file);
    } catch (const std::exception& error) {
        ReportError("CallSession::StartCalledVoicePlayer", __LINE__, error.what());
    }
}

void CallSession::StartCallerVoicePlayer(const std::string& file, bool loop, bool resume)
{
    try {
        UaDialog[CALLER_INDEX]->SetRtpResume(resume ? 1 : 0);
        if (CallerPlayer) {
            CallerPlayer->FileName = file;
            CallerPlayer->PrepaidPayload();
            CallerPlayer->SetLoop(loop);
            CallerPlayer->Start();
        }
        SendEvent("Start Caller Wave player.File:" + file);
    } catch (const std::exception& error) {
        ReportError("CallSession::StartCallerVoicePlayer", __LINE__, error.what());
    }
}

void CallSession::StopCalledVoicePlayer(bool free)
{
    if (!CalledPlayer)
        return;
    CalledPlayer->Stop();
    if (free)
        CalledPlayer->FreeResource();
    SendEvent("Stop Called Wave player.");
}

void CallSession::StopCallerVoicePlayer(bool free)
{
    if (!CallerPlayer)
        return;
    CallerPlayer->Stop();
    if (free)
        CallerPlayer->FreeResource();
    SendEvent("Stop Caller Wave player.");
}

void CallSession::StopCalledRtpPort(int leg)
{
    if (UDPSource* source = RtpSource[static_cast<size_t>(leg)].get()) {
        source->SetRecvEnabled(false);
        source->SetSendEnabled(false);
    }
    SendEvent("Stop Called RTP Port.", leg);
}

void CallSession::StopCallerRtpPort()
{
    if (CallerRtpSource) {
        CallerRtpSource->SetRecvEnabled(false);
        CallerRtpSource->SetSendEnabled(false);
    }
    SendEvent("Stop Caller RTP Port.");
}

// A leg whose socket could not be opened (its port and every other taken, or
// no descriptor left) tries once more; true when it still has none. A
// session whose media is not open has no sockets to lack.
bool CallSession::LacksRtpSocket(UDPSource* source)
{
    if (source == nullptr || source->Socket != -1)
        return false;
    source->Start();
    return source->Socket == -1;
}

// The port a station leg's SDP names: the one its socket is bound to, which
// is the planned port unless another program holds that. Without sockets
// (media not open) the planned port.
uint16_t CallSession::CalledRtpPortOf(int leg) const
{
    const UDPSource* source = RtpSource[static_cast<size_t>(leg)].get();
    if (source != nullptr && source->Socket != -1)
        return source->BoundPort;
    return static_cast<uint16_t>(CalledRtpPort(m_wiring.MiscInfo->GetCalledRtpPortBase(), m_wiring.Seat, leg));
}

// The same for the caller leg.
uint16_t CallSession::CallerRtpPortOf() const
{
    if (CallerRtpSource != nullptr && CallerRtpSource->Socket != -1)
        return CallerRtpSource->BoundPort;
    return static_cast<uint16_t>(CallerRtpPort(m_wiring.MiscInfo->GetCallerRtpPortBase(), m_wiring.Seat));
}

uint16_t CallSession::GetLocalRtpPort(int leg) const
{
    return leg == CALLER_INDEX ? CallerRtpPortOf() : CalledRtpPortOf(leg);
}

void CallSession::SwitchCallerReceiveRtp(bool on)
{
    if (CallerRtpSource)
        CallerRtpSource->SetRecvEnabled(on);
    SendEvent(on ? "Start Caller Receive RTP" : "Stop Caller Receive RTP");
}

void CallSession::SwitchCallerSendRtp(bool on)
{
    if (CallerRtpSource)
        CallerRtpSource->SetSendEnabled(on);
    SendEvent(on ? "Start Caller Send RTP" : "Stop Caller Send RTP");
}

void CallSession::StopSpeaker()
{
    if (!m_speaker)
        return;
    m_speaker->SetActive(false);
    m_speaker.reset();
    SendEvent("Stop m_speaker.");
}

void CallSession::StopMicrophone()
{
    SendEvent("Try to Stop m_microphone.");
    if (!m_microphone)
        return;
    m_microphone->Started = false;
    // The destructor joins the capture thread, so no frame is delivered after it.
    m_microphone.reset();
    SendEvent("Stop m_microphone.");
}

// Arms an entry of one of the console's timers under a fresh key of the session's seat.
template <typename Timer>
void CallSession::StartTimerEntry(Timer* timer, std::string& key, const std::string& suffix, int milliseconds)
{
    key = MakeTimerKey(suffix);
    if (timer != nullptr)
        timer->AddTimer(m_wiring.Seat, key, milliseconds);
}

// The station legs' entries of the SIP timers are armed from other files, which see only the declaration:
// without this the build links only when the compiler happens to keep a copy of this function here.
template void CallSession::StartTimerEntry<SipTimer>(SipTimer*, std::string&, const std::string&, int);

// Deletes the entry of a running key, says so (for the station leg, when
// one is given) and forgets the key; nothing when none runs.
template <typename Timer>
void CallSession::StopTimerEntry(Timer* timer, std::string& key, const std::string& stopText, std::optional<int> leg)
{
    if (key.empty())
        return;
    if (timer != nullptr)
        timer->DelTimer(m_wiring.Seat, key);
    if (leg)
        SendEvent(stopText + key, *leg);
    else
        SendEvent(stopText + key);
    key.clear();
}

void CallSession::StartCalledTimerA(int leg)
{
    StartCalledTimerA(leg, TimerAMs);
}

void CallSession::StopCalledTimerA(int leg)
{
    StopTimerEntry(m_wiring.TimerA, TimerAKey.at(static_cast<size_t>(leg)), "Called TimerA Stop.Key:", leg);
}

void CallSession::StopCalledProgressTimer(int leg)
{
    StopTimerEntry(m_wiring.CallProgressTimer, ProgressKey.at(static_cast<size_t>(leg)),
                   "Called Progress Timer Stop.Key:", leg);
}

void CallSession::StartCallerTimerA(int milliseconds)
{
    StartTimerEntry(m_wiring.TimerA, CallerTimerAKey, "IN", milliseconds);
    SendEvent("Caller TimerA Start.Key:" + CallerTimerAKey);
}

void CallSession::StopCallerTimerA()
{
    StopTimerEntry(m_wiring.TimerA, CallerTimerAKey, "Caller TimerA Stop.Key:");
}

void CallSession::StartSpeakerConnTimer()
{
    StartTimerEntry(m_wiring.SpeakerConnTimer, SpeakerConnTimerKey, "OUTSPK", SpeakerConnPollMs);
    SendEvent("SpeakerConn Timer Start.Key:" + SpeakerConnTimerKey + " Time:" + std::to_string(SpeakerConnPollMs));
}

void CallSession::StopSpeakerConnTimer()
{
    StopTimerEntry(m_wiring.SpeakerConnTimer, SpeakerConnTimerKey, "SpeakerConn Timer Stop.Key:");
}

void CallSession::StartMicrophoneTimer()
{
    const int milliseconds = CustomerInfo.PlayMicrophoneTime * 1000;
    StartTimerEntry(m_wiring.MicrophoneTimer, MicrophoneTimerKey, "OUTMIC", milliseconds);
    SendEvent("Microphone Play Timer Start.Key:" + MicrophoneTimerKey + " Time:" + std::to_string(milliseconds));
}

void CallSession::StopMicrophoneTimer()
{
    StopTimerEntry(m_wiring.MicrophoneTimer, MicrophoneTimerKey, "Microphone Play Timer Stop.Key:");
}

void CallSession::StartCallerDigitalTimer(int milliseconds)
{
    StartTimerEntry(m_wiring.DigitalTimer, DigitalTimerKey, "IN", milliseconds);
    SendEvent("Caller Receive Digital TimerA Start. Key:" + DigitalTimerKey);
}

void CallSession::StopCallerDigitalTimer()
{
    StopTimerEntry(m_wiring.DigitalTimer, DigitalTimerKey, "Caller Receive Digital TimerA Stop. Key:");
}

// The players' end-of-file callbacks, on the media timer's thread: the end is handled on the session thread.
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
