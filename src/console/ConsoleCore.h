#pragma once

#include "config/ConfigDatabase.h"
#include "config/ConsoleServices.h"
#include "config/SettingsFile.h"
#include "console/CallerSeatLimits.h"
#include "console/MicrophoneVolumeTable.h"
#include "console/OpenFileBudget.h"
#include "console/PeerHostAddresses.h"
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
#include "schedule/SecondSpan.h"
#include "sipstack/AudioInformation.h"
#include "platform/RepeatLimiter.h"

#include <array>
#include <chrono>
#include <atomic>
#include <map>
#include <memory>
#include <mutex>
#include <shared_mutex>
#include <string>
#include <vector>

namespace zelmora {

class AudioBackend;
class BillingTimer;
class CallSessionEventData;
class CommonTimerA;
class EarthquakeAlarmFiles;
class ExternalProgram;
class GetPlanThread;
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
//
// The class is split into units by concern: ConsoleCore.cpp (records, the
// engine's parts, sending), ConsoleCoreTables.cpp (idle searches, dialog
// look-ups, cut-off), ConsoleCoreDispatch.cpp (the receive routine and the
// station sound reports), ConsoleCoreTimers.cpp (timer callbacks and the
// periodic engine tasks), ConsoleCoreStartup.cpp (start-up stage one) and
// ConsoleCoreStageTwo.cpp (stage two, and the stop of everything it started).
class ConsoleCore : public ConsoleServices {
public:
    static constexpr int kCallSessionSlots = 900;
    // The reporters' folder in the program's folder, made at every start.
    static constexpr const char* kLogFolderName = "Logs";

    // `programFolder` ends in '/' and holds "Config.a" and "history.ini";
    // `windowSink` receives posted window messages and may be null (no window).
    ConsoleCore(const std::string& programFolder, WindowSink* windowSink);
    // Stops every thread that start-up started (StopSystem).
    ~ConsoleCore() override;
    ConsoleCore(const ConsoleCore&) = delete;
    ConsoleCore& operator=(const ConsoleCore&) = delete;

    // ConsoleServices
    void UdpSend(const std::string& remoteAddress, const std::string& message, int remotePort) override;
    ConfigDatabase& GetConfigDatabase() override { return m_database; }
    SettingsFile& GetSettingsFile() override { return m_settings; }
    CallSession* GetCallSession(int seat) override;
    int FindIdleHandleForPlanBroadcast(const std::string& targetID) override;
    bool IsSessionIdle(int seat) override;
    bool AnySessionIdle() override;
    std::set<std::string> StationsInCalls() override;
    void CutOffAllBroadcasts() override;
    void PostWindowMessage(int message, int seat) override;
    void ShowInformation(const std::string& text) override;
    int GetLanguage() const override { return m_language; }
    void CallerPasswordChecked(const std::string& address, int port, bool proved) override;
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

