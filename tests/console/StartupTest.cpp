#include "console/ConsoleCore.h"
#include "console/StartupCommandLine.h"
#include "console/StatusCounts.h"
#include "console/RecordingWindowSink.h"

#include "config/LogRowWriter.h"
#include "config/NewConfigFile.h"
#include "config/SchemaUpgrades.h"
#include "config/WindowMessages.h"
#include "platform/DateTimeText.h"
#include "platform/HostAddresses.h"
#include "schedule/GetPlanThread.h"
#include "support/FakeAudioBackend.h"
#include "support/OutsideWriteTransaction.h"
#include "support/SystemLogLines.h"
#include "support/TempFolder.h"
#include "support/WaitFor.h"

#include <sys/inotify.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <thread>

namespace zelmora {
namespace {

using test::FakeAudioBackend;
using test::TempFolder;

struct CommandLineCase {
    std::vector<std::string> arguments;
    std::string program;
    std::vector<long long> delays;
};

TEST(StartupCommandLineTest, ArgumentsNameAProgramOrADelay)
{
    const CommandLineCase cases[] = {
        {{}, "", {}},
        {{"5000"}, "", {5}},
        {{"999"}, "", {0}},
        {{"-5000"}, "", {0}},
        {{"abc"}, "", {0}},                       // not a number: no delay
        {{"12abc"}, "", {0}},
        {{"/usr/local/bin/prestart"}, "/usr/local/bin/prestart", {}},
        {{"prestart.sh"}, "prestart.sh", {}},
        {{"C:prestart"}, "C:prestart", {}},
        {{"first.sh", "second.sh"}, "second.sh", {}}, // a later program replaces an earlier one
        {{"3000", "run.sh"}, "run.sh", {3}},
        {{"1000", "2500"}, "", {1, 2}},
    };
    for (const CommandLineCase& c : cases) {
        const StartupCommandLine commandLine = StartupCommandLine::Parse(c.arguments);
        const std::string label = c.arguments.empty() ? "(none)" : c.arguments.front();
        EXPECT_EQ(commandLine.ExternalProgram, c.program) << label;
        EXPECT_EQ(commandLine.DelaySeconds, c.delays) << label;
        EXPECT_EQ(commandLine.StartsAtOnce(), c.delays.empty()) << label;
    }
}

SessionStatus Session(CALL_STATE caller, std::vector<CALL_STATE> legs, int flow = 0)
{
    return SessionStatus{caller, std::move(legs), flow};
}

TEST(StatusCountsTest, EverySessionCountsOnceAndFlowsMarkTheBroadcastPanes)
{
    StatusSnapshot snapshot;
    snapshot.Sessions = {
        Session(IDLE, {IDLE, IDLE}),
        Session(CONNECTED, {IDLE, IDLE}),          // no station connected: in progress
        Session(IDLE, {DISCONNECTING, IDLE}),      // a leg still ending: in progress
        Session(CONNECTED, {CONNECTED, CALL_OUT}), // connected
        Session(CALL_OUT, {IDLE, IDLE}, 1100),     // console microphone: neither pane
        Session(CALL_OUT, {CONNECTED, IDLE}, 1102), // the console's own side: its station connects it
        Session(PROCEEDING, {CONNECTED, IDLE}),     // a dial-in caller not yet answered: in progress
    };
    snapshot.RegisterStates = {IDLE, REGISTING, REGISTING, CONNECTED};
    const StatusCounts counts = StatusCounts::Count(snapshot);
    EXPECT_EQ(counts.Idle, 1);
    EXPECT_EQ(counts.Connected, 2);
    EXPECT_EQ(counts.Progress, 4);
    EXPECT_EQ(counts.Login, 2);
    EXPECT_EQ(counts.Auth, 0);
    EXPECT_FALSE(counts.DialInBroadcasting);
    EXPECT_FALSE(counts.ScheduleBroadcasting);

    const std::pair<int, std::pair<bool, bool>> flows[] = {
        {101, {true, false}}, {304, {true, false}}, {100, {false, false}}, {305, {false, false}},
        {1103, {false, false}}, {1200, {false, true}}, {1203, {false, true}}, {1204, {false, false}},
    };
    for (const auto& [flow, marks] : flows) {
        StatusSnapshot one;
        one.Sessions = {Session(INCOMING, {}, flow)};
        const StatusCounts marked = StatusCounts::Count(one);
        EXPECT_EQ(marked.DialInBroadcasting, marks.first) << flow;
        EXPECT_EQ(marked.ScheduleBroadcasting, marks.second) << flow;
    }
}

class StageOneTest : public ::testing::Test {
protected:
    std::string Folder() const { return folder.Path() + "/"; }
    void MakeConfig() { MakeNewConfigFile(folder.File("Config.a"), "admin-test"); }
    void WriteFile(const std::string& name, const std::string& text)
    {
        std::ofstream(folder.File(name), std::ios::binary) << text;
    }
    std::string ReadFile(const std::string& name) const
    {
        std::ifstream file(folder.File(name), std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(file), {});
    }
    StartupEnvironment Environment()
    {
        StartupEnvironment environment;
        environment.Version = "9.8.7";
        environment.Audio = &audio;
        return environment;
    }
    // The schedule poller over the core, pausing for nothing.
    static GetPlanThread::Wiring PollerWiring(ConsoleCore& core)
    {
        GetPlanThread::Wiring wiring;
        wiring.Console = &core;
        wiring.MiscInfo = &core.GetMiscInfo();
        wiring.Sleep = [](int) {};
        return wiring;
    }
    // A file whose SysParameter row lets the kernel choose the SIP port, so that parallel tests do not meet.
    void MakeConfigOnAnyPort()
    {
        MakeConfig();
        const std::vector<std::string> addresses = GetHostIPv4Addresses();
        ASSERT_FALSE(addresses.empty());
        ConfigDatabase(folder.File("Config.a"))
            .Execute("INSERT INTO SysParameter (LocalIP,LocalPort) VALUES (?,?)", {addresses.front(), 0});
    }
    std::string ErrorLogText(ConsoleCore& core) const
    {
        return ReadFile(std::filesystem::relative(core.GetErrorReporter().GetFileName(), folder.Path()).string());
    }
    // A today bell "Bell" for group 07 at `due`; returns how a stop names it as not played.
    static std::string InsertTodayBell(ConfigDatabase& database, std::chrono::system_clock::time_point due)
    {
        database.Execute(
            "INSERT INTO PlanToday (PlanName,PlanDate,PlanDateTime,TargetType,TargetID,UseState,PromptMusic,PlanMusic,"
            "EndMusic,NoteText,Volume,DefaultVolume,DelayPlayTime,RepeatTime,PlaySource,MicrophoneSource,"
            "PlayMicrophoneTime,PlanMusic2,PlanMusic3) "
            "VALUES('Bell',?,?,0,'07','true','','bell.wav','','',35,'true',0,0,0,'',30,'','')",
            {FormatDateTime("yyyy/mm/dd", due), FormatDateTime("hh:nn:ss", due)});
        return "Schedule not played, the program stopped before it could play: Today Schedule \"Bell\" " +
               FormatDateTime("yyyy/mm/dd hh:nn:ss", due);
    }
    std::vector<std::string> SystemLogTexts(ConsoleCore& core)
    {
        std::vector<std::string> texts;
        for (const DatabaseRow& row : core.GetConfigDatabase().Query("SELECT UserName,ContentText FROM SystemLogs"))
            texts.push_back(row.Text(0) + "|" + row.Text(1));
        return texts;
    }

