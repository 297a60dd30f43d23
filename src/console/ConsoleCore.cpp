#include "console/ConsoleCore.h"

#include "console/WindowSink.h"
#include "media/SNTPthread.h"
#include "media/UdpStack.h"
#include "platform/MediaTimer.h"
#include "registration/RegisterClient.h"
#include "registration/RegisterSessionPool.h"
#include "runtime/BillingTimer.h"
#include "runtime/CommonTimerA.h"
#include "runtime/HCallDetector.h"
#include "runtime/HZoneTimer.h"
#include "runtime/SipTimer.h"
#include "sipstack/NonceKeyCache.h"
#include "sipstack/NonceKeyTimerThread.h"
#include "runtime/CallSessionEventData.h"
#include "session/CallSession.h"

#include <algorithm>

namespace zelmora {

namespace {
// Longest SIP text the console sends; anything longer is refused, never cut.
constexpr size_t kSipDatagramMax = 2048;
} // namespace

ConsoleCore::ConsoleCore(const std::string& programFolder, WindowSink* windowSink)
    : m_programFolder(programFolder), m_database(programFolder + "Config.a"),
      m_settings(programFolder + "history.ini"), m_windowSink(windowSink)
{
}

void ConsoleCore::UdpSend(const std::string& remoteAddress, const std::string& message, int remotePort)
{
    if (remoteAddress.empty() || message.empty() || message.size() > kSipDatagramMax)
        return;
    std::lock_guard guard(m_udpSendLock);
    // The SIP socket is opened at start-up stage two and closed first at shutdown; without it nothing is sent.
    if (m_udpStack)
        m_udpStack->SendTo(remoteAddress, remotePort, message.data(), static_cast<int>(message.size()));
}

CallSession* ConsoleCore::GetCallSession(int seat)
{
    if (seat < 0 || seat >= kCallSessionSlots)
        return nullptr;
    std::lock_guard guard(m_sessionLock);
    return m_callSessions[static_cast<size_t>(seat)];
}

void ConsoleCore::SetCallSession(int seat, CallSession* session)
{
    if (seat < 0 || seat >= kCallSessionSlots)
        return;
    std::lock_guard guard(m_sessionLock);
    m_callSessions[static_cast<size_t>(seat)] = session;
}

// Round-robin from a moving start, so that one seat does not carry every call.
int ConsoleCore::FindIdleHandleForPlanBroadcast(const std::string& targetID)
{
    std::lock_guard guard(m_sessionLock);
    for (int step = 0; step < kCallSessionSlots; ++step) {
        const int seat = (m_sessionCursor + step) % kCallSessionSlots;
        CallSession* session = m_callSessions[static_cast<size_t>(seat)];
        if (session == nullptr || !session->ReserveForPlanBroadcast(targetID))
            continue;
        m_sessionCursor = (seat + 1) % kCallSessionSlots;
        return seat;
    }
    return -1;
}

void ConsoleCore::CutOffAllBroadcasts()
{
    std::lock_guard guard(m_sessionLock);
    for (CallSession* session : m_callSessions) {
        if (session == nullptr)
            continue;
        auto record = std::make_unique<CallSessionEventData>();
        record->SetEventType(CALL_DISCONNECT_EVENT);
        session->DispatchNewMem(std::move(record));
    }
}

CallRegisterSession* ConsoleCore::GetRegisterSession(int index)
{
    if (index < 0 || index >= kRegisterSessionCount)
        return nullptr;
    return m_registerSessions[static_cast<size_t>(index)];
}

void ConsoleCore::PostWindowMessage(int message)
{
    if (m_windowSink != nullptr)
        m_windowSink->PostWindowMessage(message);
}

PBX_INFO ConsoleCore::GetPbxInfo() const
{
    std::lock_guard guard(m_recordLock);
    return m_pbxInfo;
}

void ConsoleCore::SetPbxInfo(const PBX_INFO& pbxInfo)
{
    std::lock_guard guard(m_recordLock);
    m_pbxInfo = pbxInfo;
}

void ConsoleCore::SetPbxRegisterState(int registerState, const std::string& registerText)
{
    std::lock_guard guard(m_recordLock);
    m_pbxInfo.RegisterState = registerState;
    m_pbxInfo.RegisterText = registerText;
}

EARTHQUAKE_WARNING ConsoleCore::GetEarthquake() const
{
    std::lock_guard guard(m_recordLock);
    EARTHQUAKE_WARNING earthquake = m_earthquake;
    earthquake.InProgress = m_earthquakeInProgress;
    return earthquake;
}

void ConsoleCore::SetEarthquake(const EARTHQUAKE_WARNING& earthquake)
{
    std::lock_guard guard(m_recordLock);
    m_earthquake = earthquake;
}

SNTP_SETTINGS ConsoleCore::GetSntpSettings() const
{
    std::lock_guard guard(m_recordLock);
    return m_sntp;
}

void ConsoleCore::SetSntpSettings(const SNTP_SETTINGS& sntp)
{
    std::lock_guard guard(m_recordLock);
    const std::string lastSyncTime = m_sntp.LastSyncTime;
    m_sntp = sntp;
    m_sntp.LastSyncTime = lastSyncTime;
}

void ConsoleCore::SetSntpLastSyncTime(const std::string& lastSyncTime)
{
    std::lock_guard guard(m_recordLock);
    m_sntp.LastSyncTime = lastSyncTime;
}

std::string ConsoleCore::GetMonitoredStation() const
{
    std::lock_guard guard(m_recordLock);
    return m_monitoredStation;
}

void ConsoleCore::SetMonitoredStation(const std::string& customerNO)
{
    std::lock_guard guard(m_recordLock);
    m_monitoredStation = customerNO;
}

void ConsoleCore::SetStationSound(const std::string& userInfo, const std::string& value)
{
    std::lock_guard guard(m_stationSoundLock);
    if (value.empty())
        m_stationSoundList.erase(userInfo);
    else
        m_stationSoundList[userInfo] = value;
}

std::string ConsoleCore::GetStationSound(const std::string& userInfo) const
{
    std::lock_guard guard(m_stationSoundLock);
    const auto entry = m_stationSoundList.find(userInfo);
    return entry == m_stationSoundList.end() ? std::string() : entry->second;
}

int ConsoleCore::GetMicrophoneVolume(const std::string& captureDevice) const
{
    return m_microphoneInfo.GetMicrophoneVolume(captureDevice);
}

void ConsoleCore::SetMicrophoneVolume(const std::string& captureDevice, int volume)
{
    m_microphoneInfo.SetMicrophoneVolume(captureDevice, volume);
}

std::array<MICROPHONE_INFO, kMicrophoneInfoCount> ConsoleCore::GetMicrophoneInfo() const
{
    return m_microphoneInfo.GetEntries();
}

int ConsoleCore::GetCaptureDeviceIndex(const std::string& captureDevice) const
{
    if (captureDevice.empty())
        return -1;
    std::lock_guard guard(m_recordLock);
    const auto found = std::find(m_captureDevices.begin(), m_captureDevices.end(), captureDevice);
    return found == m_captureDevices.end() ? -1 : static_cast<int>(found - m_captureDevices.begin());
}

void ConsoleCore::SetCaptureDevices(const std::vector<std::string>& devices)
{
    std::lock_guard guard(m_recordLock);
    m_captureDevices = devices;
}

std::vector<std::string> ConsoleCore::GetCaptureDevices() const
{
    std::lock_guard guard(m_recordLock);
    return m_captureDevices;
}

std::string ConsoleCore::GetDefaultMicrophoneSource() const
{
    std::lock_guard guard(m_recordLock);
    return m_defaultMicrophoneSource;
}

void ConsoleCore::SetDefaultMicrophoneSource(const std::string& device)
{
    std::lock_guard guard(m_recordLock);
    m_defaultMicrophoneSource = device;
}

SHORT_DATA ConsoleCore::GetShortData(int index) const
{
    if (index < 0 || index >= kQuickBroadcastSlotCount)
        return SHORT_DATA{-1, ""};
    std::lock_guard guard(m_recordLock);
    return m_shortData[static_cast<size_t>(index)];
}

void ConsoleCore::SetShortData(int index, const SHORT_DATA& data)
{
    if (index < 0 || index >= kQuickBroadcastSlotCount)
        return;
    std::lock_guard guard(m_recordLock);
    m_shortData[static_cast<size_t>(index)] = data;
}

LOGIN_INFO ConsoleCore::GetLogin() const
{
    std::lock_guard guard(m_recordLock);
    return m_login;
}

void ConsoleCore::SetLogin(const LOGIN_INFO& login)
{
    std::lock_guard guard(m_recordLock);
    m_login = login;
}

} // namespace zelmora