    // Written by start-up and the language boxes on the window thread; engine
    // threads read it at any time (an atomic).
    void SetLanguage(int language) { m_language = language; }
    // The language in force for a stored choice (0 automatic, 1 Chinese,
    // 2 English): the automatic choice follows the operator's system
    // language; any other value gives English.
    static int LanguageForChoice(int choice, bool systemLanguageChinese);
    // The operator's system language as start-up found it (the automatic choice).
    bool GetSystemLanguageChinese() const { return m_environment.SystemLanguageChinese; }
    // The system-log switch: the file channel of the error, event and
    // IP-message reporters (the warning reporter's stays off). The reporters
    // read it for every line, so it takes effect with the next line.
    void SetReportersWriteToFile(bool on);
    bool GetReportersWriteToFile() const { return m_errorInfo.GetWriteToFile(); }
    // Replaces the whole record, registration state included (the PBX page saves with PBX_UNREGISTERED).
    void SetPbxInfo(const PBX_INFO& pbxInfo);
    // Every field but InProgress, which only the alarm broadcast sets and clears.
    void SetEarthquake(const EARTHQUAKE_WARNING& earthquake);
    // Every field but LastSyncTime, which only the SNTP thread writes.
    void SetSntpSettings(const SNTP_SETTINGS& sntp);
    // The alarm page's Save: writes [EARTHQUAKE] of "history.ini", then takes
    // the settings fields into the record (FolderPresent and InProgress stay).
    // The alarm files already in a newly chosen folder are recorded as seen
    // before the trigger can watch it: they are old warnings, and each would
    // otherwise start an alarm that cuts off every broadcast. False, with
    // the record unchanged, when the file cannot be written.
    bool SaveEarthquakeSettings(const EARTHQUAKE_WARNING& settings);
    // The clock page's Save: writes [SNTP], then takes the four fields
    // (LastSyncTime stays). False, with the record unchanged, when the file
    // cannot be written.
    bool SaveSntpSettings(const SNTP_SETTINGS& sntp);
    // The alarm file names seen, which stage two hands the schedule poller.
    EarthquakeAlarmFiles& GetAlarmFiles() { return *m_alarmFiles; }
    void SetMonitoredStation(const std::string& customerNO);
    void SetDefaultMicrophoneSource(const std::string& device);
    void SetCaptureDevices(const std::vector<std::string>& devices);
    // Lists the capture devices anew through the sound system that start-up
    // used and puts the list in place of the sessions' one as a whole.
    std::vector<std::string> EnumCaptureDevices();
    std::vector<std::string> GetCaptureDevices() const;
    // The sound system the sessions use: the start-up environment's, else ALSA.
    AudioBackend& GetAudioBackend() const;
    void SetMicrophoneVolume(const std::string& captureDevice, int volume);
    std::array<MICROPHONE_INFO, kMicrophoneInfoCount> GetMicrophoneInfo() const;
    // Quick-broadcast slots by index 0 .. 11; an index out of range reads as an empty slot.
    SHORT_DATA GetShortData(int index) const;
    void SetShortData(int index, const SHORT_DATA& data);
    LOGIN_INFO GetLogin() const;
    void SetLogin(const LOGIN_INFO& login);
    // The station sound list's value for a station; "" when it has no entry.
    std::string GetStationSound(const std::string& userInfo) const;
    // A copy of the whole station sound list, taken under its lock.
    std::map<std::string, std::string> GetStationSoundList() const;

    // Engine parameters and the shared clock.
    MiscellaneousInfo& GetMiscInfo() { return m_miscInfo; }
    ZoneTimeData& GetZoneTime() { return m_zoneTime; }
    // The reporters, owned by the caller and living longer than the engine; null: silent.
    void SetReporters(ReportErrorThread* errorReporter, ReportWarningThread* warningReporter,
                      ReportIpMsgThread* ipMsgReporter);

    // The engine, entered at stage two before the SIP socket opens and kept
    // until the core goes: the sessions by seat, the registrar workers and the
    // PBX client.
    void SetCallSession(int seat, std::unique_ptr<CallSession> session);
    void SetRegisterSessionPool(std::unique_ptr<RegisterSessionPool> pool);
    void SetRegisterClient(std::unique_ptr<RegisterClient> client);
    // The nonce cache that the sessions and workers challenge with: the
    // receive routine challenges a new INVITE with it too. Without one, every
    // new INVITE takes a seat and its session decides.
    void SetNonceCache(NonceKeyCache& nonceCache) { m_challengeNonces = &nonceCache; }
    RegisterSessionPool* GetRegisterSessionPool() { return m_registerPool.get(); }
    RegisterClient* GetRegisterClient() { return m_registerClient.get(); }
    // Opens the SIP socket with UdpRecv as its receiver; false when it does not
    // open, and the failure is kept for GetSipSocketFailure.
    bool OpenSipSocket(const std::string& localIP, int localPort);
    // Why stage two stopped at the SIP socket, naming its address and port, in
    // the language (0 English, 1 Chinese); "" while no open has failed.
    std::string GetSipSocketFailure(int language) const;
    // The SIP socket's bound port; -1 while it is closed.
    int GetSipSocketPort() const;
    // Closes the SIP socket first, so that no datagram reaches an engine
    // thread that is stopping, then stops the PBX client, the registrar
    // workers and the sessions. The timers that call back into the core are
    // stopped by their owner after this. Safe to call more than once.
    void StopEngine();