    TempFolder folder;
    FakeAudioBackend audio;
    test::RecordingWindowSink sink;
};

TEST_F(StageOneTest, ASoundCardThatDoesNotOpenComesBeforeTheMissingFile)
{
    audio.failOpen = true;
    ConsoleCore core(Folder(), &sink);
    EXPECT_EQ(core.FormCreate(Environment()), StageOneResult::NoSoundCard);
    EXPECT_EQ(core.GetStartupSteps(),
              (std::vector<std::string>{"ClearTempFolder", "Language", "PendingImport", "ListCaptureDevices",
                                        "ReadSettings", "CheckSoundCard"}));
    EXPECT_FALSE(core.GetMiscInfo().GetEnabled());
    EXPECT_FALSE(core.SystemStart());
    EXPECT_FALSE(std::filesystem::exists(folder.File("Config.a")));
}

TEST_F(StageOneTest, AMissingConfigFileIsNeitherLoggedToNorCreated)
{
    ConsoleCore core(Folder(), &sink);
    EXPECT_EQ(core.FormCreate(Environment()), StageOneResult::NoConfigFile);
    const std::vector<std::string> steps = core.GetStartupSteps();
    EXPECT_EQ(steps.front(), "ClearTempFolder");
    EXPECT_EQ(std::count(steps.begin(), steps.end(), "WriteSystemLog"), 0);
    EXPECT_EQ(steps.back(), "CheckConfigFile");
    EXPECT_FALSE(std::filesystem::exists(folder.File("Config.a")));
    EXPECT_FALSE(core.GetMiscInfo().GetEnabled());
}

TEST_F(StageOneTest, AFailedUpgradeEndsStageOneBeforeTheEngineIsEnabled)
{
    WriteFile("Config.a", "this is not a database, and no upgrade can read it");
    ConsoleCore core(Folder(), &sink);
    EXPECT_EQ(core.FormCreate(Environment()), StageOneResult::UpgradeFailed);
    EXPECT_EQ(core.GetStartupSteps().back(), "SchemaUpgrades");
    EXPECT_FALSE(core.GetMiscInfo().GetEnabled());
}

// Every leg keeps an RTP socket: a limit of open files below what the
// sessions, the SIP socket and the rest hold ends stage one, naming both
// figures, before the engine is enabled. The soft limit is raised to the
// hard one first, so only the hard one counts.
TEST_F(StageOneTest, ALimitOfOpenFilesBelowWhatTheEngineHoldsEndsStageOne)
{
    MakeConfig();
    struct Case {
        const char* settings;
        uint64_t limit;
        StageOneResult result;
    };
    // 5 sessions of 200 station legs and a caller's: 1005 RTP sockets, the SIP socket and 64 more.
    const Case cases[] = {
        {"", 256, StageOneResult::TooFewOpenFiles},
        {"", 1069, StageOneResult::TooFewOpenFiles},
        {"", 1070, StageOneResult::Passed},
        {"[SYSTEM]\nCalledLegCount=2\n", 80, StageOneResult::Passed}, // 15 + 1 + 64
        {"[SYSTEM]\nCalledLegCount=2\n", 79, StageOneResult::TooFewOpenFiles},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.settings) + std::to_string(c.limit));
        WriteFile("history.ini", c.settings);
        ConsoleCore core(Folder(), &sink);
        StartupEnvironment environment = Environment();
        environment.OpenFileLimit = [&c] { return c.limit; };
        EXPECT_EQ(core.FormCreate(environment), c.result);
        EXPECT_EQ(core.GetMiscInfo().GetEnabled(), c.result == StageOneResult::Passed);
        if (c.result == StageOneResult::Passed) {
            EXPECT_EQ(core.GetOpenFileShortage(0), "");
            continue;
        }
        EXPECT_EQ(core.GetStartupSteps().back(), "CheckOpenFileLimit");
        EXPECT_FALSE(core.SystemStart());
        const std::string needed = c.settings[0] == '\0' ? "1070" : "80";
        EXPECT_EQ(core.GetOpenFileShortage(0),
                  "The program needs at least " + needed + " open files (5 x " + (needed == "80" ? "3" : "201") +
                      " RTP sockets, the SIP socket, the database and the logs), but the limit of open files is " +
                      std::to_string(c.limit) + ". Raise it to " + needed +
                      " or more (ulimit -n, or LimitNOFILE= for a service) and start again.");
        EXPECT_NE(core.GetOpenFileShortage(1).find("上限為 " + std::to_string(c.limit)), std::string::npos);
        EXPECT_NE(core.GetOpenFileShortage(1).find("至少 " + needed + " 個開啟檔案"), std::string::npos);
    }
}

