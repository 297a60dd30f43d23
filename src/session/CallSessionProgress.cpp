#include "session/CallSession.h"

#include "config/ConsoleServices.h"
#include "config/WindowMessages.h"
#include "media/WaveDeviceReader.h"
#include "media/WaveDeviceWriter.h"
#include "media/WaveFileReader.h"
#include "platform/ProgramFolder.h"
#include "platform/SoxRunner.h"
#include "session/BeepTones.h"
#include "session/BroadcastKind.h"
#include "sipstack/SipUaDialogState.h"

#include <algorithm>
#include <cctype>
#include <filesystem>

namespace zelmora {
namespace {

// The source's extension (".mp3"), which tells sox the format of the copy.
// Only a plain one is kept; anything else leaves the copy without one and
// sox then judges the file by its content.
std::string PlainExtension(const std::string& source)
{
    const std::string extension = std::filesystem::path(source).extension().string();
    const bool plain = extension.size() >= 2 && extension.size() <= 9 &&
                       std::all_of(extension.begin() + 1, extension.end(),
                                   [](unsigned char c) { return std::isalnum(c) != 0; });
    return plain ? extension : std::string();
}

// The effects after the joined output: silence before the sound, and repeats.
std::vector<std::string> JoinEffects(int delaySeconds, int repeat)
{
    const std::string pad = std::to_string(delaySeconds) + ".1";
    if (delaySeconds != 0 && repeat != 0)
        return {"pad", pad, "repeat", std::to_string(repeat)};
    if (delaySeconds != 0)
        return {"pad", pad};
    if (repeat != 0)
        return {"repeat", std::to_string(repeat), "pad", "0.1"};
    return {"pad", "0.1"};
}

constexpr size_t kShownDeviceNameLength = 31;

const std::vector<std::string> kOutputFormat{"-b", "16"};
const std::vector<std::string> kMonoNarrowband{"channels", "1", "rate", "8k"};

} // namespace

// The station-side file has ended: the broadcast moves on by its flow.
void CallSession::ProcessCalledWavePlayDone()
{
    try {
        const CallSessionCustomerInfo& info = CustomerInfo;
        switch (Flow) {
        case FLOW_DIRECT_PROMPT_MUSIC:
            GoLiveWithConsoleMicrophone();
            break;
        case FLOW_DIRECT_END_MUSIC:
            StopCalledVoicePlayer(true);
            EndBroadcast();
            break;
        case FLOW_PLAN_PROMPT_MUSIC:
            ResumeConnectedLegs();
            StopCalledVoicePlayer(true);
            if (info.PlaySource == 0) {
                StartCalledVoicePlayer(info.PlanMusicWave.empty() ? info.PlanMusic : info.PlanMusicWave, false, false);
            } else if (info.PlaySource == 1) {
                StartMicrophone(info.MicrophoneDevice);
                StartMicrophoneTimer();
            }
            Flow = FLOW_PLAN_PLAYING;
            break;
        case FLOW_PLAN_PLAYING:
            ResumeConnectedLegs();
            StopCalledVoicePlayer(true);
            StartCalledVoicePlayer(info.PlanEndWave.empty() ? info.PlanEndMusic : info.PlanEndWave, false, false);
            WriteBroadcastLog();
            Flow = FLOW_PLAN_END_MUSIC;
            break;
        case FLOW_PLAN_END_MUSIC:
            StopCalledVoicePlayer(true);
            EndEarthquakeAlarm();
            EndBroadcast();
            break;
        case FLOW_IVR_BEEP:
            if (CustomerInfo.Caller.CallerReady)
                GiveCallerGoAhead();
            else
                CustomerInfo.Caller.StationsReady = true;
            break;
        case FLOW_P2P_PROMPT_MUSIC:
            ResumeConnectedLegs();
            StopCalledVoicePlayer(true);
            SwitchCallerReceiveRtp(false);
            PlayBeepToCaller();
            Flow = FLOW_P2P_LIVE;
            break;
        case FLOW_IVR_END_MUSIC:
        case FLOW_P2P_END_MUSIC:
            StopCalledVoicePlayer(true);
            EndBroadcast();
            break;
        default:
            break;
        }
    } catch (const std::exception& error) {
        ReportError("CallSession::ProcessCalledWavePlayDone", __LINE__, error.what());
    }
}

// The console's prompt music has ended: the connection tone on the console's
// own sound card, the page told after 650 ms, then the microphone to the stations.
void CallSession::GoLiveWithConsoleMicrophone()
{
    ResumeConnectedLegs();
    if (CustomerInfo.PromptBeepTone) {
        if (!m_speaker) {
            m_speaker = std::make_unique<WaveDeviceWriter>(m_audio);
            m_speaker->AddQueue(BEEP_TONE_PCM.data(), BEEP_TONE_PCM_SIZE, true);
            SendEvent("Start m_speaker.");
        } else {
            ReportError("CallSession::ProcessCalledWavePlayDone", __LINE__, "m_speaker Not Free.");
        }
    }
    Sleep(LiveAnnounceDelayMs);
    PostBroadcastMessage(WM_GROUP_BROADCAST_CONNECTED, WM_DEVICE_BROADCAST_CONNECTED);
    const int device = m_wiring.Console != nullptr
                           ? m_wiring.Console->GetCaptureDeviceIndex(m_wiring.Console->GetDefaultMicrophoneSource())
                           : -1;
    StartMicrophone(device);
    Flow = FLOW_DIRECT_LIVE;
}

void CallSession::StartMicrophone(int device)
{
    if (m_microphone) {
        ReportError("CallSession::ProcessCalledWavePlayDone", __LINE__, "m_microphone Not Free.");
        return;
    }
    m_microphone = std::make_unique<WaveDeviceReader>(m_audio);
    m_microphone->DeviceID = device;
    if (ConsoleServices* console = m_wiring.Console)
        m_microphone->MicrophoneVolume = [console](const std::string& name) { return console->GetMicrophoneVolume(name); };
    m_microphone->ErrorReporter = m_wiring.ErrorReporter;
    m_microphone->OnSendWaveData = [this](const uint8_t* data, int length) { SendWaveDataToCalled(data, length); };
    m_microphone->Open();
    m_microphone->Started = true;
    SendEvent("Start m_microphone.");
}

// The go-ahead for a voice-menu caller once both prompts have ended: the
// stations' music stops, the caller hears the tone and is then relayed.
void CallSession::GiveCallerGoAhead()
{
    ResumeConnectedLegs();
    StopCalledVoicePlayer(true);
    PlayBeepToCaller();
    SwitchCallerReceiveRtp(true);
    Flow = FLOW_IVR_LIVE;
}

void CallSession::PlayBeepToCaller()
{
    {
        std::lock_guard guard(m_playerLock);
        if (CallerPlayer) {
            CallerPlayer->PrepaidPayload(BEEP_TONE_ALAW.data(), BEEP_TONE_ALAW_SIZE);
            CallerPlayer->SetLoop(false);
            UaDialog[CALLER_INDEX]->SetRtpResume(1);
            CallerPlayer->Start();
        }
    }
    SendEvent("Caller Start Play BeeBee Tone.");
}

// The end music has ended: the converted copies go, the call data is
// cleared and every station is released.
void CallSession::EndBroadcast()
{
    DeleteConvertedFiles();
    ClearCustomerInfo();
    ClearRuntimeDataForCaller();
    for (int leg = 0; leg < CalledLegCount(); ++leg)
        ReleaseStationLeg(leg);
}

// Every sound file of a broadcast becomes one 8 kHz, mono, 16-bit wave copy
// in "temp/": each source is copied under a random name (so sox never sees a
// name from the database or a page), converted to a wave part, and the parts
// are joined with the schedule's silence and repeats. The caller holds no
// database lock: sox may run for seconds.
CallSession::ConvertedSound CallSession::ConvertVoiceFile(const std::string& first, const std::string& second,
                                                          const std::string& third, int delaySeconds, int repeat)
{
    if (first.empty() && second.empty() && third.empty())
        return {};
    const std::string programFolder =
        m_wiring.ProgramFolder.empty() ? GetProgramFolder() : m_wiring.ProgramFolder;
    const std::string tempFolder = programFolder + "temp/";
    ConvertedSound converted{tempFolder + NewGuidDigits() + ".wav", ""};
    const auto leftOut = [&converted](const std::string& source, const std::string& why) {
        if (converted.Failure.empty())
            converted.Failure = source + ": " + why;
    };
    try {
        std::filesystem::create_directories(tempFolder);
        const SoxRunner sox(m_wiring.SoxProgram.empty() ? "sox" : m_wiring.SoxProgram);
        std::vector<std::string> parts;
        for (const std::string* source : {&first, &second, &third}) {
            if (source->empty())
                continue;
            const std::string stem = tempFolder + NewGuidDigits();
            const std::string copy = stem + "-1" + PlainExtension(*source);
            const std::string part = stem + ".wav";
            std::error_code error;
            if (!std::filesystem::exists(*source, error)) {
                // A missing file is left out, so the others still play.
                leftOut(*source, "no such file");
                SendEvent("convert File Failed. File: " + *source);
                continue;
            }
            if (!std::filesystem::is_regular_file(*source, error) ||
                !std::filesystem::copy_file(*source, copy, std::filesystem::copy_options::overwrite_existing,
                                            error)) {
                leftOut(*source, error ? "cannot be read (" + error.message() + ")" : "not a file");
                SendEvent("convert File Failed. File: " + *source);
                continue;
            }
            const SoxRunner::Result result = sox.Run({copy}, kOutputFormat, part, kMonoNarrowband);
            std::filesystem::remove(copy, error);
            if (result.Succeeded) {
                parts.push_back(part);
            } else {
                leftOut(*source, "not a sound file (" + result.Error + ")");
                SendEvent("convert File Failed. File: " + *source + " " + result.Error);
            }
        }
        if (!parts.empty()) {
            std::vector<std::string> effects = kMonoNarrowband;
            const std::vector<std::string> joinEffects = JoinEffects(delaySeconds, repeat);
            effects.insert(effects.end(), joinEffects.begin(), joinEffects.end());
            const SoxRunner::Result result = sox.Run(parts, kOutputFormat, converted.Wave, effects);
            if (!result.Succeeded) {
                leftOut(first, "cannot be converted (" + result.Error + ")");
                ReportError("CallSession::ConvertVoiceFile", __LINE__, result.Error);
            }
        }
        for (const std::string& part : parts) {
            std::error_code ignored;
            std::filesystem::remove(part, ignored);
        }
    } catch (const std::exception& error) {
        leftOut(first, std::string("cannot be converted (") + error.what() + ")");
        ReportError("CallSession::ConvertVoiceFile", __LINE__, error.what());
    }
    std::error_code ignored;
    if (!std::filesystem::exists(converted.Wave, ignored))
        SendEvent("convert File Failed. File: " + first);
    return converted;
}

// A microphone schedule names its capture device as the console listed it;
// the first device whose name (as far as the console shows names, 31
// characters) occurs in that text is taken. Without a match the index stays.
bool CallSession::InspectMicrophoneSource()
{
    try {
        const std::vector<AudioDeviceInfo> devices = m_audio.CaptureDevices();
        for (size_t index = 0; index < devices.size(); ++index) {
            const std::string name = devices[index].Name.substr(0, kShownDeviceNameLength);
            if (!name.empty() && CustomerInfo.MicrophoneSource.find(name) != std::string::npos) {
                CustomerInfo.MicrophoneDevice = static_cast<int>(index);
                return true;
            }
        }
    } catch (const std::exception& error) {
        ReportError("CallSession::InspectMicrophoneSource", __LINE__, error.what());
    }
    return false;
}

} // namespace zelmora