    // Session tables. Every search reserves what it returns; -1: none idle.
    int FindIdleHandleForInvite(const std::string& callID, const std::string& fromTag);
    // `kind`: DIRECT_GROUPS_BROADCAST or DIRECT_STATIONS_BROADCAST.
    int FindIdleHandleForDirectBroadcast(const std::string& targetList, int kind);
    int FindIdleHandleForRegister();
    // The session, worker or client whose dialog has the Call-ID and the tag as local or remote tag.
    int FindIndexByCallID(const std::string& callID, const std::string& tag);
    int FindIndexByCallIDForRegister(const std::string& callID, const std::string& tag);
    // Whether a session's caller leg serves the call of the digest (CallerSeatLimits::CallDigest).
    bool CallerCallInHand(uint64_t callDigest);
    bool FindRegisterClientByCallID(const std::string& callID, const std::string& tag);
    // The first session carrying this console broadcast kind; -1 none.
    int FindDirectBroadcast(int kind);

    // Datagram dispatch: the SIP socket's receiver, on its receive thread.
    void UdpRecv(const std::string& remoteIP, int remotePort, const uint8_t* data, int length);

    // Timer callbacks: the expired entry's index (the seat that armed it) and key.
    void Timer1OnTime(int index, const std::string& key);
    void RegisterTimer1OnTime(int index, const std::string& key);
    void CallProgressTimerOnTime(int index, const std::string& key);
    void MicrophoneOnTime(int index, const std::string& key);
    void SpeakerConnOnTime(int index, const std::string& key);
    void ReceivedDigitalTimerOnTime(int index, const std::string& key);
    void CallRetryTimerOnTime(int index, const std::string& key);
    void BillingOnTime(int index, const std::string& key);
    // The RTP-loss detector's check, once a second: a caller leg that has
    // been CONNECTED without RTP for longer than the time-out (shorter for a
    // silent peer caller, see CallSession::IsCallerRtpLost) is disconnected.
    void CheckRtpLoss();
    // The PBX re-registration tick: starts a registration when PBX use is
    // fully set up and the client is IDLE.
    void RegisterTimerTimer();
    // The re-registration period for the PBX's registration interval in
    // seconds: 10 s before the registration runs out, never under 1000 ms.
    static int RegisterTimerInterval(int intervalTimeSeconds);
    // The 60 s keep-alive tick: two blanks to the PBX while registered there.
    void AudioTimerTimer();
    // The media tick: wakes the players whose packets are due in every
    // session; never blocks for long. Returns the microseconds until the next
    // packet of any session is due, when the timer ticks again.
    int64_t MediaTimerProc();

    // Station sound reports in MESSAGE bodies; names the texts of the warnings.
    static constexpr const char* kSoundReportPrefix = "[RV218]Sound=";
    static constexpr const char* kNoFromTagWarning = "From Header has no Tag StartLine:";
    static constexpr const char* kNoCallIdWarning = "No Call-ID StartLine:";
    static constexpr const char* kUnsupportedMethodWarning = "unsupport method StartLine:";
    static constexpr const char* kRegisterOverload = "Register Overload!";
    static constexpr int64_t kRegisterOverloadNoticeMs = 1000;
    static constexpr const char* kSeatOverload = "Seat Overload!";
    // The stateless answers of the receive routine.
    static constexpr const char* kNoSeatStatus = "SIP/2.0 486 Busy Here";
    static constexpr const char* kNoDialogStatus = "SIP/2.0 481 Call/Transaction Does Not Exist";
    static constexpr const char* kUnknownMethodStatus = "SIP/2.0 501 Not Implemented";
    static constexpr const char* kNoHopsLeftStatus = "SIP/2.0 483 Too Many Hops";
    static constexpr const char* kBadExtensionStatus = "SIP/2.0 420 Bad Extension";
    static constexpr const char* kChallengeStatus = "SIP/2.0 407 Authorization Required";
    // A new call while the program stops is asked to try again once a restart could have served it.
    static constexpr const char* kStoppingStatus = "SIP/2.0 503 Service Unavailable";
    static constexpr int kStoppingRetryAfterSeconds = 10;