TEST_F(StageOneTest, PassesEveryStepInOrderAndLogsTheStart)
{
    MakeConfig();
    ConsoleCore core(Folder(), &sink);
    EXPECT_EQ(core.FormCreate(Environment()), StageOneResult::Passed);
    EXPECT_EQ(core.GetStartupSteps(),
              (std::vector<std::string>{"ClearTempFolder", "Language", "PendingImport", "ListCaptureDevices",
                                        "ReadSettings", "CheckSoundCard", "CheckConfigFile", "Reporters",
                                        "SchemaUpgrades", "WriteSystemLog", "ListHostAddresses", "CheckOpenFileLimit",
                                        "LoadSysParameter",
                                        "HZoneTimer", "LoadPBXInfo", "AlarmAndClockSettings", "CommandLine"}));
    EXPECT_TRUE(core.GetMiscInfo().GetEnabled());
    EXPECT_EQ(core.GetMiscInfo().GetSessionCount(), 5);
    EXPECT_EQ(core.GetMiscInfo().GetLocalPort(), 3092);
    EXPECT_EQ(core.GetVersion(), "9.8.7");
    EXPECT_EQ(core.GetCaptureDevices(), (std::vector<std::string>{"Default", "Microphone"}));
    // A new file gets its system log table from the upgrades: the start-up row is written after them.
    EXPECT_EQ(SystemLogTexts(core), (std::vector<std::string>{"|Startup program."}));
    // No settings file: no remembered login, the clock-synchronisation defaults, the alarm off.
    EXPECT_EQ(core.GetLogin().UserGroup, kNobodyLoggedIn);
    EXPECT_TRUE(core.GetSntpSettings().Active);
    EXPECT_EQ(core.GetSntpSettings().Sync, 24);
    EXPECT_EQ(core.GetEarthquake().Path, "");
    EXPECT_TRUE(core.GetCommandLine().StartsAtOnce());

    ConsoleCore nextStart(Folder(), &sink);
    EXPECT_EQ(nextStart.FormCreate(Environment()), StageOneResult::Passed);
    // Once the table is there, the row is written before the import swap, as the first step that opens the file.
    EXPECT_EQ(nextStart.GetStartupSteps().at(2), "WriteSystemLog");
    EXPECT_EQ(SystemLogTexts(nextStart), (std::vector<std::string>{"|Startup program.", "|Startup program."}));
}

// The stored address may have been another host's (a copied Config.a, a
// changed network card): the address falls back, the configured port stays,
// and the error log says what was done.
TEST_F(StageOneTest, AForeignStoredAddressKeepsThePortAndIsReported)
{
    MakeConfig();
    // The start makes the log folder that the switched-on log writes into.
    WriteFile("history.ini", "[SYSTEM]\nLog=1\n");
    const std::vector<std::string> addresses = GetHostIPv4Addresses();
    ASSERT_FALSE(addresses.empty());
    struct Case {
        std::string storedIP;
        std::string usedIP;
        bool reported;
    };
    const std::vector<Case> cases = {
        {"192.0.2.77", addresses.front(), true},
        {addresses.back(), addresses.back(), false},
        {"", addresses.front(), false},
        {"127.0.0.1", "127.0.0.1", false}, // a system used on this machine alone
    };
    for (const Case& item : cases) {
        SCOPED_TRACE(item.storedIP);
        std::filesystem::remove_all(folder.File("Logs"));
        {
            ConsoleCore setup(Folder(), &sink);
            setup.GetConfigDatabase().Execute("DELETE FROM SysParameter");
            setup.GetConfigDatabase().Execute("INSERT INTO SysParameter (LocalIP,LocalPort) VALUES (?,?)",
                                              {item.storedIP, 5077});
        }
        ConsoleCore core(Folder(), &sink);
        ASSERT_EQ(core.FormCreate(Environment()), StageOneResult::Passed);
        EXPECT_EQ(core.GetMiscInfo().GetLocalIP(), item.usedIP);
        EXPECT_EQ(core.GetMiscInfo().GetLocalPort(), 5077);
        std::string errorLog;
        for (const auto& entry : std::filesystem::recursive_directory_iterator(folder.File("Logs"))) {
            if (entry.is_regular_file())
                errorLog += ReadFile("Logs/" + std::filesystem::relative(entry.path(), folder.File("Logs")).string());
        }
        const std::string said = "The stored address " + item.storedIP + " is not one of this host's addresses; " +
                                 item.usedIP + " is used instead, with port 5077.";
        EXPECT_EQ(errorLog.find(said) != std::string::npos, item.reported) << errorLog;
    }
}

// A log file at its cap says so once in the operator's system log, in the
// language in force. The error log's own file too: its notice, handed back
// to the error reporter, meets the capped file and adds no second row.
TEST_F(StageOneTest, ALogFileAtItsCapWritesOneSystemLogRow)
{
    MakeConfig();
    WriteFile("history.ini", "[SYSTEM]\nLog=1\n");
    struct Case {
        int language;
        const char* row;
    };
    const Case cases[] = {
        {0, "Log file full, no more lines written: "},
        {1, "記錄檔已滿,不再寫入: "},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.row);
        std::filesystem::remove_all(folder.File("Logs"));
        ConsoleCore core(Folder(), &sink);
        ASSERT_EQ(core.FormCreate(Environment()), StageOneResult::Passed);
        core.SetLanguage(c.language);
        ReportErrorThread& reporter = core.GetErrorReporter();
        const std::string errorLog = reporter.GetFileName();
        std::ofstream(errorLog, std::ios::app).close();
        std::filesystem::resize_file(errorLog, 25'000'000);

        for (int line = 0; line < 3; ++line)
            reporter.ReportErrorThreadSafe("T", "F::G", line, "one line too many");

        const std::vector<std::string> texts = SystemLogTexts(core);
        EXPECT_EQ(std::count(texts.begin(), texts.end(), "|" + std::string(c.row) + errorLog), 1);
        EXPECT_NE(ReadFile(std::filesystem::relative(errorLog, folder.Path()).string()).find("has reached its limit"),
                  std::string::npos);
    }
}

// The system log's own rows meet another program's write transaction (a
// database browser left open): a login's row waits for the file and is
// written once it is free, after the rows before it; the stop gives its row
// a last second, and a row still locked out then is said in the error log and
// in syslog, naming it, never dropped silently.
TEST_F(StageOneTest, SystemLogRowsWaitForAnotherProgramsLockAndTheStopReportsOneStillLockedOut)
{
    MakeConfig();
    WriteFile("history.ini", "[SYSTEM]\nLog=1\n");
    ConsoleCore core(Folder(), &sink);
    ASSERT_EQ(core.FormCreate(Environment()), StageOneResult::Passed);
    {
        test::OutsideWriteTransaction outside(folder.File("Config.a"));
        core.WriteSystemLog("Login successful.");
        EXPECT_EQ(SystemLogTexts(core), std::vector<std::string>{"|Startup program."});
    }
    EXPECT_TRUE(test::WaitFor([&] { return SystemLogTexts(core).size() == 2; }));
    EXPECT_EQ(SystemLogTexts(core), (std::vector<std::string>{"|Startup program.", "|Login successful."}));

    test::SystemLogLines syslog;
    test::OutsideWriteTransaction outside(folder.File("Config.a"));
    core.StopSystem();
    outside.Release();

    EXPECT_EQ(SystemLogTexts(core), (std::vector<std::string>{"|Startup program.", "|Login successful."}));
    const std::string lost = "The system log row could not be written: write data error: database is locked until "
                             "the program stopped (the row:";
    const std::string errorLog = ErrorLogText(core);
    EXPECT_NE(errorLog.find(lost), std::string::npos) << errorLog;
    EXPECT_NE(errorLog.find("Shutdown program.)"), std::string::npos) << errorLog;
    EXPECT_EQ(syslog.Count(lost), 1) << testing::PrintToString(syslog.Lines());
    EXPECT_EQ(syslog.Count("Shutdown program.)"), 1);
}

