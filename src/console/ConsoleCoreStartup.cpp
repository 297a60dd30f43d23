// Start-up stage one: the engine's part of the main window's creation.
#include "console/ConsoleCore.h"

#include "config/DatabaseError.h"
#include "config/SchemaUpgrades.h"
#include "console/PendingImport.h"
#include "platform/AlsaAudioBackend.h"
#include "platform/DateTimeText.h"
#include "platform/EventLog.h"
#include "platform/HostAddresses.h"
#include "platform/OpenFileLimit.h"
#include "runtime/Reporter.h"
#include "runtime/HZoneTimer.h"
#include "runtime/TextHelpers.h"
#include "schedule/EarthquakeAlarmFiles.h"
#include "sipstack/NonceKeyCache.h"

#include <charconv>
#include <cstdio>
#include <filesystem>

namespace zelmora {

namespace fs = std::filesystem;

namespace {

// The second now by the schedule poller's clock, the system's.
int64_t PollerSecond()
{
    return std::chrono::floor<std::chrono::seconds>(std::chrono::system_clock::now().time_since_epoch()).count();
}

constexpr int kDefaultLocalPort = 3092;
constexpr int kSessionCount = 5;

struct StageOneTexts {
    const char* english;
    const char* chinese;
};

// Said on standard error as the upgrades begin to wait for a file that
// another program holds, followed by the wait's limit; once the start goes
// on, the notice says it waited.
constexpr StageOneTexts kConfigFileHeld{
    "Another program holds \"Config.a\": the start waits until it is free, at most ",
    "其他程式正佔用系統檔案 \"Config.a\"，待其釋放後繼續啟動，最多等候 "};
constexpr StageOneTexts kConfigFileWasHeld{"Another program held \"Config.a\": the start waited until it was free.",
                                           "其他程式曾佔用系統檔案 \"Config.a\"，已待其釋放後啟動."};

// "5 minutes" or "5 分鐘"; a wait that is not whole minutes (a test's) in seconds, rounded up.
std::string WaitLimitText(std::chrono::milliseconds wait, bool chinese)
{
    const auto minutes = std::chrono::duration_cast<std::chrono::minutes>(wait);
    const bool inMinutes = minutes.count() > 0 && minutes == wait;
    const long long count = inMinutes ? minutes.count() : std::chrono::ceil<std::chrono::seconds>(wait).count();
    if (chinese)
        return std::to_string(count) + (inMinutes ? " 分鐘" : " 秒");
    return std::to_string(count) + (inMinutes ? " minute" : " second") + (count == 1 ? "" : "s");
}

StageOneTexts TextsOf(StageOneResult result)
{
    switch (result) {
    case StageOneResult::NoSoundCard:
        return {"Could not get sound card.Program may have become unstable.", "無法啟動音效卡，程式無法正確執行"};
    case StageOneResult::NoConfigFile:
        return {"Config.a does not exist.Program may have become unstable.", "系統檔案不存在，程式無法正確執行"};
    case StageOneResult::UpgradeFailed:
        return {"Failed to upgrade configuretion.Program may have become unstable.",
                "系統檔案升級失敗，程式無法正確執行"};
    case StageOneResult::ConfigFileLocked:
        return {"Config.a is locked by another program. Close that program and start again.",
                "系統檔案被其他程式鎖定，請關閉該程式後再啟動"};
    case StageOneResult::TooFewOpenFiles: // its text names figures: GetOpenFileShortage
    case StageOneResult::Stopped:
    case StageOneResult::Passed:
        break;
    }
    return {"", ""};
}

bool ParseWholeNumber(const std::string& text, int& value)
{
    const char* end = text.data() + text.size();
    const auto [stop, error] = std::from_chars(text.data(), end, value);
    return error == std::errc() && stop == end && !text.empty();
}

} // namespace

std::string ConsoleCore::StageOneMessage(StageOneResult result, int language)
{
    const StageOneTexts texts = TextsOf(result);
    return language == 1 ? texts.chinese : texts.english;
}

std::string ConsoleCore::ConfigFileHeldMessage(std::chrono::milliseconds wait, int language)
{
    const bool chinese = language == 1;
    return (chinese ? kConfigFileHeld.chinese : kConfigFileHeld.english) + WaitLimitText(wait, chinese) + ".";
}

void ConsoleCore::StartupStep(const char* name)
{
    std::lock_guard guard(m_stepLock);
    m_startupSteps.emplace_back(name);
}

std::vector<std::string> ConsoleCore::GetStartupSteps() const
{
    std::lock_guard guard(m_stepLock);
    return m_startupSteps;
}

StageOneResult ConsoleCore::FormCreate(const StartupEnvironment& environment)
{
    m_environment = environment;
    AudioBackend& audio = Audio();
    SetDefaultMicrophoneSource("");
    LOGIN_INFO login = GetLogin();
    login.UserGroup = kNobodyLoggedIn;
    SetLogin(login);
    ClearTempFolder();
    MakeLogFolder();
    ChooseLanguage(environment.SystemLanguageChinese);

    // A wait for a file that another program holds begins with this first
    // access: it already waits for such a lock before it gives up.
    const int64_t firstAccess = PollerSecond();
    const auto firstAccessSteady = std::chrono::steady_clock::now();
    // Written before the import swap, into the file being replaced; never when
    // the file is missing, so that this first access cannot create it. A new
    // file gets its log table only from the upgrades below: the row waits for
    // them, and so does one whose file another program's exclusive lock keeps
    // even this read out of.
    const bool startLoggedEarly = fs::exists(m_database.FilePath()) && HasTable(m_database, "SystemLogs");
    if (startLoggedEarly)
        WriteStartupLog();
    StartupStep("PendingImport");
    PendingImport(m_programFolder).Apply();
    ListCaptureDevices();
    ReadStartupSettings();
    m_version = environment.Version;

    StartupStep("CheckSoundCard");
    if (!CheckSoundCard(audio))
        return StageOneResult::NoSoundCard;
    StartupStep("CheckConfigFile");
    if (!fs::exists(m_database.FilePath()))
        return StageOneResult::NoConfigFile;
    // Before the wait for a held file: a stop during it names the rows it
    // cannot write in the error log as well as in syslog.
    SetUpReporters(m_settings.Exists() && m_settings.ReadLog());
    StartupStep("SchemaUpgrades");
    bool waited = false;
    const StageOneResult upgraded = UpgradeConfigFile(firstAccess, firstAccessSteady, waited);
    // A start that ends in the wait (a stop, the file still held at the wait's
    // limit) hands its row over all the same, as the row written early is:
    // it is kept until the file is free, or a stop names it in the error log
    // and syslog. Only a failed upgrade leaves it out: the file may lack the
    // table for good.
    if (!startLoggedEarly && upgraded != StageOneResult::UpgradeFailed)
        WriteStartupLog();
    if (upgraded != StageOneResult::Passed)
        return upgraded;
    if (waited)
        AddStartupNotice(GetLanguage() == 1 ? kConfigFileWasHeld.chinese : kConfigFileWasHeld.english);

    m_miscInfo.SetCalledLegCount(m_settings.ReadCalledLegCount());
    StartupStep("ListHostAddresses");
    m_hostAddresses = GetHostIPv4Addresses();
    SetUpEngineParameters();
    StartupStep("CheckOpenFileLimit");
    if (!CheckOpenFileLimit())
        return StageOneResult::TooFewOpenFiles;
    m_miscInfo.SetEnabled(true);
    StartupStep("LoadSysParameter");
    LoadSysParameter();

    StartupStep("HZoneTimer");
    m_zoneTimer = std::make_unique<HZoneTimer>(m_zoneTime, &m_ownErrorReporter);
    m_zoneTimer->Start();
    m_nonceCache = std::make_unique<NonceKeyCache>(m_zoneTime, &m_ownErrorReporter);
    StartupStep("LoadPBXInfo");
    LoadPBXInfo();
    ReadAlarmAndClockSettings();
    m_commandLine = StartupCommandLine::Parse(environment.Arguments);
    m_stageOnePassed = true;
    StartupStep("CommandLine");
    return StageOneResult::Passed;
}

// Another program may hold the file (a database browser left with an unsaved
// edit): an upgrade that has to write waits for it, and standard error says
// so at once, as the window shows nothing before stage one ends; `waited`
// tells the caller, which leaves a notice once the start goes on. Only a file
// still held after the wait ends the start, naming the lock. The seconds held
// up begin at `firstAccess`, the second of the start's first access to the
// file, which may have met the lock before the upgrades did; the steady
// clock's `firstAccessSteady` tells how long they really lasted, should the
// system clock be set meanwhile.
StageOneResult ConsoleCore::UpgradeConfigFile(int64_t firstAccess,
                                              std::chrono::steady_clock::time_point firstAccessSteady, bool& waited)
{
    const auto sayHeld = [&] {
        waited = true;
        const std::string message = ConfigFileHeldMessage(m_environment.ConfigFileWait, GetLanguage());
        std::fprintf(stderr, "zelmora: %s\n", message.c_str());
    };
    StageOneResult result = StageOneResult::Passed;
    try {
        if (!RunSchemaUpgrades(m_database, Now(),
                               {m_environment.ConfigFileWait, sayHeld, m_environment.StopRequested}))
            result = StageOneResult::UpgradeFailed;
    } catch (const DatabaseError&) {
        const bool stopped = m_environment.StopRequested && m_environment.StopRequested();
        result = stopped ? StageOneResult::Stopped : StageOneResult::ConfigFileLocked;
    }
    // Whatever came of it, the schedules due meanwhile are the poller's to catch up or to name.
    if (waited) {
        m_heldAtStart = SecondSpan{firstAccess, PollerSecond()};
        m_heldAtStartLasted =
            std::chrono::ceil<std::chrono::seconds>(std::chrono::steady_clock::now() - firstAccessSteady);
    }
    return result;
}

// A notice goes to the system log at once: the window shows it without
// waiting for anyone, so the log is where it is still found later.
void ConsoleCore::AddStartupNotice(const std::string& text)
{
    m_startupNotices.push_back(text);
    WriteSystemLog(text);
}

// Every leg's RTP socket is opened at stage two and kept: a limit below
// that would let the program start and then fail pages one by one.
bool ConsoleCore::CheckOpenFileLimit()
{
    const uint64_t limit = m_environment.OpenFileLimit ? m_environment.OpenFileLimit() : RaiseOpenFileLimit();
    m_openFileBudget = OpenFileBudget::For(SessionsInUse(), m_miscInfo.GetCalledLegCount(), limit);
    if (m_openFileBudget.Suffices())
        return true;
    const std::string message = m_openFileBudget.Shortage(0);
    m_ownErrorReporter.ReportErrorThreadSafe(ReportTimeText(Now()), "TMainForm::FormCreate", __LINE__, message);
    WriteEventLog(EventLogType::Error, CATEGORY_REPORT, message);
    return false;
}

std::string ConsoleCore::GetOpenFileShortage(int language) const
{
    return m_openFileBudget.Suffices() ? "" : m_openFileBudget.Shortage(language);
}

void ConsoleCore::WriteStartupLog()
{
    StartupStep("WriteSystemLog");
    WriteSystemLog(GetLanguage() == 1 ? "程式啟動." : "Startup program.");
    m_shutdownLogDue = true;
}

void ConsoleCore::WriteShutdownLog()
{
    StopSchedulePoller();
    if (m_shutdownLogDue.exchange(false))
        WriteSystemLog(GetLanguage() == 1 ? "程式關閉." : "Shutdown program.");
}

void ConsoleCore::ClearTempFolder()
{
    StartupStep("ClearTempFolder");
    std::error_code error;
    for (fs::directory_iterator entry(m_programFolder + "temp", error), end; !error && entry != end;
         entry.increment(error)) {
        std::error_code ignored;
        if (entry->is_regular_file(ignored))
            fs::remove(entry->path(), ignored);
    }
}

// The reporters write their files only into a folder that exists: it is made
// at every start, so that switching the log on takes effect with the next line.
void ConsoleCore::MakeLogFolder()
{
    std::error_code ignored;
    fs::create_directories(m_programFolder + kLogFolderName, ignored);
}

void ConsoleCore::ChooseLanguage(bool systemLanguageChinese)
{
    StartupStep("Language");
    const int stored = m_settings.Exists() ? m_settings.ReadLanguage() : 0;
    SetLanguage(LanguageForChoice(stored, systemLanguageChinese));
}

int ConsoleCore::LanguageForChoice(int choice, bool systemLanguageChinese)
{
    if (choice == 0)
        return systemLanguageChinese ? 1 : 0;
    return choice == 1 ? 1 : 0;
}

void ConsoleCore::SetReportersWriteToFile(bool on)
{
    for (ReportInfo* info : std::initializer_list<ReportInfo*>{&m_errorInfo, &m_eventInfo, &m_ipMsgInfo})
        info->SetWriteToFile(on);
}

void ConsoleCore::ListCaptureDevices()
{
    StartupStep("ListCaptureDevices");
    EnumCaptureDevices();
}

std::vector<std::string> ConsoleCore::EnumCaptureDevices()
{
    std::vector<std::string> descriptions;
    for (const AudioDeviceInfo& device : Audio().CaptureDevices())
        descriptions.push_back(device.Description);
    SetCaptureDevices(descriptions);
    return descriptions;
}

AudioBackend& ConsoleCore::Audio() const
{
    return m_environment.Audio != nullptr ? *m_environment.Audio : AlsaAudioBackend::Instance();
}

void ConsoleCore::ReadStartupSettings()
{
    StartupStep("ReadSettings");
    if (!m_settings.Exists())
        return;
    for (const auto& [device, value] : m_settings.ReadMicrophoneVolumes()) {
        // The table holds ten devices; a value that is not a whole number is left out.
        int volume = 0;
        if (ParseWholeNumber(value, volume))
            m_microphoneInfo.FillNextSlot(device, volume);
    }
    for (int slot = 1; slot <= kQuickBroadcastSlotCount; ++slot)
        SetShortData(slot - 1, m_settings.ReadShortData(slot));
    SetDefaultMicrophoneSource(m_settings.ReadDefaultMicrophoneSource());
    SetLogin(m_settings.ReadLogin());
}

bool ConsoleCore::CheckSoundCard(AudioBackend& audio)
{
    int error = 0;
    return audio.OpenCapture(-1, error) != nullptr;
}

void ConsoleCore::SetUpReporters(bool writeToFile)
{
    StartupStep("Reporters");
    const std::string logFolder = m_programFolder + kLogFolderName + '/';
    for (ReportInfo* info : std::initializer_list<ReportInfo*>{&m_errorInfo, &m_warningInfo, &m_eventInfo, &m_ipMsgInfo}) {
        info->SetLogFolder(logFolder);
        info->SetWriteToFile(writeToFile && info != &m_warningInfo);
        info->SetSendToEventLog(false);
        info->SetSendToDebugOutput(false);
        info->SetSendToRemote(false);
        info->SetRemoteHost("");
        info->SetRemotePort(12);
        info->SetLocalPort(0);
        info->SetHourlyFile(false);
    }
    // A log file that reaches its cap says so once in the error log (for the
    // error log's own file, syslog says it: every reporter writes there too)
    // and in a row of the operator's system log.
    for (Reporter* reporter : std::initializer_list<Reporter*>{&m_ownErrorReporter, &m_ownWarningReporter,
                                                               &m_ownEventReporter, &m_ownIpMsgReporter}) {
        reporter->SetOnFileCapReached([this](const std::string& fileName, const std::string& notice) {
            m_ownErrorReporter.ReportErrorThreadSafe(ReportTimeText(Now()), "TMainForm::WriteLogFile", __LINE__, notice);
            WriteSystemLog((GetLanguage() == 1 ? "記錄檔已滿,不再寫入: " : "Log file full, no more lines written: ") +
                           fileName);
        });
    }
    m_ownErrorReporter.SetInfo(&m_errorInfo);
    m_ownWarningReporter.SetInfo(&m_warningInfo);
    m_ownEventReporter.SetInfo(&m_eventInfo);
    m_ownIpMsgReporter.SetInfo(&m_ipMsgInfo);
    SetReporters(&m_ownErrorReporter, &m_ownWarningReporter, &m_ownIpMsgReporter);
}

void ConsoleCore::SetUpEngineParameters()
{
    m_audioInfo.SetPCMA(1);
    m_audioInfo.SetPCMU(0);
    m_audioInfo.SetG729(0);
    m_audioInfo.SetG723(0);
    m_audioInfo.SetTelephoneEvent(1);
    m_audioInfo.SetTelephoneEventPayload(101);
    m_miscInfo.SetCallerRtpPortBase(m_environment.CallerRtpPortBase != 0 ? m_environment.CallerRtpPortBase : 13000);
    m_miscInfo.SetCalledRtpPortBase(m_environment.CalledRtpPortBase != 0 ? m_environment.CalledRtpPortBase : 13050);
    m_miscInfo.SetRtpTimeout(180);
    m_miscInfo.SetSessionCount(kSessionCount);
    m_miscInfo.SetMusicFolder(m_programFolder + "Music");
    m_miscInfo.SetLocalIP("");
    m_miscInfo.SetLocalPort(kDefaultLocalPort);
}

// The stored address counts only when it is one of this host's; otherwise
// the host's first address is used, and standard error and the error log
// say which instead of which. The stored port is kept either way: stations
// and the PBX are set up to reach it.
void ConsoleCore::LoadSysParameter()
{
    try {
        const DatabaseRows rows = m_database.Query("select * from SysParameter");
        if (rows.empty()) {
            if (!m_hostAddresses.empty())
                m_miscInfo.SetLocalIP(m_hostAddresses.front());
            return;
        }
        const std::string storedIP = rows.front().Text(0);
        m_miscInfo.SetLocalPort(rows.front().Integer(1, kDefaultLocalPort));
        const bool isOwnAddress =
            std::find(m_hostAddresses.begin(), m_hostAddresses.end(), storedIP) != m_hostAddresses.end();
        if (isOwnAddress) {
            m_miscInfo.SetLocalIP(storedIP);
        } else if (!m_hostAddresses.empty()) {
            m_miscInfo.SetLocalIP(m_hostAddresses.front());
            if (!storedIP.empty())
                ReportAddressReplaced(storedIP, m_hostAddresses.front());
        }
    } catch (const DatabaseError& error) {
        AddStartupNotice(error.what());
    }
}

void ConsoleCore::ReportAddressReplaced(const std::string& storedIP, const std::string& usedIP)
{
    const std::string message = "The stored address " + storedIP + " is not one of this host's addresses; " + usedIP +
                                " is used instead, with port " + std::to_string(m_miscInfo.GetLocalPort()) + ".";
    std::fprintf(stderr, "zelmora: %s\n", message.c_str());
    m_ownErrorReporter.ReportErrorThreadSafe(ReportTimeText(Now()), "TMainForm::LoadSysParameter", __LINE__, message);
}

void ConsoleCore::LoadPBXInfo()
{
    PBX_INFO pbx;
    try {
        const DatabaseRows rows = m_database.Query("select * from PBXInfo");
        if (!rows.empty()) {
            const DatabaseRow& row = rows.front();
            pbx.ServerIP = row.Text(0);
            pbx.ServerPort = row.Integer(1, pbx.ServerPort);
            pbx.UserName = row.Text(2);
            pbx.UserPassword = row.Text(3);
            pbx.UseState = row.Flag(4);
            pbx.IntervalTime = row.Integer(5, pbx.IntervalTime);
            pbx.NoteText = row.Text(6);
            pbx.IvrInspect = row.Flag(7);
            pbx.IvrPassword = row.Text(8);
            pbx.PromptMusic = row.Text(9);
            pbx.EndMusic = row.Text(10);
            pbx.Volume = row.Integer(11, pbx.Volume);
            pbx.DefaultVolume = row.Flag(12);
        }
    } catch (const DatabaseError&) {
        // A failed open or query shows nothing and keeps the defaults.
    }
    SetPbxInfo(pbx);
}

void ConsoleCore::ReadAlarmAndClockSettings()
{
    StartupStep("AlarmAndClockSettings");
    if (m_settings.Exists()) {
        EARTHQUAKE_WARNING earthquake = m_settings.ReadEarthquake();
        std::error_code error;
        earthquake.FolderPresent = !earthquake.Path.empty() && fs::is_directory(earthquake.Path, error);
        SetEarthquake(earthquake);
        if (earthquake.FolderPresent)
            RecordAlarmFilesPresent(earthquake.Path);
        SetSntpSettings(m_settings.ReadSntp());
    } else {
        SetSntpSettings(SNTP_SETTINGS{});
    }
}

// Warnings that arrived while the program was not running are old news: the
// alarm trigger takes only names that appear after the start. A name the
// settings file does not take is still seen by the poller, which shares the set.
void ConsoleCore::RecordAlarmFilesPresent(const std::string& folder)
{
    for (const std::string& name : m_alarmFiles->RecordNewFiles(folder).UnstoredNames) {
        m_ownErrorReporter.ReportErrorThreadSafe(ReportTimeText(Now()), "TMainForm::CheckEarthquakeFolder", __LINE__,
                                                 "The alarm file could not be recorded as seen: " + name);
    }
}

std::chrono::system_clock::time_point ConsoleCore::Now() const
{
    return m_environment.Clock ? m_environment.Clock() : std::chrono::system_clock::now();
}

void ConsoleCore::WriteSystemLog(const std::string& text)
{
    const auto now = Now();
    try {
        m_database.LogRows().Write(
            {"INSERT INTO SystemLogs (UserName,LogDate,LogTime,ContentText) VALUES(?,?,?,?)",
             {GetLogin().UserID, FormatDateTime("yyyy/mm/dd", now), FormatDateTime("hh:nn:ss", now), text},
             "TMainForm::WriteSystemLog",
             __LINE__,
             "The system log row could not be written: "});
    } catch (const DatabaseError& error) {
        // A row lost to a file that does not open is reported as much as a failed write; syslog says it too,
        // as the error log is off by default and may sit on the same full disk.
        const std::string time = ReportTimeText(now);
        m_ownErrorReporter.ReportErrorThreadSafe(time, "TMainForm::WriteSystemLog", __LINE__, error.what());
        WriteEventLog(EventLogType::Error, CATEGORY_REPORT,
                      FunctionLineText(time, "TMainForm::WriteSystemLog", __LINE__, error.what()));
    }
}

} // namespace zelmora
