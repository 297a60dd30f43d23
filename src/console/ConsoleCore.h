#pragma once

#include "config/ConfigDatabase.h"
#include "config/ConsoleServices.h"
#include "console/MicrophoneVolumeTable.h"
#include "config/SettingsFile.h"
#include "registration/RegisterSessionConstants.h"

#include <array>
#include <atomic>
#include <map>
#include <mutex>
#include <string>
#include <vector>

namespace zelmora {

class CallRegisterSession;
class RegisterClient;
class WindowSink;

// The half of the operator console that draws nothing: the shared state that
// the engine threads and the pages use, with its locks. The window owns one
// and reaches the engine through it; the engine reaches it as ConsoleServices.
//
// The settings records are kept behind one lock and handed out as copies,
// so a page may replace a text while an engine thread reads the record.
class ConsoleCore : public ConsoleServices {
public:
    static constexpr int kCallSessionSlots = 900;

    // `programFolder` ends in '/' and holds "Config.a" and "history.ini";
    // `windowSink` receives posted window messages and may be null (no window).
    ConsoleCore(const std::string& programFolder, WindowSink* windowSink);
    ConsoleCore(const ConsoleCore&) = delete;
    ConsoleCore& operator=(const ConsoleCore&) = delete;

    // ConsoleServices
    void UdpSend(const std::string& remoteAddress, const std::string& message, int remotePort) override;
    ConfigDatabase& GetConfigDatabase() override { return m_database; }
    SettingsFile& GetSettingsFile() override { return m_settings; }
    CallSession* GetCallSession(int seat) override;
    void PostWindowMessage(int message) override;
    int GetLanguage() const override { return m_language; }
    PBX_INFO GetPbxInfo() const override;
    void SetPbxRegisterState(int registerState, const std::string& registerText) override;
    EARTHQUAKE_WARNING GetEarthquake() const override;
    bool GetEarthquakeInProgress() const override { return m_earthquakeInProgress; }
    void SetEarthquakeInProgress(bool inProgress) override { m_earthquakeInProgress = inProgress; }
    SNTP_SETTINGS GetSntpSettings() const override;
    void SetSntpLastSyncTime(const std::string& lastSyncTime) override;
    std::string GetMonitoredStation() const override;
    void SetStationSound(const std::string& userInfo, const std::string& value) override;
    int GetMicrophoneVolume(const std::string& captureDevice) const override;
    int GetCaptureDeviceIndex(const std::string& captureDevice) const override;
    std::string GetDefaultMicrophoneSource() const override;

    // Written by start-up and the pages.
    void SetLanguage(int language) { m_language = language; }
    // Replaces the whole record, registration state included (the PBX page saves with PBX_UNREGISTERED).
    void SetPbxInfo(const PBX_INFO& pbxInfo);
    // Every field but InProgress, which only the alarm broadcast sets and clears.
    void SetEarthquake(const EARTHQUAKE_WARNING& earthquake);
    // Every field but LastSyncTime, which only the SNTP thread writes.
    void SetSntpSettings(const SNTP_SETTINGS& sntp);
    void SetMonitoredStation(const std::string& customerNO);
    void SetDefaultMicrophoneSource(const std::string& device);
    void SetCaptureDevices(const std::vector<std::string>& devices);
    std::vector<std::string> GetCaptureDevices() const;
    void SetMicrophoneVolume(const std::string& captureDevice, int volume);
    std::array<MICROPHONE_INFO, kMicrophoneInfoCount> GetMicrophoneInfo() const;
    // Quick-broadcast slots by index 0 .. 11; an index out of range reads as an empty slot.
    SHORT_DATA GetShortData(int index) const;
    void SetShortData(int index, const SHORT_DATA& data);
    LOGIN_INFO GetLogin() const;
    void SetLogin(const LOGIN_INFO& login);
    // The station sound list's value for a station; "" when it has no entry.
    std::string GetStationSound(const std::string& userInfo) const;

    // The session tables, filled at stage two.
    std::mutex& SessionLock() { return m_sessionLock; }
    CallRegisterSession* GetRegisterSession(int index);
    RegisterClient* GetRegisterClient() { return m_registerClient; }

private:
    ConfigDatabase m_database;
    SettingsFile m_settings;
    WindowSink* const m_windowSink;

    std::mutex m_udpSendLock;
    std::mutex m_sessionLock;
    std::array<CallSession*, kCallSessionSlots> m_callSessions{};
    std::array<CallRegisterSession*, REGISTER_SESSION_COUNT> m_registerSessions{};
    RegisterClient* m_registerClient = nullptr;

    std::atomic<int> m_language{0};
    std::atomic<bool> m_earthquakeInProgress{false};
    MicrophoneVolumeTable m_microphoneInfo;

    // Guards the records and texts below.
    mutable std::mutex m_recordLock;
    PBX_INFO m_pbxInfo;
    EARTHQUAKE_WARNING m_earthquake;
    SNTP_SETTINGS m_sntp;
    LOGIN_INFO m_login;
    std::array<SHORT_DATA, kQuickBroadcastSlotCount> m_shortData{};
    std::string m_monitoredStation;
    std::string m_defaultMicrophoneSource;
    std::vector<std::string> m_captureDevices;

    mutable std::mutex m_stationSoundLock;
    std::map<std::string, std::string> m_stationSoundList;
};

} // namespace zelmora