// A system log row that comes while the most rows wait for a file another
// program holds ("Shutdown program." after a long lock) is not written: the
// error log and syslog say so, naming the row with its values, as they name
// a row the stop gives up. The rows kept are still written once the file is free.
TEST_F(StageOneTest, ASystemLogRowPastTheKeptOnesIsNamedInTheErrorLogAndInSyslog)
{
    MakeConfig();
    WriteFile("history.ini", "[SYSTEM]\nLog=1\n");
    ConsoleCore core(Folder(), &sink);
    ASSERT_EQ(core.FormCreate(Environment()), StageOneResult::Passed);
    test::SystemLogLines syslog;
    {
        test::OutsideWriteTransaction outside(folder.File("Config.a"));
        for (size_t row = 0; row < LogRowWriter::kMaxKeptRows; ++row)
            core.WriteSystemLog("row " + std::to_string(row));
        core.WriteShutdownLog();
    }

    const std::string dropped = "5000 rows already wait for the file, and this one was not written (the row:  | ";
    const auto namesTheRow = [&](const std::string& line) {
        return line.find("fn:TMainForm::WriteSystemLog") != std::string::npos &&
               line.find(dropped) != std::string::npos && line.find("| Shutdown program.)") != std::string::npos;
    };
    std::istringstream errorLog(ErrorLogText(core));
    int inTheErrorLog = 0;
    for (std::string line; std::getline(errorLog, line);)
        inTheErrorLog += namesTheRow(line) ? 1 : 0;
    EXPECT_EQ(inTheErrorLog, 1) << errorLog.str();
    const std::vector<std::string> entries = syslog.Lines();
    EXPECT_EQ(std::count_if(entries.begin(), entries.end(), namesTheRow), 1) << testing::PrintToString(entries);

    // Generous: a sanitizer build among every suite is slow.
    EXPECT_TRUE(test::WaitFor([&] { return core.GetConfigDatabase().LogRows().KeptRowCount() == 0; },
                              std::chrono::minutes(4)));
    const std::vector<std::string> texts = SystemLogTexts(core);
    ASSERT_EQ(texts.size(), LogRowWriter::kMaxKeptRows + 1);
    EXPECT_EQ(texts[1], "|row 0");
    EXPECT_EQ(texts.back(), "|row 4999");
}

// A full disk refuses a system log row: the loss is said at once in the
// error log and in syslog, whose file is not on the full disk.
TEST_F(StageOneTest, ASystemLogRowThatCannotBeWrittenIsReportedAndLoggedToTheSystemLog)
{
    MakeConfig();
    WriteFile("history.ini", "[SYSTEM]\nLog=1\n");
    ConsoleCore core(Folder(), &sink);
    ASSERT_EQ(core.FormCreate(Environment()), StageOneResult::Passed);
    core.GetConfigDatabase().Execute("CREATE TRIGGER full_disk BEFORE INSERT ON SystemLogs "
                                     "BEGIN SELECT RAISE(ABORT, 'database or disk is full'); END");
    test::SystemLogLines syslog;

    core.WriteSystemLog("Login successful.");

    EXPECT_EQ(SystemLogTexts(core), std::vector<std::string>{"|Startup program."});
    const std::string errorLog = ErrorLogText(core);
    EXPECT_NE(errorLog.find("fn:TMainForm::WriteSystemLog"), std::string::npos) << errorLog;
    EXPECT_NE(errorLog.find("database or disk is full"), std::string::npos) << errorLog;
    EXPECT_EQ(syslog.Count("database or disk is full"), 1) << testing::PrintToString(syslog.Lines());
    EXPECT_EQ(core.GetConfigDatabase().LogRows().KeptRowCount(), 0U);
}

// A start beside another program's open write transaction (a database
// browser with an unsaved edit) on a file with nothing to upgrade goes on
// without waiting: the start row is kept and written once the file is free.
TEST_F(StageOneTest, AStartBesideAnotherProgramsWriteTransactionGoesOnAndItsRowIsWrittenOnceTheFileIsFree)
{
    MakeConfig();
    ConfigDatabase upgraded(folder.File("Config.a"));
    ASSERT_TRUE(RunSchemaUpgrades(upgraded, std::chrono::system_clock::now()));
    ConsoleCore core(Folder(), &sink);
    StartupEnvironment environment = Environment();
    environment.ConfigFileWait = std::chrono::milliseconds(0);
    {
        test::OutsideWriteTransaction outside(folder.File("Config.a"));
        EXPECT_EQ(core.FormCreate(environment), StageOneResult::Passed);
        EXPECT_TRUE(core.GetStartupNotices().empty());
        EXPECT_EQ(core.GetConfigDatabase().LogRows().KeptRowCount(), 1U);
    }
    EXPECT_TRUE(core.GetMiscInfo().GetEnabled());
    EXPECT_TRUE(test::WaitFor([&] { return SystemLogTexts(core) == std::vector<std::string>{"|Startup program."}; }));
}

// An upgrade that has to write (a monthly row's one-digit day) waits for a
// file another program holds; one still held once the wait is over ends
// stage one with the message that names the lock, before the engine is
// enabled, and the day is as it was.
TEST_F(StageOneTest, AFileHeldPastTheWaitWhileAnUpgradeNeedsItEndsStageOneNamingTheLock)
{
    MakeConfig();
    ConfigDatabase database(folder.File("Config.a"));
    ASSERT_TRUE(RunSchemaUpgrades(database, std::chrono::system_clock::now()));
    database.Execute("INSERT INTO PlanMonthy (PlanName, RunDay) VALUES (?, ?)", {"Assembly", "5"});
    ConsoleCore core(Folder(), &sink);
    StartupEnvironment environment = Environment();
    environment.ConfigFileWait = std::chrono::milliseconds(300);
    {
        test::OutsideWriteTransaction outside(folder.File("Config.a"));
        EXPECT_EQ(core.FormCreate(environment), StageOneResult::ConfigFileLocked);
    }
    EXPECT_EQ(core.GetStartupSteps().back(), "SchemaUpgrades");
    EXPECT_FALSE(core.GetMiscInfo().GetEnabled());
    EXPECT_TRUE(core.GetStartupNotices().empty());
    EXPECT_EQ(database.Query("SELECT RunDay FROM PlanMonthy WHERE PlanName=?", {"Assembly"})[0].Text(0), "5");
}