    // Start-up stage one, the engine's part of the main window's creation
    // (ConsoleCoreStartup.cpp): settings, records, the checks of the sound
    // card and of "Config.a" with its upgrades, the reporters, the clock
    // thread and the nonce cache. A failed check ends it at that point and
    // no engine thread is running.
    StageOneResult FormCreate(const StartupEnvironment& environment);
    // The error box text of a failed check, in the language (0 English, 1 Chinese); "" for Passed.
    static std::string StageOneMessage(StageOneResult result, int language);
    // The error box text of TooFewOpenFiles, naming the limit needed and the
    // one in force, in the language; "" while the limit suffices.
    std::string GetOpenFileShortage(int language) const;
    // What standard error says as the upgrades begin to wait for a file that
    // another program holds, naming the wait's limit, in the language.
    static std::string ConfigFileHeldMessage(std::chrono::milliseconds wait, int language);
    // Information texts that stage one met on the way (a wait for the file,
    // database failures), each already in the system log, for the window to
    // show without holding the start up.
    const std::vector<std::string>& GetStartupNotices() const { return m_startupNotices; }
    const StartupCommandLine& GetCommandLine() const { return m_commandLine; }
    // Start-up stage two (ConsoleCoreStageTwo.cpp): creates and starts every
    // engine thread in order. Runs at most once, and only after stage one
    // passed; false otherwise, and false when the SIP socket cannot be bound
    // (a failed start check: GetSipSocketFailure says why, and the threads
    // after the socket are not started). When the command line names a program, the
    // first call starts it and returns false without waiting: the window
    // gets WM_SYSTEM_START again once the program has ended or its limit has
    // passed, and the call after that starts the engine.
    bool SystemStart();
    bool IsSystemStarted() const { return m_systemStarted; }
    // The names of the start-up steps run so far, in order.
    std::vector<std::string> GetStartupSteps() const;
    // Stops every thread that start-up started, in order (the schedule poller,
    // the media timer, then the engine with the SIP socket first, then the
    // timers and the clock), and joins them; safe to call more than once. From
    // its first step on no seat is given any more (a new INVITE is answered
    // 503), and the poller is stopped before the shutdown row is written.
    // Broadcasts still running are cut first and given up to
    // kBroadcastEndWait to end; a pre-start program still running is ended
    // with its process group. Log rows kept while another
    // program holds the file get about a second more (LogRowWriter::Stop);
    // each one still kept then is reported lost.
    void StopSystem();
    static constexpr std::chrono::milliseconds kBroadcastEndWait{2000};
    // True once a stop has begun; it never ends.
    bool IsStopping() const { return m_stopping; }

    // Appends one row to the system log with the logged-in operator's name; a
    // failure is reported, never thrown. A row meeting another program's lock
    // on the file is kept and written once it is free (LogRowWriter).
    void WriteSystemLog(const std::string& text) override;
    // The "Shutdown program." row, in the language in force, once for a start
    // that wrote its "Startup program." row: the first stop path to come here
    // writes it (the confirmed close, or the stop itself), any later one nothing.
    // The schedule poller is stopped first, so that the schedules it held up
    // are named as not played before the shutdown row.
    void WriteShutdownLog();
    // The status bar's reading of the sessions and registrar workers.
    StatusSnapshot GetStatusSnapshot();
    const std::string& GetVersion() const { return m_version; }
    const std::string& GetProgramFolder() const { return m_programFolder; }
    const std::vector<std::string>& GetHostAddresses() const { return m_hostAddresses; }
    ReportErrorThread& GetErrorReporter() { return m_ownErrorReporter; }

private:
    // A start-up step's name goes into the list of steps run.
    void StartupStep(const char* name);
    // Stage one's parts, in the order they run.
    void ClearTempFolder();
    void MakeLogFolder();
    void WriteStartupLog();
    void ChooseLanguage(bool systemLanguageChinese);
    void ReadStartupSettings();
    bool CheckOpenFileLimit();
    bool CheckSoundCard(AudioBackend& audio);
    StageOneResult UpgradeConfigFile(int64_t firstAccess, std::chrono::steady_clock::time_point firstAccessSteady,
                                     bool& waited);
    void AddStartupNotice(const std::string& text);
    void ListCaptureDevices();
    // The start-up environment's sound system, or ALSA.
    AudioBackend& Audio() const;
    void SetUpReporters(bool writeToFile);
    void SetUpEngineParameters();
    void LoadSysParameter();
    void ReportAddressReplaced(const std::string& storedIP, const std::string& usedIP);
    void LoadPBXInfo();
    void ReadAlarmAndClockSettings();
    // Every alarm file already in the watched folder is recorded as seen.
    void RecordAlarmFilesPresent(const std::string& folder);
    // The start-up environment's clock, or the system's.
    std::chrono::system_clock::time_point Now() const;
    // Stage two's parts.
    bool WaitsForExternalProgram();
    void BeginStop();
    // Stops the schedule poller and names the schedules it held up as not
    // played; safe to call more than once, before stage two too.
    void StopSchedulePoller();
    void EndBroadcastsBeforeStop();
    void CreateTimers();
    void CreateRegistrars();
    void CreateCallSessions();
    void CreateRegisterClient();
    void StartPeriodicThreads();
    // The schedule poller, not yet started.
    std::unique_ptr<GetPlanThread> MakePlanThread();

