#include "session/CallSession.h"

#include "config/ConsoleServices.h"
#include "media/UDPSource.h"
#include "runtime/MiscellaneousInfo.h"
#include "session/BroadcastKind.h"
#include "sipstack/SipUaDialogState.h"

#include <filesystem>

namespace zelmora {
namespace {

// The digit timer: after a prompt, after the second wrong password, after each key press.
constexpr int kFirstKeyMs = 5000;
constexpr int kLastTryMs = 8000;
constexpr int kNextKeyMs = 3000;
// Wrong passwords allowed; the value also marks a caller whose menu is over.
constexpr int kMenuTries = 3;
// From the stations' receiving to the caller's, when a peer caller's go-ahead tone has ended.
constexpr int kRelayOpenDelayMs = 300;

} // namespace

// The voice-menu prompt of this stem in the console's language: "<Music folder>/<stem>-<language>.wav".
// A prompt that is missing plays nothing and ends at once, so the menu moves on.
void CallSession::PlayMenuPrompt(const char* stem)
{
    const int language = m_wiring.Console != nullptr ? m_wiring.Console->GetLanguage() : 0;
    const std::string name = std::string(stem) + "-" + std::to_string(language) + ".wav";
    StartCallerVoicePlayer((std::filesystem::path(m_wiring.MiscInfo->GetMusicFolder()) / name).string(), false, true);
}

// While the password is awaited, what is typed is shown as "*" in event
// lines and on the seat monitor; "#" only ends the entry and stays visible.
std::string CallSession::MaskPasswordDigits(const std::string& digits) const
{
    if (Flow != FLOW_IVR_PASSWORD)
        return digits;
    std::string masked = digits;
    for (char& digit : masked) {
        if (digit != '#')
            digit = '*';
    }
    return masked;
}

void CallSession::ProcessCallerWavePlayDone()
{
    try {
        switch (Flow) {
        case FLOW_IVR_PASSWORD:
        case FLOW_IVR_TARGET: {
            const int tries = CustomerInfo.Caller.MenuTries;
            if (tries >= kMenuTries)
                ReleaseMenuCaller();
            else
                StartCallerDigitalTimer(tries == kMenuTries - 1 ? kLastTryMs : kFirstKeyMs);
            break;
        }
        case FLOW_IVR_INVITING:
            // The wait prompt is not repeated; the go-ahead comes when a station's prompt music ends.
            CustomerInfo.Caller.CallerReady = true;
            break;
        case FLOW_IVR_BEEP: {
            const bool readyBefore = CustomerInfo.Caller.CallerReady;
            if (UaState[CALLER_INDEX] == CONNECTED) {
                UaDialog[CALLER_INDEX]->SetRtpResume(1);
                OpenConnectedStationsReceive(false);
            }
            CustomerInfo.Caller.CallerReady = true;
            if (readyBefore || CustomerInfo.Caller.StationsReady)
                GiveCallerGoAhead();
            break;
        }
        case FLOW_P2P_LIVE:
            // The go-ahead tone has ended: the caller's voice now reaches the stations.
            if (CallerRtpSource && UaState[CALLER_INDEX] == CONNECTED) {
                OpenConnectedStationsReceive(true);
                Sleep(kRelayOpenDelayMs);
                SwitchCallerReceiveRtp(true);
            }
            break;
        default:
            break;
        }
    } catch (const std::exception& error) {
        ReportError("CallSession::ProcessCallerWavePlayDone", __LINE__, error.what());
    }
}

// Receiving on at the socket of every connected station leg; with `resume`
// their next packet also continues the timestamps after the pause.
void CallSession::OpenConnectedStationsReceive(bool resume)
{
    if (resume)
        ResumeConnectedLegs();
    for (int leg = 0; leg < CalledLegCount(); ++leg) {
        const auto index = static_cast<size_t>(leg);
        if (UaState[index] != CONNECTED)
            continue;
        if (UDPSource* source = RtpSource[index].get())
            source->SetRecvEnabled(true);
    }
}

// A key press: it stops the prompt (the caller may type over it), then is
// collected, or for "#" ends the entry at once. Nothing is taken once the
// menu is over.
void CallSession::ProcessCallerReceivedToneEvent(const std::string& digit)
{
    try {
        if ((Flow != FLOW_IVR_PASSWORD && Flow != FLOW_IVR_TARGET) || CustomerInfo.Caller.MenuTries >= kMenuTries)
            return;
        StopCallerVoicePlayer(false);
        StopCallerDigitalTimer();
        if (digit != "#") {
            CallerDTMF += digit;
            StartCallerDigitalTimer(kNextKeyMs);
            return;
        }
        DigitalTimerKey = MakeTimerKey("IN");
        ProcessReceivedDigitalTimerDone(DigitalTimerKey);
    } catch (const std::exception& error) {
        ReportError("CallSession::ProcessCallerReceivedToneEvent", __LINE__, error.what());
    }
}

// The entry is complete (time-out or "#"): it is checked by the flow and then forgotten.
void CallSession::ProcessReceivedDigitalTimerDone(const std::string& key)
{
    try {
        if (UaState[CALLER_INDEX] != CONNECTED || key != DigitalTimerKey)
            return;
        if (Flow == FLOW_IVR_PASSWORD) {
            SendEvent("Caller Digitals:" + MaskPasswordDigits(CallerDTMF));
            ProcessState101RecvTone();
        } else if (Flow == FLOW_IVR_TARGET) {
            SendEvent("Caller Digitals:" + CallerDTMF);
            ProcessState102RecvTone();
        }
        CallerDTMF.clear();
    } catch (const std::exception& error) {
        ReportError("CallSession::ProcessReceivedDigitalTimerDone", __LINE__, error.what());
    }
}

// The password, compared as it was typed with the configured one.
void CallSession::ProcessState101RecvTone()
{
    try {
        const PBX_INFO pbx = m_wiring.Console != nullptr ? m_wiring.Console->GetPbxInfo() : PBX_INFO{};
        int& tries = CustomerInfo.Caller.MenuTries;
        if (CallerDTMF == pbx.IvrPassword) {
            StopCallerVoicePlayer(true);
            tries = 0;
            CallerDTMF.clear();
            PlayMenuPrompt("EnterID");
            Flow = FLOW_IVR_TARGET;
            return;
        }
        if (tries == kMenuTries - 1) {
            tries = kMenuTries;
            PlayMenuPrompt("PasswordFail");
            return;
        }
        ++tries;
        PlayMenuPrompt("PasswordError");
        CallerDTMF.clear();
    } catch (const std::exception& error) {
        ReportError("CallSession::ProcessState101RecvTone", __LINE__, error.what());
    }
}

// The number: a usable group first, then a usable station. A valid one
// starts the broadcast; any other ends the call after its prompt, with no
// second try.
void CallSession::ProcessState102RecvTone()
{
    try {
        int kind = 0;
        if (GetGroup(CallerDTMF))
            kind = EXTENSION_GROUPS_BROADCAST;
        else if (GetDevice(CallerDTMF))
            kind = EXTENSION_STATIONS_BROADCAST;
        if (kind == 0) {
            CustomerInfo.Caller.MenuTries = kMenuTries;
            PlayMenuPrompt("NoValidID");
            return;
        }
        StopCallerVoicePlayer(true);
        const PBX_INFO pbx = m_wiring.Console != nullptr ? m_wiring.Console->GetPbxInfo() : PBX_INFO{};
        CustomerInfo.BroadcastKind = kind;
        CustomerInfo.IvrTargetID = CallerDTMF;
        CustomerInfo.IvrPromptMusic = pbx.PromptMusic;
        CustomerInfo.IvrEndMusic = pbx.EndMusic;
        CustomerInfo.Volume = pbx.Volume;
        CustomerInfo.Caller.MenuTries = 0;
        CallerDTMF.clear();
        Flow = FLOW_IVR_INVITING;
        PlayMenuPrompt("PleaseWait");
        if (!GetIvrBroadcastData()) {
            DeleteConvertedFiles();
            ReleaseMenuCaller();
        }
    } catch (const std::exception& error) {
        ReportError("CallSession::ProcessState102RecvTone", __LINE__, error.what());
    }
}

// The menu is over without a broadcast: the caller is hung up and the call
// data cleared. No broadcast-log row: nothing was broadcast.
void CallSession::ReleaseMenuCaller()
{
    StopCallerVoicePlayer(true);
    StopCallerRtpPort();
    CustomerInfo.Caller.LeaveTime = SessionSeconds();
    ClearCustomerInfo();
    HangUpCaller();
}

} // namespace zelmora