// A start that had to wait for a file another program held goes on once it
// is free, and leaves its notice, in the language, after the start row in the
// system log: the window shows it without waiting for anyone.
TEST_F(StageOneTest, AStartThatWaitedForAHeldFileLeavesItsNoticeInTheSystemLog)
{
    const std::pair<const char*, const char*> cases[] = {
        {"", "Another program held \"Config.a\": the start waited until it was free."},
        {"[SYSTEM]\nLanguage=1\n", "其他程式曾佔用系統檔案 \"Config.a\"，已待其釋放後啟動."},
    };
    for (const auto& [settings, notice] : cases) {
        SCOPED_TRACE(notice);
        TempFolder caseFolder;
        MakeNewConfigFile(caseFolder.File("Config.a"), "admin-test"); // a new file: its upgrades have to write
        std::ofstream(caseFolder.File("history.ini")) << settings;
        test::OutsideWriteTransaction outside(caseFolder.File("Config.a"));
        StartupEnvironment environment = Environment();
        // Asked only while the upgrades wait: the other program lets go then.
        environment.StopRequested = [&outside] {
            outside.Release();
            return false;
        };
        ConsoleCore core(caseFolder.Path() + "/", &sink);
        ASSERT_EQ(core.FormCreate(environment), StageOneResult::Passed);
        EXPECT_EQ(core.GetStartupNotices(), std::vector<std::string>{notice});
        const std::string started = std::string(settings).empty() ? "|Startup program." : "|程式啟動.";
        EXPECT_EQ(SystemLogTexts(core), (std::vector<std::string>{started, std::string("|") + notice}));
    }
}

// A database failure on the way is a notice too, and in the system log.
TEST_F(StageOneTest, AnUnreadableSysParameterTableLeavesANoticeInTheSystemLog)
{
    MakeConfig();
    ConfigDatabase(folder.File("Config.a")).Execute("DROP TABLE SysParameter");
    ConsoleCore core(Folder(), &sink);
    ASSERT_EQ(core.FormCreate(Environment()), StageOneResult::Passed);
    ASSERT_EQ(core.GetStartupNotices().size(), 1U);
    EXPECT_NE(core.GetStartupNotices()[0].find("no such table: SysParameter"), std::string::npos)
        << core.GetStartupNotices()[0];
    EXPECT_EQ(SystemLogTexts(core),
              (std::vector<std::string>{"|Startup program.", "|" + core.GetStartupNotices()[0]}));
    EXPECT_EQ(core.GetMiscInfo().GetLocalPort(), 3092);
}

// Standard error names the wait's limit as the start begins to wait.
TEST_F(StageOneTest, TheHeldFileMessageNamesTheWaitsLimit)
{
    using std::chrono::milliseconds;
    const std::tuple<milliseconds, int, std::string> cases[] = {
        {std::chrono::minutes(5), 0,
         "Another program holds \"Config.a\": the start waits until it is free, at most 5 minutes."},
        {std::chrono::minutes(5), 1, "其他程式正佔用系統檔案 \"Config.a\"，待其釋放後繼續啟動，最多等候 5 分鐘."},
        {std::chrono::minutes(1), 0,
         "Another program holds \"Config.a\": the start waits until it is free, at most 1 minute."},
        {std::chrono::seconds(90), 0,
         "Another program holds \"Config.a\": the start waits until it is free, at most 90 seconds."},
        {milliseconds(300), 0,
         "Another program holds \"Config.a\": the start waits until it is free, at most 1 second."},
        {milliseconds(300), 1, "其他程式正佔用系統檔案 \"Config.a\"，待其釋放後繼續啟動，最多等候 1 秒."},
    };
    for (const auto& [wait, language, text] : cases)
        EXPECT_EQ(ConsoleCore::ConfigFileHeldMessage(wait, language), text) << wait.count() << " ms";
}

TEST_F(StageOneTest, TheFailureTextsInBothLanguages)
{
    EXPECT_EQ(ConsoleCore::StageOneMessage(StageOneResult::NoSoundCard, 0),
              "Could not get sound card.Program may have become unstable.");
    EXPECT_EQ(ConsoleCore::StageOneMessage(StageOneResult::NoSoundCard, 1), "無法啟動音效卡，程式無法正確執行");
    EXPECT_EQ(ConsoleCore::StageOneMessage(StageOneResult::NoConfigFile, 0),
              "Config.a does not exist.Program may have become unstable.");
    EXPECT_EQ(ConsoleCore::StageOneMessage(StageOneResult::NoConfigFile, 1), "系統檔案不存在，程式無法正確執行");
    EXPECT_EQ(ConsoleCore::StageOneMessage(StageOneResult::UpgradeFailed, 0),
              "Failed to upgrade configuretion.Program may have become unstable.");
    EXPECT_EQ(ConsoleCore::StageOneMessage(StageOneResult::UpgradeFailed, 1), "系統檔案升級失敗，程式無法正確執行");
    EXPECT_EQ(ConsoleCore::StageOneMessage(StageOneResult::ConfigFileLocked, 0),
              "Config.a is locked by another program. Close that program and start again.");
    EXPECT_EQ(ConsoleCore::StageOneMessage(StageOneResult::ConfigFileLocked, 1),
              "系統檔案被其他程式鎖定，請關閉該程式後再啟動");
    EXPECT_EQ(ConsoleCore::StageOneMessage(StageOneResult::Passed, 0), "");
}

TEST_F(StageOneTest, LanguageFromTheSettingsFileOrTheSystem)
{
    const std::pair<std::string, std::pair<bool, int>> cases[] = {
        {"", {true, 1}},                       // no settings file: automatic
        {"", {false, 0}},
        {"[SYSTEM]\nLanguage=0\n", {true, 1}},
        {"[SYSTEM]\nLanguage=1\n", {false, 1}},
        {"[SYSTEM]\nLanguage=2\n", {true, 0}},
        {"[SYSTEM]\nLanguage=3\n", {true, 0}},
    };
    for (const auto& [settings, expected] : cases) {
        std::filesystem::remove(folder.File("history.ini"));
        if (!settings.empty())
            WriteFile("history.ini", settings);
        ConsoleCore core(Folder(), &sink);
        StartupEnvironment environment = Environment();
        environment.SystemLanguageChinese = expected.first;
        core.FormCreate(environment);
        EXPECT_EQ(core.GetLanguage(), expected.second) << settings;
    }
}