    // What the receive routine read of one datagram.
    struct ReceivedDatagram {
        std::string remoteIP;
        int remotePort = 0;
        std::string text;
        std::vector<std::string> lines;
        std::string method;           // "" for a response
        int responseCode = -1;        // -1 for a request
        std::string callID;
        std::string fromTag;
        std::string toTag;
        bool hasAuthorization = false; // a REGISTER that answers a challenge
        int length = 0;                // as received, the NUL and what follows it included
    };

    // Dispatch (ConsoleCoreDispatch.cpp).
    void ReceiveDatagram(ReceivedDatagram& datagram);
    // `parsed`: the start line and the Call-ID, From and To lines have been read.
    void LogReceived(const ReceivedDatagram& datagram, bool parsed);
    bool IsFromKnownParty(const ReceivedDatagram& datagram);
    void LogSent(const std::string& remoteAddress, int remotePort, const std::string& message);
    static std::string FirstLineForLog(const std::string& text);
    bool TurnedAwayUnread(ReceivedDatagram& datagram);
    void ScanCallIDAndFromTag(ReceivedDatagram& datagram) const;
    void RouteRequest(const ReceivedDatagram& datagram);
    void RouteInvite(const ReceivedDatagram& datagram);
    void AnswerOptions(const ReceivedDatagram& datagram);
    bool RefusedForExtensions(const ReceivedDatagram& datagram);
    bool MayTakeSeat(const ReceivedDatagram& datagram);
    void ChallengeStatelessly(const ReceivedDatagram& datagram);
    void RouteResponse(const ReceivedDatagram& datagram);
    void AnswerStatelessly(const ReceivedDatagram& datagram, const std::string& statusLine,
                           const std::string& extraLines = "");
    void DeocdeMESSAGE(const ReceivedDatagram& datagram);
    bool IsStationAddress(const std::string& userInfo, const std::string& remoteIP);
    static std::unique_ptr<CallSessionEventData> MakeSipRecord(const ReceivedDatagram& datagram);
    void ShowRegisterOverload();
    void ReportWarning(int line, const std::string& message) const;
    void ReportError(const char* method, int line, const std::string& message) const;

    // Tables (ConsoleCoreTables.cpp): the round-robin search that all three
    // call-session reservations share.
    template <typename Reserve>
    int FindIdleSession(const char* method, const Reserve& reserve);
    // The first session, in seat order, that `matches`; -1 none.
    template <typename Matches>
    int FindSession(const char* method, const Matches& matches);
    // The engine's half of the cut-off: every session is told to disconnect.
    void DisconnectAllSessions();
    bool AllSessionsIdle();
    // How many seats are in use: the configured session count, at most kCallSessionSlots.
    int SessionsInUse() const;
    // The seat's session as the engine threads see it; null outside the sessions in use.
    CallSession* SessionAt(int index) const;

    // Timers (ConsoleCoreTimers.cpp).
    void QueueTimerEvent(int index, int eventType, const std::string& key, const char* method);

    void ReportRefusedSend(const std::string& remoteAddress, int remotePort, size_t length);

    const std::string m_programFolder;
    ConfigDatabase m_database;
    SettingsFile m_settings;
    WindowSink* const m_windowSink;

    MiscellaneousInfo m_miscInfo;
    ZoneTimeData m_zoneTime;
    ReportErrorThread* m_errorReporter = nullptr;
    ReportWarningThread* m_warningReporter = nullptr;
    ReportIpMsgThread* m_ipMsgReporter = nullptr;

