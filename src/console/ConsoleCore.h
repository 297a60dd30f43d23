#pragma once

#include "config/ConfigDatabase.h"
#include "config/ConsoleServices.h"
#include "console/MicrophoneVolumeTable.h"
#include "config/SettingsFile.h"
#include "console/StartupCommandLine.h"
#include "console/StartupEnvironment.h"
#include "console/StatusCounts.h"
#include "runtime/MiscellaneousInfo.h"
#include "runtime/ReportErrorInfo.h"
#include "runtime/ReportErrorThread.h"
#include "runtime/ReportEventInfo.h"
#include "runtime/ReportEventThread.h"
#include "runtime/ReportIpMsgInfo.h"
#include "runtime/ReportIpMsgThread.h"
#include "runtime/ReportWarningInfo.h"
#include "runtime/ReportWarningThread.h"
#include "runtime/ZoneTimeData.h"
#include "sipstack/AudioInformation.h"

#include <array>
#include <atomic>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace zelmora {

class BillingTimer;
class CallRegisterSession;
class CommonTimerA;
class HCallDetector;
class HZoneTimer;
class MediaTimer;
class NonceKeyCache;
class NonceKeyTimerThread;
class RegisterClient;
class RegisterSessionPool;
class SNTPthread;
class SipTimer;
class UdpStack;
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
    static constexpr int kRegisterSessionCount = 100;

    // `programFolder` ends in '/' and holds "Config.a" and "history.ini";
    // `windowSink` receives posted window messages and may be null (no window).
    ConsoleCore(const std::string& programFolder, WindowSink* windowSink);
    // Stops every engine thread (StopEngine).
    ~ConsoleCore() override;
    ConsoleCore(const ConsoleCore&) = delete;
    ConsoleCore& operator=(const ConsoleCore&) = delete;

    // ConsoleServices
    void UdpSend(const std::string& remoteAddress, const std::string& message, int remotePort) override;
    ConfigDatabase& GetConfigDatabase() override { return m_database; }
    SettingsFile& GetSettingsFile() override { return m_settings; }
    CallSession* GetCallSession(int seat) override;
    int FindIdleHandleForPlanBroadcast(const std::string& targetID) override;
    void CutOffAllBroadcasts() override;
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
    // Enters a call session at its seat (null empties the seat); the owner keeps it alive while it is entered.
    void SetCallSession(int seat, CallSession* session);
    CallRegisterSession* GetRegisterSession(int index);
    RegisterClient* GetRegisterClient() { return m_registerClient; }

    // Start-up stage one, the engine's part of the main window's creation
    // (ConsoleCoreStartup.cpp): settings, records, the checks of the sound
    // card and of "Config.a" with its upgrades, the reporters, the clock
    // thread and the nonce cache. A failed check ends it at that point and
    // no engine thread is running.
    StageOneResult FormCreate(const StartupEnvironment& environment);
    // The error box text of a failed check, in the language (0 English, 1 Chinese); "" for Passed.
    static std::string StageOneMessage(StageOneResult result, int language);
    // Information texts that stage one met on the way (database failures) for the window to show.
    const std::vector<std::string>& GetStartupNotices() const { return m_startupNotices; }
    const StartupCommandLine& GetCommandLine() const { return m_commandLine; }
    // Start-up stage two (ConsoleCoreStageTwo.cpp): runs the command line's
    // program, then creates and starts every engine thread in order. Runs at
    // most once, and only after stage one passed; false otherwise.
    bool SystemStart();
    bool IsSystemStarted() const { return m_systemStarted; }
    // The names of the start-up steps run so far, in order.
    std::vector<std::string> GetStartupSteps() const;
    // Stops the engine threads, the SIP socket first, and joins them; safe to call more than once.
    void StopEngine();
    // The SIP socket's bound port; 0 when it is not open.
    int GetSipPort();

    // Appends one row to the system log with the logged-in operator's name; a failure is reported, never thrown.
    void WriteSystemLog(const std::string& text);
    // The status bar's reading of the sessions and registrar workers.
    StatusSnapshot GetStatusSnapshot();
    const std::string& GetVersion() const { return m_version; }
    const std::string& GetProgramFolder() const { return m_programFolder; }
    MiscellaneousInfo& GetMiscInfo() { return m_miscInfo; }
    const std::vector<std::string>& GetHostAddresses() const { return m_hostAddresses; }
    ReportErrorThread& GetErrorReporter() { return m_errorReporter; }