TEST_F(StageOneTest, ThePendingImportReplacesTheDatabaseWithoutItsJournalFiles)
{
    MakeConfig();
    {
        ConsoleCore firstStart(Folder(), &sink); // adds the system log table to the file in use
        ASSERT_EQ(firstStart.FormCreate(Environment()), StageOneResult::Passed);
    }
    MakeNewConfigFile(folder.File("config.backup"), "imported-password");
    WriteFile("Config.a-wal", "a killed run's journal");
    WriteFile("Config.a-shm", "its index");
    WriteFile("history.ini", "[SYSTEM]\nLanguage=2\n");
    ConsoleCore core(Folder(), &sink);
    ASSERT_EQ(core.FormCreate(Environment()), StageOneResult::Passed);
    EXPECT_FALSE(std::filesystem::exists(folder.File("config.backup")));
    EXPECT_FALSE(std::filesystem::exists(folder.File("Config.a-wal")));
    EXPECT_FALSE(std::filesystem::exists(folder.File("Config.a-shm")));
    // The start-up row went into the file that the import replaced: the imported one has no system log row.
    EXPECT_TRUE(SystemLogTexts(core).empty());
    EXPECT_EQ(core.GetLanguage(), 0);
    // Without "history.backup" the settings file stays.
    EXPECT_EQ(ReadFile("history.ini"), "[SYSTEM]\nLanguage=2\n");
}

TEST_F(StageOneTest, ABackupThatCannotBeCopiedStaysForTheNextStart)
{
    MakeConfig();
    WriteFile("history.backup", "[SYSTEM]\nLanguage=1\n");
    WriteFile("history.ini", "[SYSTEM]\nLanguage=2\n");
    std::filesystem::create_directory(folder.File("history.ini.import")); // the copy cannot be made
    ConsoleCore core(Folder(), &sink);
    ASSERT_EQ(core.FormCreate(Environment()), StageOneResult::Passed);
    EXPECT_TRUE(std::filesystem::exists(folder.File("history.backup")));
    EXPECT_EQ(ReadFile("history.ini"), "[SYSTEM]\nLanguage=2\n");

    std::filesystem::remove(folder.File("history.ini.import"));
    ConsoleCore nextStart(Folder(), &sink);
    ASSERT_EQ(nextStart.FormCreate(Environment()), StageOneResult::Passed);
    EXPECT_FALSE(std::filesystem::exists(folder.File("history.backup")));
    EXPECT_EQ(ReadFile("history.ini"), "[SYSTEM]\nLanguage=1\n");
}

// A warning file that arrived while the program was not running starts no
// alarm; one that arrives after the start does.
TEST_F(StageOneTest, AlarmFilesAlreadyInTheWatchedFolderNeverStartAnAlarm)
{
    MakeConfig();
    const std::string alarms = folder.File("alarms");
    std::filesystem::create_directories(alarms + "/sub.xml");
    for (const char* name : {"old.xml", "OLDER.XML", "note.txt", ".hidden.xml"})
        std::ofstream(alarms + "/" + name).close();
    WriteFile("history.ini", "[EARTHQUAKE]\nPath=" + alarms + "\nAlarmFile=" + folder.File("alarm.wav") +
                                 "\nActive=1\nGroupID=6\n");
    ConsoleCore core(Folder(), &sink);
    ASSERT_EQ(core.FormCreate(Environment()), StageOneResult::Passed);
    EXPECT_TRUE(core.GetEarthquake().FolderPresent);
    const std::pair<const char*, bool> seen[] = {
        {"old.xml", true}, {"OLDER.XML", true}, {"note.txt", false}, {".hidden.xml", false}, {"sub.xml", false}};
    for (const auto& [name, recorded] : seen)
        EXPECT_EQ(core.GetSettingsFile().ReadEarthquakeFileSeen(name), recorded) << name;

    GetPlanThread poller(PollerWiring(core));
    poller.RunTick();
    EXPECT_EQ(sink.PageResets(), 0) << "an old warning cut the broadcasts off";
    std::ofstream(alarms + "/new.xml").close();
    poller.RunTick();
    EXPECT_EQ(sink.PageResets(), 1) << "a new warning did not cut the broadcasts off";
}

// What happens to one file of a folder while it is watched: how often it is
// opened (a read or a rewrite) and replaced (renamed over).
class FileWatch {
public:
    FileWatch(const std::string& folder, std::string name)
        : m_fd(inotify_init1(IN_NONBLOCK | IN_CLOEXEC)), m_name(std::move(name))
    {
        inotify_add_watch(m_fd, folder.c_str(), IN_OPEN | IN_MOVED_TO);
    }
    ~FileWatch() { close(m_fd); }
    struct Counts {
        int opened = 0;
        int replaced = 0;
    };
    // The events since the last call.
    Counts Take()
    {
        Counts counts;
        alignas(inotify_event) char buffer[65536];
        for (ssize_t size; (size = read(m_fd, buffer, sizeof buffer)) > 0;) {
            for (ssize_t at = 0; at < size;) {
                const auto* event = reinterpret_cast<const inotify_event*>(buffer + at);
                at += static_cast<ssize_t>(sizeof(inotify_event) + event->len);
                if ((event->mask & IN_Q_OVERFLOW) != 0)
                    counts.opened = counts.replaced = 1 << 20;
                if (event->len == 0 || m_name != event->name)
                    continue;
                counts.opened += (event->mask & IN_OPEN) != 0;
                counts.replaced += (event->mask & IN_MOVED_TO) != 0;
            }
        }
        return counts;
    }

private:
    const int m_fd;
    const std::string m_name;
};