    // Sends share it, so answers from many threads go out side by side; the
    // socket is replaced and taken out under it alone.
    mutable std::shared_mutex m_udpSendLock;
    std::unique_ptr<UdpStack> m_udpStack;
    // The last SIP socket that did not open: its address, port and errno (0: none failed).
    std::string m_failedSipAddress;
    int m_failedSipPort = 0;
    int m_failedSipError = 0;
    RepeatLimiter m_refusedSends;
    // The IP-message lines of strangers' datagrams and of the refusals sent
    // to anyone: at most one of each a second.
    static constexpr int64_t kStrangerLogPeriodMs = 1000;
    RepeatLimiter m_strangerReceipts{kStrangerLogPeriodMs};
    RepeatLimiter m_refusalsSent{kStrangerLogPeriodMs};
    // In a registration storm thousands of REGISTERs a second are turned
    // away; a notice for each would cost the receive thread more than turning
    // them away, and the window shows one at a time anyway.
    RepeatLimiter m_registerOverloadNotices{kRegisterOverloadNoticeMs};

    // Guards the idle searches, the look-ups and the cut-off over the sessions.
    std::mutex m_sessionLock;
    std::array<std::unique_ptr<CallSession>, kCallSessionSlots> m_callSessions;
    // The sessions as the engine threads read them without the lock: set
    // before the engine runs, emptied after it has stopped.
    std::array<std::atomic<CallSession*>, kCallSessionSlots> m_sessionView{};
    // Where the next idle search starts, so that the sessions take turns.
    int m_nextSessionIndex = 0;
    std::unique_ptr<RegisterSessionPool> m_registerPool;
    std::unique_ptr<RegisterClient> m_registerClient;
    NonceKeyCache* m_challengeNonces = nullptr;
    // Asked by the receive routine, told by the sessions.
    CallerSeatLimits m_callerSeats{m_zoneTime};
    // Read by the receive routine only.
    PeerHostAddresses m_peerHosts;
    RepeatLimiter m_peerHostReadFailures;

    std::atomic<int> m_language{0};
    std::atomic<bool> m_earthquakeInProgress{false};
    // The alarm file names seen, shared by the start-up check, the alarm page and the poller.
    std::unique_ptr<EarthquakeAlarmFiles> m_alarmFiles;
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
    OpenFileBudget m_openFileBudget;
    std::vector<std::string> m_hostAddresses;
    AudioInformation m_audioInfo;
    ReportErrorInfo m_errorInfo;
    ReportWarningInfo m_warningInfo;
    ReportEventInfo m_eventInfo;
    ReportIpMsgInfo m_ipMsgInfo;
    ReportErrorThread m_ownErrorReporter;
    ReportWarningThread m_ownWarningReporter;
    ReportEventThread m_ownEventReporter;
    ReportIpMsgThread m_ownIpMsgReporter;
    std::unique_ptr<HZoneTimer> m_zoneTimer;
    std::unique_ptr<NonceKeyCache> m_nonceCache;
    std::atomic<bool> m_stageOnePassed{false};
    // Set with the start-up row, taken by the shutdown row.
    std::atomic<bool> m_shutdownLogDue{false};

    // Created by stage two, in this order, besides the engine above.
    std::atomic<bool> m_systemStarted{false};
    // Set under m_sessionLock, so that no seat is reserved once the
    // broadcasts have been cut.
    std::atomic<bool> m_stopping{false};
    std::unique_ptr<ExternalProgram> m_externalProgram;
    std::unique_ptr<BillingTimer> m_billingTimer;
    std::unique_ptr<SipTimer> m_timerA;
    std::unique_ptr<SipTimer> m_registerTimerA;
    std::unique_ptr<CommonTimerA> m_callRetryTimer;
    std::unique_ptr<CommonTimerA> m_receivedDigitalTimer;
    std::unique_ptr<SipTimer> m_callProgressTimer;
    std::unique_ptr<SipTimer> m_microphoneTimer;
    std::unique_ptr<SipTimer> m_speakerConnTimer;
    std::unique_ptr<NonceKeyTimerThread> m_nonceTimerThread;
    std::unique_ptr<HCallDetector> m_callDetector;
    std::unique_ptr<GetPlanThread> m_planThread;
    // The seconds in which stage one waited for the file another program
    // held, by the system clock, and how long that was by the steady clock.
    std::optional<SecondSpan> m_heldAtStart;
    std::chrono::seconds m_heldAtStartLasted{0};
    std::unique_ptr<MediaTimer> m_mediaTimer;
    std::unique_ptr<SNTPthread> m_sntpThread;

    mutable std::mutex m_stepLock;
    std::vector<std::string> m_startupSteps;
};

} // namespace zelmora