private:
    // A start-up step's name goes into the list of steps run.
    void StartupStep(const char* name);
    // Stage one's parts, in the order they run.
    void ClearTempFolder();
    void ChooseLanguage(bool systemLanguageChinese);
    void ReadStartupSettings();
    bool CheckSoundCard(AudioBackend& audio);
    void ListCaptureDevices(AudioBackend& audio);
    void SetUpReporters(bool writeToFile);
    void SetUpEngineParameters();
    void LoadSysParameter();
    void LoadPBXInfo();
    void ReadAlarmAndClockSettings();
    // Stage two's parts.
    void CreateTimers();
    void CreateRegistrars();
    void CreateCallSessions();
    void CreateRegisterClient();
    void OpenSipSocket();
    void StartPeriodicThreads();

    const std::string m_programFolder;
    ConfigDatabase m_database;
    SettingsFile m_settings;
    WindowSink* const m_windowSink;

    std::mutex m_udpSendLock;
    std::mutex m_sessionLock;
    std::array<CallSession*, kCallSessionSlots> m_callSessions{};
    // Where the next idle search starts, so that the sessions take turns.
    int m_sessionCursor = 0;
    std::array<CallRegisterSession*, kRegisterSessionCount> m_registerSessions{};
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

    // Filled by stage one.
    std::string m_version;
    StartupEnvironment m_environment;
    StartupCommandLine m_commandLine;
    std::vector<std::string> m_startupNotices;
    std::vector<std::string> m_hostAddresses;
    MiscellaneousInfo m_miscInfo;
    AudioInformation m_audioInfo;
    ZoneTimeData m_zoneTime;
    ReportErrorInfo m_errorInfo;
    ReportWarningInfo m_warningInfo;
    ReportEventInfo m_eventInfo;
    ReportIpMsgInfo m_ipMsgInfo;
    ReportErrorThread m_errorReporter;
    ReportWarningThread m_warningReporter;
    ReportEventThread m_eventReporter;
    ReportIpMsgThread m_ipMsgReporter;
    std::unique_ptr<HZoneTimer> m_zoneTimer;
    std::unique_ptr<NonceKeyCache> m_nonceCache;
    std::atomic<bool> m_stageOnePassed{false};

    // Created by stage two, in this order; stopped in the reverse order.
    std::atomic<bool> m_systemStarted{false};
    std::unique_ptr<BillingTimer> m_billingTimer;
    std::unique_ptr<SipTimer> m_timerA;
    std::unique_ptr<SipTimer> m_registerTimerA;
    std::unique_ptr<CommonTimerA> m_callRetryTimer;
    std::unique_ptr<CommonTimerA> m_receivedDigitalTimer;
    std::unique_ptr<SipTimer> m_callProgressTimer;
    std::unique_ptr<SipTimer> m_microphoneTimer;
    std::unique_ptr<SipTimer> m_speakerConnTimer;
    std::unique_ptr<NonceKeyTimerThread> m_nonceTimerThread;
    std::unique_ptr<RegisterSessionPool> m_registerPool;
    std::vector<std::unique_ptr<CallSession>> m_ownedCallSessions;
    std::unique_ptr<RegisterClient> m_ownedRegisterClient;
    std::unique_ptr<UdpStack> m_udpStack;
    std::unique_ptr<HCallDetector> m_callDetector;
    std::unique_ptr<MediaTimer> m_mediaTimer;
    std::unique_ptr<SNTPthread> m_sntpThread;

    mutable std::mutex m_stepLock;
    std::vector<std::string> m_startupSteps;
};

} // namespace zelmora