// A warning receiver leaves its files in the folder: after a few years there
// are thousands. Their names cost one read of "history.ini" and one
// replacement of it, at the start and in the poller's first tick alike.
TEST_F(StageOneTest, ThousandsOfAlarmFilesCostOneReadAndOneWriteOfTheSettings)
{
    MakeConfig();
    const std::string alarms = folder.File("alarms");
    std::filesystem::create_directories(alarms);
    const std::string settings = "[SNTP]\nActive=0\n[EARTHQUAKE]\nPath=" + alarms + "\nActive=1\nGroupID=6\n";
    FileWatch watch(folder.Path(), "history.ini");

    // The same start with an empty folder is the measure of the settings' own reads.
    WriteFile("history.ini", settings);
    watch.Take();
    FileWatch::Counts empty;
    {
        ConsoleCore core(Folder(), &sink);
        ASSERT_EQ(core.FormCreate(Environment()), StageOneResult::Passed);
        empty = watch.Take();
    }
    constexpr int kFiles = 3000;
    for (int i = 0; i < kFiles; ++i)
        std::ofstream(alarms + "/EQ_" + std::to_string(100000 + i) + ".xml").close();
    WriteFile("history.ini", settings);
    watch.Take();
    ConsoleCore core(Folder(), &sink);
    ASSERT_EQ(core.FormCreate(Environment()), StageOneResult::Passed);
    const FileWatch::Counts start = watch.Take();
    EXPECT_EQ(start.replaced, empty.replaced + 1);
    EXPECT_LE(start.opened, empty.opened + 2);
    EXPECT_TRUE(core.GetSettingsFile().ReadEarthquakeFileSeen("EQ_100000.xml"));
    EXPECT_TRUE(core.GetSettingsFile().ReadEarthquakeFileSeen("eq_102999.XML"));
    watch.Take();

    GetPlanThread poller(PollerWiring(core));
    poller.RunTick();
    const FileWatch::Counts firstTick = watch.Take();
    poller.RunTick();
    const FileWatch::Counts secondTick = watch.Take();
    EXPECT_EQ(firstTick.replaced, 0);
    EXPECT_LE(firstTick.opened, secondTick.opened + 1);
    EXPECT_EQ(sink.PageResets(), 0);

    // New names after the start: one write for them all.
    for (int i = 0; i < 50; ++i)
        std::ofstream(alarms + "/NEW_" + std::to_string(i) + ".xml").close();
    poller.RunTick();
    EXPECT_EQ(watch.Take().replaced, 1);
    EXPECT_TRUE(core.GetSettingsFile().ReadEarthquakeFileSeen("NEW_49.xml"));
}

TEST_F(StageOneTest, StageTwoStartsTheEngineInOrderOnce)
{
    ASSERT_NO_FATAL_FAILURE(MakeConfigOnAnyPort());
    WriteFile("history.ini", "[SNTP]\nActive=0\n[SYSTEM]\nCalledLegCount=1\n");
    ConsoleCore core(Folder(), &sink);
    StartupEnvironment environment = Environment();
    environment.Arguments = {"/bin/true"}; // a program and no delay: the engine starts at once, after the program
    ASSERT_EQ(core.FormCreate(environment), StageOneResult::Passed);
    EXPECT_TRUE(core.GetCommandLine().StartsAtOnce());
    const size_t stageOneSteps = core.GetStartupSteps().size();
    // The program runs without holding the caller; its end posts the start again.
    EXPECT_FALSE(core.SystemStart());
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (sink.Posted().empty() && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    EXPECT_EQ(sink.Posted(), std::vector<int>{WM_SYSTEM_START});
    ASSERT_TRUE(core.SystemStart());
    EXPECT_FALSE(core.SystemStart());
    const std::vector<std::string> steps = core.GetStartupSteps();
    EXPECT_EQ(std::vector<std::string>(steps.begin() + static_cast<long>(stageOneSteps), steps.end()),
              (std::vector<std::string>{"ExternalProgram", "Timers", "NonceKeyTimerThread", "RegisterSessions",
                                        "RegisterClient", "UdpStack", "CallSessions", "HCallDetector",
                                        "GetPlanThread", "MediaTimer", "SNTPthread"}));
    EXPECT_GT(core.GetSipSocketPort(), 0);
    for (int seat = 0; seat < 5; ++seat)
        EXPECT_NE(core.GetCallSession(seat), nullptr) << seat;
    EXPECT_EQ(core.GetCallSession(5), nullptr);
    const StatusCounts counts = StatusCounts::Count(core.GetStatusSnapshot());
    EXPECT_EQ(counts.Idle, 5);
    EXPECT_EQ(counts.Login, 0);
    core.StopSystem();
    EXPECT_EQ(core.GetSipSocketPort(), -1);
}

// The whole engine with a today bell "Bell" that another program's write
// transaction holds up at its second (a database browser left open), for the
// stop to name as not played.
class HeldBellAtTheStopTest : public StageOneTest {
protected:
    // Stage one and two; the bell due two seconds on, and the file held until
    // the poller has met the lock at the bell's second.
    void StartWithTheBellHeld()
    {
        ASSERT_NO_FATAL_FAILURE(MakeConfigOnAnyPort());
        WriteFile("history.ini", "[SNTP]\nActive=0\n[SYSTEM]\nCalledLegCount=1\nLog=1\n");
        ASSERT_EQ(core.FormCreate(Environment()), StageOneResult::Passed);
        ASSERT_TRUE(core.SystemStart());
        const auto due =
            std::chrono::ceil<std::chrono::seconds>(std::chrono::system_clock::now()) + std::chrono::seconds(2);
        notPlayed = InsertTodayBell(core.GetConfigDatabase(), due);
        outside = std::make_unique<test::OutsideWriteTransaction>(folder.File("Config.a"));
        ASSERT_TRUE(test::WaitFor([&] {
            const std::string errors = ErrorLogText(core);
            return errors.find("fn:GetPlanThread::Update") != std::string::npos &&
                   errors.find("database is locked") != std::string::npos;
        })) << ErrorLogText(core);
    }

    ConsoleCore core{Folder(), &sink};
    std::string notPlayed;
    std::unique_ptr<test::OutsideWriteTransaction> outside;
};

// Where the lines of a text, or a list of entries, hold each of the texts, in turn; npos for one not found.
std::vector<size_t> PlacesOf(const std::vector<std::string>& lines, const std::vector<std::string>& texts)
{
    std::vector<size_t> places;
    for (const std::string& text : texts) {
        const auto found = std::find_if(lines.begin(), lines.end(), [&](const std::string& line) {
            return line.find(text) != std::string::npos;
        });
        places.push_back(found == lines.end() ? std::string::npos : static_cast<size_t>(found - lines.begin()));
    }
    return places;
}
std::vector<size_t> PlacesOf(const std::string& text, const std::vector<std::string>& texts)
{
    std::vector<std::string> lines;
    std::istringstream stream(text);
    for (std::string line; std::getline(stream, line);)
        lines.push_back(line);
    return PlacesOf(lines, texts);
}

// The window's close writes the shutdown row at once, while the file is
// still held: the bell it held up is named first, and both rows are written
// in that order once the file is free. The stop that follows adds nothing,
// and the bell never plays.
TEST_F(HeldBellAtTheStopTest, TheWindowsCloseNamesTheBellNotPlayedBeforeTheShutdownRow)
{
    ASSERT_NO_FATAL_FAILURE(StartWithTheBellHeld());
    core.WriteShutdownLog();
    outside->Release();
    ASSERT_TRUE(test::WaitFor([&] { return core.GetConfigDatabase().LogRows().KeptRowCount() == 0; }));
    const std::vector<std::string> written{"|Startup program.", "|" + notPlayed, "|Shutdown program."};
    EXPECT_EQ(SystemLogTexts(core), written);
    core.StopSystem();
    EXPECT_EQ(SystemLogTexts(core), written);
    EXPECT_TRUE(core.GetConfigDatabase().Query("SELECT RunDateTime FROM PlanToday")[0].IsNull(0));
}

// A termination signal stops the program with the file still held past the
// last second the stop gives the kept rows: the bell's row and the shutdown
// row are named as lost in the error log and in syslog, in that order.
TEST_F(HeldBellAtTheStopTest, AStopWithTheFileStillHeldNamesTheBellBeforeTheShutdownRowAsLost)
{
    ASSERT_NO_FATAL_FAILURE(StartWithTheBellHeld());
    test::SystemLogLines syslog;
    core.StopSystem();
    outside->Release();
    EXPECT_EQ(SystemLogTexts(core), std::vector<std::string>{"|Startup program."});
    const std::vector<std::string> lost{notPlayed + ")", "| Shutdown program.)"};
    const std::vector<size_t> inTheErrorLog = PlacesOf(ErrorLogText(core), lost);
    EXPECT_LT(inTheErrorLog[0], inTheErrorLog[1]) << ErrorLogText(core);
    EXPECT_NE(inTheErrorLog[1], std::string::npos) << ErrorLogText(core);
    const std::vector<size_t> inSyslog = PlacesOf(syslog.Lines(), lost);
    EXPECT_LT(inSyslog[0], inSyslog[1]) << testing::PrintToString(syslog.Lines());
    EXPECT_NE(inSyslog[1], std::string::npos) << testing::PrintToString(syslog.Lines());
}

// Another program holds the file with "BEGIN EXCLUSIVE" as the start begins,
// on a file with an upgrade to write (AtaList, which the start makes): in the
// rollback journal mode that keeps even the start's first read out, and that
// read waits for the lock before it gives up; in the WAL mode only the
// start's writes wait. The start begins 300 ms into the second a bell is due
// at, so that the first access's wait of about a second ends in a later one,
// and a stop comes as the upgrades begin to wait.
class HeldFileAtTheStartTest : public StageOneTest, public ::testing::WithParamInterface<const char*> {
protected:
    void StartStoppedInTheWait()
    {
        MakeConfig();
        WriteFile("history.ini", "[SYSTEM]\nLog=1\n");
        const auto start =
            std::chrono::ceil<std::chrono::seconds>(std::chrono::system_clock::now()) + std::chrono::seconds(1);
        {
            ConfigDatabase database(folder.File("Config.a"));
            ASSERT_TRUE(RunSchemaUpgrades(database, std::chrono::system_clock::now()));
            database.Execute("DROP TABLE AtaList");
            database.Query(std::string("PRAGMA journal_mode=") + GetParam());
            notPlayed = InsertTodayBell(database, start);
        }
        startText = FormatDateTime("yyyy/mm/dd hh:nn:ss", start);
        outside = std::make_unique<test::OutsideWriteTransaction>(folder.File("Config.a"), "BEGIN EXCLUSIVE");
        std::this_thread::sleep_until(start + std::chrono::milliseconds(300));
        StartupEnvironment environment = Environment();
        environment.StopRequested = [] { return true; };
        ASSERT_EQ(core.FormCreate(environment), StageOneResult::Stopped);
    }

    ConsoleCore core{Folder(), &sink};
    std::string notPlayed;
    std::string startText;
    std::unique_ptr<test::OutsideWriteTransaction> outside;
};

// Once the other program lets go, the stop names the bell of the start's
// first second as not played, between the start and the shutdown rows.
TEST_P(HeldFileAtTheStartTest, AStopInTheWaitNamesTheBellOfTheStartsFirstSecondBetweenTheStartAndShutdownRows)
{
    ASSERT_NO_FATAL_FAILURE(StartStoppedInTheWait());
    outside->Release();
    core.StopSystem();
    EXPECT_EQ(SystemLogTexts(core),
              (std::vector<std::string>{"|Startup program.", "|" + notPlayed, "|Shutdown program."}));
}

// With the file still held at the stop, the error log and syslog name what
// could not be written: the start and shutdown rows, and the bell held up
// ahead of the shutdown row, by its row, or by the second it was held up
// from where the lock keeps even its reading out.
TEST_P(HeldFileAtTheStartTest, AStopInTheWaitWithTheFileStillHeldNamesItsRowsInTheErrorLogAndInSyslog)
{
    ASSERT_NO_FATAL_FAILURE(StartStoppedInTheWait());
    test::SystemLogLines syslog;
    core.StopSystem();
    outside->Release();
    EXPECT_TRUE(SystemLogTexts(core).empty());
    const std::string heldUp = std::string(GetParam()) == "WAL"
                                   ? notPlayed + ")"
                                   : "Schedules held up since " + startText + " not played";
    const std::vector<std::string> named{"| Startup program.)", heldUp, "| Shutdown program.)"};
    const std::string errorLog = ErrorLogText(core);
    const std::vector<size_t> inTheErrorLog = PlacesOf(errorLog, named);
    EXPECT_NE(inTheErrorLog[0], std::string::npos) << errorLog;
    EXPECT_LT(inTheErrorLog[1], inTheErrorLog[2]) << errorLog;
    EXPECT_NE(inTheErrorLog[2], std::string::npos) << errorLog;
    const std::vector<size_t> inSyslog = PlacesOf(syslog.Lines(), named);
    EXPECT_NE(inSyslog[0], std::string::npos) << testing::PrintToString(syslog.Lines());
    EXPECT_LT(inSyslog[1], inSyslog[2]) << testing::PrintToString(syslog.Lines());
    EXPECT_NE(inSyslog[2], std::string::npos) << testing::PrintToString(syslog.Lines());
}

INSTANTIATE_TEST_SUITE_P(JournalModes, HeldFileAtTheStartTest, ::testing::Values("WAL", "DELETE"),
                         [](const ::testing::TestParamInfo<const char*>& info) { return std::string(info.param); });

} // namespace
} // namespace zelmora
