#include "ProgramProcess.h"

#include "config/ConfigDatabase.h"
#include "config/DatabaseError.h"
#include "config/SchemaUpgrades.h"
#include "config/SqlValue.h"
#include "console/ConsoleCore.h"
#include "console/pages/ConfigurationTransfer.h"
#include "console/pages/DeviceListModel.h"
#include "console/pages/SysParameterModel.h"
#include "console/SippStation.h"
#include "media/SocketTestHelpers.h"
#include "platform/Base64.h"
#include "platform/DateTimeText.h"
#include "platform/HostAddresses.h"
#include "registration/SippProcess.h"
#include "registration/SippRun.h"
#include "session/DialInCaller.h"
#include "support/FakeAudioBackend.h"
#include "support/OutsideWriteLock.h"
#include "support/Sanitizers.h"
#include "support/SoxWave.h"
#include "support/TempFolder.h"
#include "support/WaitFor.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <algorithm>
#include <fstream>
#include <set>
#include <span>
#include <sstream>
#include <thread>

namespace zelmora {
namespace {

using test::ProgramProcess;
using test::ReadFile;
using test::TempFolder;

constexpr auto kStartLimit = std::chrono::seconds(60); // generous: CI runs every suite at once, also under ThreadSanitizer
constexpr auto kStopLimit = std::chrono::seconds(30);
// Five sessions of 200 legs start a thread for each leg: under ThreadSanitizer
// on a machine running every suite at once, a minute and a half went by.
#if defined(__SANITIZE_THREAD__) || defined(__SANITIZE_ADDRESS__)
constexpr auto kThousandLegsStartLimit = std::chrono::seconds(240);
#else
constexpr auto kThousandLegsStartLimit = kStartLimit;
#endif
// A bell caught up after a lock that nothing keeps apart starts at the next
// tick once the file is free; a sanitizer's tree on a loaded machine is slower.
#if defined(__SANITIZE_THREAD__) || defined(ZELMORA_TEST_ADDRESS_SANITIZER)
constexpr auto kCaughtUpStartLimit = std::chrono::seconds(3);
#else
constexpr auto kCaughtUpStartLimit = std::chrono::seconds(1);
#endif
// A termination signal ends the program at any point within this; a sanitizer's
// tree on a loaded machine may still be starting when the signal comes.
#if defined(__SANITIZE_THREAD__) || defined(ZELMORA_TEST_ADDRESS_SANITIZER)
constexpr auto kSignalLimit = std::chrono::seconds(30);
#else
constexpr auto kSignalLimit = std::chrono::seconds(10);
#endif

// Binds a UDP socket to the port on every address: 0 when it is free, else errno.
int TryBindUdp(int port, int* boundPort = nullptr)
{
    const int socketFd = socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(static_cast<uint16_t>(port));
    const int result = bind(socketFd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0 ? 0 : errno;
    if (result == 0 && boundPort != nullptr) {
        socklen_t length = sizeof address;
        getsockname(socketFd, reinterpret_cast<sockaddr*>(&address), &length);
        *boundPort = ntohs(address.sin_port);
    }
    close(socketFd);
    return result;
}

// The times (seconds since 1970) at which SIPp sent a 200, from its short
// message trace: date, time, seconds, S or R, Call-ID, CSeq, first line.
std::vector<double> SentOkTimes(const std::string& traceFile)
{
    std::vector<double> times;
    std::istringstream lines(ReadFile(traceFile));
    for (std::string line; std::getline(lines, line);) {
        std::vector<std::string> fields;
        std::istringstream parts(line);
        for (std::string field; std::getline(parts, field, '\t');)
            fields.push_back(field);
        if (fields.size() >= 7 && fields[3] == "S" && fields[6].starts_with("SIP/2.0 200"))
            times.push_back(std::stod(fields[2]));
    }
    return times;
}

// The built program in a folder of its own: a new "Config.a" from the
// configuration maker, clock synchronisation off, two station legs per session.
class ProgramTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ProgramProcess maker;
        ASSERT_TRUE(maker.Start(ZELMORA_MAKE_CONFIG, {folder.Path()}, {{"ZELMORA_ADMIN_PASSWORD", "admin-test"}},
                                folder.File("make-config.log")));
        ASSERT_EQ(maker.Wait(std::chrono::seconds(30)), 0) << maker.Output();
        std::ofstream(folder.File("history.ini")) << "[SNTP]\nActive=0\n[SYSTEM]\nCalledLegCount=2\n";
        ConfigDatabase database(folder.File("Config.a"));
        database.Execute("INSERT INTO DeviceLists (CustomerNO,CustomerPwd,UseState,UserName) VALUES (?,?,?,?)",
                         {"1001", Base64Encode("secret1001"), SqlBool(true), "Station 1001"});
        // Whole-program tests run side by side, and some check that their port stays unbound: each takes a free port.
        UseFreeSipPort(database);
    }

    // The SysParameter row names a free port on the address the program binds.
    void UseFreeSipPort(ConfigDatabase& database)
    {
        const std::vector<std::string> addresses = GetHostIPv4Addresses();
        ASSERT_FALSE(addresses.empty());
        ASSERT_EQ(TryBindUdp(0, &port), 0);
        database.Execute("INSERT INTO SysParameter (LocalIP,LocalPort) VALUES (?,?)", {addresses.front(), port});
    }

    bool StartProgram(ProgramProcess& program, const std::string& logName,
                      const std::vector<std::string>& arguments = {},
                      const std::string& alsaConfig = ZELMORA_FIXTURES "/asound-test.conf")
    {
        return StartProgramIn(program, folder, logName, arguments, alsaConfig);
    }

    bool StartProgramIn(ProgramProcess& program, const TempFolder& programFolder, const std::string& logName,
                        const std::vector<std::string>& arguments = {},
                        const std::string& alsaConfig = ZELMORA_FIXTURES "/asound-test.conf")
    {
        return program.Start(ZELMORA_PROGRAM, arguments,
                             {{"ZELMORA_HOME", programFolder.Path() + "/"},
                              {"QT_QPA_PLATFORM", "offscreen"},
                              {"ALSA_CONFIG_PATH", alsaConfig}},
                             programFolder.File(logName));
    }

    // Another program folder with a configuration of its own: no station, English, one station leg.
    void MakeSecondFolder(const TempFolder& second)
    {
        ProgramProcess maker;
        ASSERT_TRUE(maker.Start(ZELMORA_MAKE_CONFIG, {second.Path()}, {{"ZELMORA_ADMIN_PASSWORD", "other-admin"}},
                                second.File("make-config.log")));
        ASSERT_EQ(maker.Wait(std::chrono::seconds(30)), 0) << maker.Output();
        std::ofstream(second.File("history.ini")) << "[SNTP]\nActive=0\n[SYSTEM]\nCalledLegCount=1\nLanguage=2\n";
        const DatabaseRows ownPort = ConfigDatabase(folder.File("Config.a")).Query("SELECT * FROM SysParameter");
        if (!ownPort.empty())
            ConfigDatabase(second.File("Config.a"))
                .Execute("INSERT INTO SysParameter (LocalIP,LocalPort) VALUES (?,?)",
                         {ownPort[0].Text(0), ownPort[0].Integer(1)});
    }

    // Waits up to the start limit until the program's output holds the text.
    static bool WaitForOutput(const ProgramProcess& program, const std::string& text)
    {
        const auto deadline = std::chrono::steady_clock::now() + kStartLimit;
        while (program.Output().find(text) == std::string::npos && std::chrono::steady_clock::now() < deadline)
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        return program.Output().find(text) != std::string::npos;
    }

    // Waits until the SIP port is taken, up to the limit.
    bool WaitForSipPort()
    {
        const auto deadline = std::chrono::steady_clock::now() + kStartLimit;
        while (std::chrono::steady_clock::now() < deadline) {
            if (TryBindUdp(port) == EADDRINUSE)
                return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
        return false;
    }

    // SIPp registers station 1001 at the program's SIP port; its exit status.
    int RegisterStation()
    {
        return test::RunSipp({"127.0.0.1:" + std::to_string(port), "-sf", ZELMORA_FIXTURES "/sipp/register.xml", "-inf",
                              ZELMORA_FIXTURES "/sipp/station.csv", "-key", "expires", "600", "-i", "127.0.0.1", "-p",
                              "0", "-m", "1", "-timeout", "30s", "-timeout_error", "-nostdin"},
                             folder.File("sipp.log"), std::chrono::seconds(60));
    }

    // Waits until the station's stored contact is the one SIPp registered.
    bool WaitForStationContact()
    {
        const auto deadline = std::chrono::steady_clock::now() + kStartLimit;
        while (StationContact() != "1001@127.0.0.1" && std::chrono::steady_clock::now() < deadline)
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        return StationContact() == "1001@127.0.0.1";
    }

    // The station's contact as the program stored it; "" while the program holds the file.
    std::string StationContact()
    {
        try {
            const DatabaseRows rows = ConfigDatabase(folder.File("Config.a"))
                                          .Query("SELECT UserInfo,HostInfo FROM DeviceLists WHERE CustomerNO=?", {"1001"});
            return rows.size() == 1 ? rows[0].Text(0) + "@" + rows[0].Text(1) : std::string();
        } catch (const DatabaseError&) {
            return std::string();
        }
    }

    // A run-now schedule: a minute of tone (or the seconds given) to group 07, which starts with the program.
    void PlanALessonForGroup07(ConfigDatabase& database, int seconds = 60)
    {
        const std::string lesson = folder.File("lesson.wav");
        test::MakeSoxWave(lesson, {"synth", std::to_string(seconds), "sine", "440"}, folder.File("sox.log"));
        database.Execute("INSERT INTO PlanNow (PlanName,TargetType,TargetID,PromptMusic,PlanMusic,EndMusic,NoteText,"
                         "Volume,DefaultVolume,DelayPlayTime,RepeatTime,PlaySource,MicrophoneSource,"
                         "PlayMicrophoneTime,PlanMusic2,PlanMusic3) "
                         "VALUES('Lesson',0,'07','',?,'','',35,'true',0,0,0,'',30,'','')",
                         {lesson});
    }

    // SIPp stations 701 and 702 on line in group 07 ("Lobby"), each writing
    // every message to the file it adds to `messages`; each ends after `calls` calls.
    std::vector<std::unique_ptr<test::SippProcess>> StartLobbyStations(ConfigDatabase& database, int calls,
                                                                       std::vector<std::string>& messages)
    {
        database.Execute("INSERT OR REPLACE INTO GroupInfo (GroupID,Name) VALUES ('07','Lobby')");
        std::vector<std::unique_ptr<test::SippProcess>> stations;
        for (const std::string number : {"701", "702"}) {
            messages.push_back(folder.File(number + "-messages.log"));
            stations.push_back(test::StartSippStation(database, port, number, "07", test::FreeLoopbackPort(),
                                                      folder.File(number + ".log"), calls, messages.back()));
        }
        return stations;
    }

    // Whether the running program's schedule poller stamps a run-now row (to
    // group 16, which has no station) within the start limit.
    bool WaitForThePoller(ConfigDatabase& database, const std::string& music)
    {
        database.Execute("INSERT INTO PlanNow (PlanName,TargetType,TargetID,PromptMusic,PlanMusic,EndMusic,NoteText,"
                         "Volume,DefaultVolume,DelayPlayTime,RepeatTime,PlaySource,MicrophoneSource,"
                         "PlayMicrophoneTime,PlanMusic2,PlanMusic3) "
                         "VALUES('Probe',0,'16','',?,'','',35,'true',0,0,0,'',30,'','')",
                         {music});
        return test::WaitFor([&] { return !database.Query("SELECT RunDateTime FROM PlanNow")[0].IsNull(0); },
                             kStartLimit);
    }

    // A today schedule "Bell" playing `music` to the group at the second `due`.
    static void InsertTodayBell(ConfigDatabase& database, std::chrono::system_clock::time_point due,
                                const std::string& music, const std::string& groupID = "07")
    {
        database.Execute("INSERT INTO PlanToday (PlanName,PlanDate,PlanDateTime,TargetType,TargetID,UseState,"
                         "PromptMusic,PlanMusic,EndMusic,NoteText,Volume,DefaultVolume,DelayPlayTime,RepeatTime,"
                         "PlaySource,MicrophoneSource,PlayMicrophoneTime,PlanMusic2,PlanMusic3) "
                         "VALUES('Bell',?,?,0,?,'true','',?,'','',35,'true',0,0,0,'',30,'','')",
                         {FormatDateTime("yyyy/mm/dd", due), FormatDateTime("hh:nn:ss", due), groupID, music});
    }

    // A SIPp station on line in a schedule test's group, writing every message
    // to "<number>-messages.log". It ends after `broadcasts` broadcasts, each
    // of which costs it two calls: the volume MESSAGE and the INVITE. Its
    // answer names an RTP end the test holds, so the audio sent to it is
    // taken, and the broadcast's log row does not name it unreachable.
    struct ScheduleStation {
        std::string number;
        int broadcasts = 0;
        std::string messages;
        std::unique_ptr<test::SippProcess> sipp;
        std::unique_ptr<LoopbackPeer> rtp;

        std::vector<std::chrono::system_clock::time_point> Times(const std::string& method) const
        {
            return test::SippRequestTimes(messages, method);
        }
    };

    ScheduleStation StartScheduleStation(ConfigDatabase& database, const std::string& number,
                                         const std::string& groupID, int broadcasts)
    {
        ScheduleStation station{number, broadcasts, folder.File(number + "-messages.log"), nullptr,
                                std::make_unique<LoopbackPeer>()};
        station.sipp = test::StartSippStation(database, port, number, groupID, station.rtp->Port(),
                                              folder.File(number + ".log"), 2 * broadcasts, station.messages);
        return station;
    }

    // Waits for the station's SIPp to end, then checks that it heard each of
    // its broadcasts to the end, one after the other: no INVITE came before
    // the BYE of the call ahead of it.
    static void ExpectBroadcastsOneAfterTheOther(ScheduleStation& station, const ProgramProcess& program)
    {
        SCOPED_TRACE(station.number);
        EXPECT_EQ(station.sipp->Wait(kStartLimit), 0) << program.Output();
        const auto invites = station.Times("INVITE");
        const auto byes = station.Times("BYE");
        ASSERT_EQ(invites.size(), static_cast<size_t>(station.broadcasts));
        ASSERT_EQ(byes.size(), invites.size());
        for (size_t next = 1; next < invites.size(); ++next)
            EXPECT_GT(invites[next], byes[next - 1]) << "a bell reached the station while the one before still played";
    }

    // A today bell of a schedule test, due `after` the test's chosen second.
    struct TodayRow {
        std::chrono::seconds after;
        std::string sound;
        std::string groups; // one group ID, or a comma list of them
    };

    static void InsertTodayRows(ConfigDatabase& database, std::chrono::system_clock::time_point due,
                                std::span<const TodayRow> rows)
    {
        for (const TodayRow& row : rows)
            InsertTodayBell(database, due + row.after, row.sound, row.groups);
    }

    // Each row, however late it started, is stamped with its own second.
    static void ExpectStampedWithTheirOwnSeconds(ConfigDatabase& database, std::chrono::system_clock::time_point due,
                                                 std::span<const TodayRow> rows)
    {
        const DatabaseRows stamps = database.Query("SELECT RunDateTime FROM PlanToday ORDER BY LogID");
        ASSERT_EQ(stamps.size(), rows.size());
        for (size_t row = 0; row < rows.size(); ++row)
            EXPECT_EQ(stamps[row].Text(0), FormatDateTime("yyyy/mm/dd hh:nn:ss", due + rows[row].after)) << row;
    }

    // The program started while the sqlite3 program holds "Config.a" in a
    // transaction begun as `begin`, and sent SIGTERM once the start says that
    // it waits for the file: it ends at once, without an error and without
    // binding its SIP port. The lock is let go once it has ended.
    void StopTheStartInItsWait(test::OutsideWriteLock::Begin begin)
    {
        test::OutsideWriteLock sqlite(folder.File("Config.a"), folder.File("sqlite3.out"), begin);
        ASSERT_TRUE(sqlite.Held());
        ProgramProcess program;
        ASSERT_TRUE(StartProgram(program, "stopped-waiting.log"));
        ASSERT_TRUE(WaitForOutput(program, "the start waits until it is free")) << program.Output();
        program.Signal(SIGTERM);
        EXPECT_EQ(program.Wait(kSignalLimit), 0) << program.Output();
        EXPECT_EQ(TryBindUdp(port), 0) << "the SIP port was bound";
        sqlite.Release();
        ASSERT_EQ(sqlite.Wait(std::chrono::seconds(30)), 0) << ReadFile(folder.File("sqlite3.out"));
    }

    // Once the log rows of `broadcasts` broadcasts are written, none names a
    // station that failed: each was reached and took its call.
    static void ExpectNoStationFailed(ConfigDatabase& database, size_t broadcasts)
    {
        const auto logRows = [&] { return database.Query("SELECT BroadcastTarget,FailureTarget FROM BroadcastLog"); };
        ASSERT_TRUE(test::WaitFor([&] { return logRows().size() >= broadcasts; }, kStartLimit));
        for (const DatabaseRow& row : logRows())
            EXPECT_EQ(row.Text(1), "") << row.Text(0);
    }

    // The stations join the group, and a trusted peer host on 127.0.0.1
    // dials it: a page, live until the peer hangs up. True once each station
    // has acknowledged its leg of it.
    bool PageFromThePeer(ConfigDatabase& database, test::DialInCaller& peer, const std::string& groupID,
                         std::span<const ScheduleStation> stations)
    {
        for (const ScheduleStation& station : stations)
            database.Execute("INSERT INTO DeviceGroup (GroupID,CustomerNO,UseState) VALUES (?,?,?)",
                             {groupID, station.number, SqlBool(true)});
        database.Execute("INSERT INTO DMZ (HostAddr,HostName,UseState,Volume,DefaultVolume) VALUES (?,?,?,?,?)",
                         {"127.0.0.1", "Branch office", SqlBool(true), 30, SqlBool(true)});
        peer.Call("127.0.0.1", port, "dial-in-peer.xml", groupID);
        return test::WaitFor(
            [&] {
                return std::all_of(stations.begin(), stations.end(),
                                   [](const ScheduleStation& station) { return !station.Times("ACK").empty(); });
            },
            kStartLimit);
    }

    // The times, after the first row's second, at which each call to a station began and ended.
    struct HeardCalls {
        std::vector<std::chrono::milliseconds> invites;
        std::vector<std::chrono::milliseconds> byes;
    };
    static constexpr std::chrono::seconds kProgrammeAfter{4};
    static constexpr std::chrono::seconds kChimeAfter{11};

    // Station 711 of group 01 hears three rows for 01: a bell of
    // `bellSeconds` that a lock holds up from before its second until 3 s
    // after it, a programme of `programmeSeconds` due on time kProgrammeAfter
    // the bell, and a 1 s chime due on time kChimeAfter it. Once the station
    // has heard all three and the program has stopped, `heard` holds its
    // calls. The bell started once the lock ended, and each row is stamped
    // with its own second.
    void HearACaughtUpBellThenAProgrammeAndAChime(int bellSeconds, int programmeSeconds, HeardCalls& heard)
    {
        using std::chrono::seconds;
        ConfigDatabase database(folder.File("Config.a"));
        ScheduleStation station = StartScheduleStation(database, "711", "01", 3);
        const std::string bell = MakeTone("bell.wav", bellSeconds);
        const std::string programme = MakeTone("programme.wav", programmeSeconds);
        const std::string chime = MakeTone("chime.wav", 1);

        ProgramProcess program;
        ASSERT_TRUE(StartProgram(program, "bell-programme-chime.log"));
        ASSERT_TRUE(WaitForSipPort()) << program.Output();
        ASSERT_TRUE(WaitForThePoller(database, chime)) << program.Output();

        const auto due = std::chrono::ceil<seconds>(std::chrono::system_clock::now()) + seconds(4);
        const TodayRow rows[] = {
            {seconds(0), bell, "01"}, {kProgrammeAfter, programme, "01"}, {kChimeAfter, chime, "01"}};
        InsertTodayRows(database, due, rows);
        std::chrono::system_clock::time_point lockEnd;
        ASSERT_NO_FATAL_FAILURE(HoldTheFile(due - seconds(1), due + seconds(3), lockEnd));

        EXPECT_EQ(station.sipp->Wait(kStartLimit), 0) << program.Output();
        program.Signal(SIGTERM);
        EXPECT_EQ(program.Wait(kStopLimit), 0) << program.Output();
        heard = {After(due, station.Times("INVITE")), After(due, station.Times("BYE"))};
        ASSERT_EQ(heard.invites.size(), 3u);
        ASSERT_EQ(heard.byes.size(), 3u);
        EXPECT_LT(heard.invites[0] - After(due, {lockEnd})[0], kCaughtUpStartLimit);
        ExpectStampedWithTheirOwnSeconds(database, due, rows);
    }

    // The sqlite3 program holds a write transaction on "Config.a" from
    // `from` until `until`; `released` is when it was told to let go.
    void HoldTheFile(std::chrono::system_clock::time_point from, std::chrono::system_clock::time_point until,
                     std::chrono::system_clock::time_point& released)
    {
        std::this_thread::sleep_until(from);
        test::OutsideWriteLock sqlite(folder.File("Config.a"), folder.File("sqlite3.out"));
        ASSERT_TRUE(sqlite.Held());
        std::this_thread::sleep_until(until);
        sqlite.Release();
        released = std::chrono::system_clock::now();
        ASSERT_EQ(sqlite.Wait(std::chrono::seconds(30)), 0) << ReadFile(folder.File("sqlite3.out"));
    }

    // Each time as milliseconds after `origin`, which a failure prints readably.
    static std::vector<std::chrono::milliseconds> After(std::chrono::system_clock::time_point origin,
                                                        const std::vector<std::chrono::system_clock::time_point>& times)
    {
        std::vector<std::chrono::milliseconds> offsets;
        for (const auto time : times)
            offsets.push_back(std::chrono::duration_cast<std::chrono::milliseconds>(time - origin));
        return offsets;
    }

    // `seconds` of tone in the folder's file `name`.
    std::string MakeTone(const std::string& name, int seconds)
    {
        const std::string file = folder.File(name);
        test::MakeSoxWave(file, {"synth", std::to_string(seconds), "sine", "660"}, folder.File("sox.log"));
        return file;
    }

    TempFolder folder;
    int port = 0;
};

TEST_F(ProgramTest, RunsOnceRegistersAStationAndStopsOnSigterm)
{
    ProgramProcess first;
    ASSERT_TRUE(StartProgram(first, "first.log"));
    ASSERT_TRUE(WaitForSipPort()) << "UDP port " << port << " was not bound:\n" << first.Output();
    EXPECT_NE(first.Output().find(folder.Path() + "/Config.a"), std::string::npos) << first.Output();
    // The log folder that the start-up message names is there.
    EXPECT_NE(first.Output().find(folder.Path() + "/Logs/"), std::string::npos) << first.Output();
    EXPECT_TRUE(std::filesystem::is_directory(folder.File("Logs")));

    EXPECT_EQ(RegisterStation(), 0) << first.Output();
    // SIPp ends on the 200; the worker writes the row around it.
    EXPECT_TRUE(WaitForStationContact());

    ProgramProcess second;
    ASSERT_TRUE(StartProgram(second, "second.log"));
    EXPECT_EQ(second.Wait(kStartLimit), 1) << "a second copy did not say it served nothing";
    EXPECT_NE(second.Output().find("Application still running!!"), std::string::npos) << second.Output();

    first.Signal(SIGTERM);
    EXPECT_EQ(first.Wait(kStopLimit), 0) << first.Output();
    EXPECT_NE(first.Output().find("Zelmora stopped."), std::string::npos) << first.Output();
    EXPECT_EQ(TryBindUdp(port), 0);
}

// The start command runs the maker at every start: it keeps the database and
// the sounds that are there and makes only a sound that went missing.
TEST_F(ProgramTest, TheConfigurationMakerKeepsWhatIsThereAndMakesWhatIsMissing)
{
    const std::string prompt = folder.File("Music/PleaseWait-1.wav");
    ASSERT_TRUE(std::filesystem::exists(prompt)) << "the first run made no prompt";
    ASSERT_TRUE(std::filesystem::exists(folder.File("Music/Earthquake warning.wav")));
    std::ofstream(prompt, std::ios::trunc) << "recorded on site";
    std::filesystem::remove(folder.File("Music/Password-0.wav"));

    ProgramProcess maker;
    ASSERT_TRUE(maker.Start(ZELMORA_MAKE_CONFIG, {folder.Path()}, {}, folder.File("make-again.log")));
    ASSERT_EQ(maker.Wait(std::chrono::seconds(30)), 0) << maker.Output();

    EXPECT_NE(maker.Output().find("Config.a is there; it is kept."), std::string::npos) << maker.Output();
    EXPECT_NE(maker.Output().find("Made 1 missing sounds"), std::string::npos) << maker.Output();
    EXPECT_EQ(ConfigDatabase(folder.File("Config.a")).Query("SELECT * FROM DeviceLists").size(), 1u);
    EXPECT_EQ(ReadFile(prompt), "recorded on site");
    EXPECT_TRUE(std::filesystem::exists(folder.File("Music/Password-0.wav")));
}

TEST_F(ProgramTest, APortConfirmedOnTheParameterPageIsTheSipPortOfTheNextStart)
{
    int newPort = 0;
    ASSERT_EQ(TryBindUdp(0, &newPort), 0);
    {
        test::FakeAudioBackend audio;
        StartupEnvironment environment;
        environment.Audio = &audio;
        environment.SntpAllowed = false;
        ConsoleCore core(folder.Path() + "/", nullptr);
        ASSERT_EQ(core.FormCreate(environment), StageOneResult::Passed);
        SysParameterModel page(core);
        page.ShowPage();
        const std::vector<std::string> addresses = page.Modify();
        ASSERT_FALSE(addresses.empty());
        const SysParameterModel::ConfirmResult result = page.Confirm(addresses.front(), newPort, 0);
        ASSERT_EQ(result.ErrorText + result.InformationText, "");
        EXPECT_EQ(core.GetMiscInfo().GetLocalPort(), port); // the running socket keeps its port
    }
    port = newPort;

    ProgramProcess program;
    ASSERT_TRUE(StartProgram(program, "program.log"));
    ASSERT_TRUE(WaitForSipPort()) << "UDP port " << port << " was not bound:\n" << program.Output();
    EXPECT_EQ(RegisterStation(), 0) << program.Output();
    EXPECT_TRUE(WaitForStationContact());
    program.Signal(SIGTERM);
    EXPECT_EQ(program.Wait(kStopLimit), 0) << program.Output();
}

TEST_F(ProgramTest, StationCreatedOnThePageRegistersWithTheShownPassword)
{
    ConfigDatabase database(folder.File("Config.a"));
    ProgramProcess program;
    ASSERT_TRUE(StartProgram(program, "program.log"));
    ASSERT_TRUE(WaitForSipPort()) << "UDP port " << port << " was not bound:\n" << program.Output();

    // The station page's own steps while the program runs: Add proposes the
    // number after 1001 and a password, Save stores them. This process and
    // the program share the file, so a write may meet the program's lock.
    DeviceListModel page(database);
    std::string number;
    std::string password;
    for (int attempt = 0; attempt < 20 && number.empty(); ++attempt) {
        page.Load(0);
        page.Add();
        page.Editor().UserName = "Created on the page";
        const PageMessages messages = page.Save(0);
        if (!messages.empty() && messages.back().text == "Successfully created.") {
            number = page.Editor().CustomerNO;
            password = page.Editor().Password;
        } else {
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
        }
    }
    ASSERT_EQ(number, "1002");
    ASSERT_EQ(password.size(), 8u);

    const std::string before = FormatDateTime("yyyy/mm/dd hh:nn:ss", std::chrono::system_clock::now());
    std::ofstream(folder.File("station.csv"))
        << "SEQUENTIAL\n" << number << ";[authentication username=" << number << " password=" << password << "]\n";
    const int sippPort = test::FreeLoopbackPort();
    const int sipp = test::RunSipp({"127.0.0.1:" + std::to_string(port), "-sf", ZELMORA_FIXTURES "/sipp/register.xml",
                                    "-inf", folder.File("station.csv"), "-key", "expires", "600", "-i", "127.0.0.1",
                                    "-p", std::to_string(sippPort), "-m", "1", "-timeout", "30s", "-timeout_error",
                                    "-nostdin"},
                                   folder.File("sipp-page.log"), std::chrono::seconds(60));
    EXPECT_EQ(sipp, 0) << test::ReadFile(folder.File("sipp-page.log")) << program.Output();

    // Refresh until the registrar's row shows; the grid shows the contact as stored.
    const auto deadline = std::chrono::steady_clock::now() + kStartLimit;
    const DeviceListRow* station = nullptr;
    while (std::chrono::steady_clock::now() < deadline) {
        page.Load(0);
        station = nullptr;
        for (const DeviceListRow& row : page.Rows())
            if (row.CustomerNO == number && !row.HostInfo.empty())
                station = &row;
        if (station != nullptr)
            break;
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    ASSERT_NE(station, nullptr) << program.Output();
    EXPECT_EQ(page.CellText(*station, 5, 0), "127.0.0.1");
    EXPECT_EQ(page.CellText(*station, 6, 0), std::to_string(sippPort));
    EXPECT_GT(page.CellText(*station, 7, 0), before) << "the registration runs into the future";
    EXPECT_EQ(page.CellText(*station, DeviceListModel::kPasswordColumn, 0), "********");

    program.Signal(SIGTERM);
    EXPECT_EQ(program.Wait(kStopLimit), 0) << program.Output();
}

// The count-down window runs its own message loop before the main one: a
// termination signal ends the program there too, and the engine never starts.
TEST_F(ProgramTest, SigtermDuringTheCountDownEndsTheProgramPromptly)
{
    ProgramProcess program;
    ASSERT_TRUE(StartProgram(program, "count-down.log", {"60000"}));
    ASSERT_TRUE(WaitForOutput(program, "logs: ")) << program.Output();
    std::this_thread::sleep_for(std::chrono::seconds(2)); // into the count-down's own loop
    program.Signal(SIGTERM);
    EXPECT_EQ(program.Wait(kSignalLimit), 0) << program.Output();
    EXPECT_EQ(TryBindUdp(port), 0) << "the engine started";
}

// The program named on the command line runs while the window goes on
// handling its messages, a termination signal among them.
TEST_F(ProgramTest, SigtermWhileThePreStartProgramRunsEndsTheProgramPromptly)
{
    const std::string ran = folder.File("prestart.ran");
    const std::string prestart = folder.File("prestart.sh");
    std::ofstream(prestart) << "#!/bin/sh\necho $$ > " << ran << "\nexec sleep 15\n";
    std::filesystem::permissions(prestart, std::filesystem::perms::owner_all);
    ProgramProcess program;
    ASSERT_TRUE(StartProgram(program, "prestart.log", {prestart}));
    const auto deadline = std::chrono::steady_clock::now() + kStartLimit;
    while (!std::filesystem::exists(ran) && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    ASSERT_TRUE(std::filesystem::exists(ran)) << program.Output();
    std::this_thread::sleep_for(std::chrono::milliseconds(100)); // the script has written its number
    const pid_t prestartProcess = std::stoi(ReadFile(ran));
    program.Signal(SIGTERM);
    EXPECT_EQ(program.Wait(kSignalLimit), 0) << program.Output();
    EXPECT_EQ(TryBindUdp(port), 0) << "the engine started before the program ended";
    // Ended with the program, not left running behind it (a probe: signal 0 ends nothing).
    EXPECT_TRUE(kill(prestartProcess, 0) != 0 && errno == ESRCH) << "the pre-start program still runs";
}

// Without a display nobody could close an error box: a failed start check
// is said on standard error and the program ends with a failure status,
// leaving its files as they were.
TEST_F(ProgramTest, AFailedStartCheckWithoutADisplayEndsWithAFailureStatus)
{
    const std::string kept = folder.File("Config.kept");
    std::filesystem::rename(folder.File("Config.a"), kept);
    const std::string noSoundCard = folder.File("no-sound-card.conf");
    std::ofstream(noSoundCard).close();
    struct Case {
        const char* name;
        const char* configText; // nullptr: no Config.a at all
        std::string alsaConfig;
        const char* message;
    };
    const std::vector<Case> cases = {
        {"no Config.a", nullptr, ZELMORA_FIXTURES "/asound-test.conf",
         "Config.a does not exist.Program may have become unstable."},
        {"an empty Config.a", "", ZELMORA_FIXTURES "/asound-test.conf",
         "Failed to upgrade configuretion.Program may have become unstable."},
        {"not a database", "this is no database", ZELMORA_FIXTURES "/asound-test.conf",
         "Failed to upgrade configuretion.Program may have become unstable."},
        {"no sound card", nullptr, noSoundCard, "Could not get sound card.Program may have become unstable."},
    };
    const std::string settings = ReadFile(folder.File("history.ini"));
    for (const Case& item : cases) {
        SCOPED_TRACE(item.name);
        std::filesystem::remove(folder.File("Config.a"));
        if (item.configText != nullptr)
            std::ofstream(folder.File("Config.a")) << item.configText;
        ProgramProcess program;
        ASSERT_TRUE(StartProgram(program, "failed-check.log", {}, item.alsaConfig));
        EXPECT_EQ(program.Wait(kStartLimit), 1) << program.Output();
        EXPECT_NE(program.Output().find(std::string("zelmora: ") + item.message), std::string::npos)
            << program.Output();
        if (item.configText != nullptr)
            EXPECT_EQ(ReadFile(folder.File("Config.a")), item.configText);
        else
            EXPECT_FALSE(std::filesystem::exists(folder.File("Config.a")));
        EXPECT_EQ(ReadFile(folder.File("history.ini")), settings);
    }
}

// A copy whose SIP port another program holds would serve nobody: it says
// which address and port, and ends with a failure status.
TEST_F(ProgramTest, ASipPortHeldByAnotherSocketFailsTheStart)
{
    const int holder = socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    ASSERT_GE(holder, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(static_cast<uint16_t>(port));
    ASSERT_EQ(bind(holder, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);

    ProgramProcess program;
    ASSERT_TRUE(StartProgram(program, "port-taken.log"));
    EXPECT_EQ(program.Wait(kStartLimit), 1) << program.Output();
    EXPECT_NE(program.Output().find("zelmora: The SIP socket cannot be bound to 0.0.0.0:" + std::to_string(port) +
                                    " (Address already in use). The system cannot serve and ends."),
              std::string::npos)
        << program.Output();
    close(holder);
}

// Every leg of every session keeps an RTP socket: with 200 station legs per
// session a limit of 256 open files (set by prlimit for the program alone)
// fails the start, naming the limit needed, before any socket is opened.
// The same configuration starts and stops as ever under the limit the
// tests run with.
TEST_F(ProgramTest, ALimitOfOpenFilesBelowWhatTheLegsNeedFailsTheStartNamingIt)
{
    std::ofstream(folder.File("history.ini")) << "[SNTP]\nActive=0\n"; // the default 200 station legs
    ProgramProcess limited;
    ASSERT_TRUE(limited.Start("prlimit", {"--nofile=256:256", ZELMORA_PROGRAM},
                              {{"ZELMORA_HOME", folder.Path() + "/"},
                               {"QT_QPA_PLATFORM", "offscreen"},
                               {"ALSA_CONFIG_PATH", ZELMORA_FIXTURES "/asound-test.conf"}},
                              folder.File("limited.log")));
    EXPECT_EQ(limited.Wait(kStartLimit), 1) << limited.Output();
    EXPECT_NE(limited.Output().find("zelmora: The program needs at least 1070 open files (5 x 201 RTP sockets, the "
                                    "SIP socket, the database and the logs), but the limit of open files is 256."),
              std::string::npos)
        << limited.Output();
    EXPECT_EQ(TryBindUdp(port), 0);

    ProgramProcess program;
    ASSERT_TRUE(StartProgram(program, "default-limit.log"));
    ASSERT_TRUE(WaitForSipPort()) << program.Output();
    program.Signal(SIGTERM);
    // The signal comes while the thousand legs' sockets and threads are still
    // being made, and the stop follows the start.
    EXPECT_EQ(program.Wait(kThousandLegsStartLimit), 0) << program.Output();
    EXPECT_EQ(program.Output().find("open files"), std::string::npos) << program.Output();
}

// A termination signal during a page ends it as the Cut All button does
// before the SIP socket closes: every station gets its BYE and the page's
// log row is written.
TEST_F(ProgramTest, SigtermDuringAPageHangsUpEveryStationAndWritesTheLogRow)
{
    ConfigDatabase database(folder.File("Config.a"));
    database.Execute("INSERT OR REPLACE INTO GroupInfo (GroupID,Name) VALUES ('07','Lobby')");
    struct Station {
        std::string number;
        std::string messages;
        std::unique_ptr<test::SippProcess> sipp;
    };
    std::vector<Station> stations;
    for (const std::string number : {"701", "702"}) {
        Station station{number, folder.File(number + "-messages.log"), nullptr};
        station.sipp = test::StartSippStation(database, port, number, "07", test::FreeLoopbackPort(),
                                              folder.File(number + ".log"), 2, station.messages);
        stations.push_back(std::move(station));
    }
    PlanALessonForGroup07(database);
    const auto received = [](const Station& station, const std::string& method) {
        return ReadFile(station.messages).find("\n" + method + " sip:") != std::string::npos;
    };

    ProgramProcess program;
    ASSERT_TRUE(StartProgram(program, "page.log"));
    const auto deadline = std::chrono::steady_clock::now() + kStartLimit;
    while (!std::all_of(stations.begin(), stations.end(), [&](const Station& s) { return received(s, "ACK"); }) &&
           std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    for (const Station& station : stations)
        ASSERT_TRUE(received(station, "ACK")) << station.number << " was not paged:\n" << program.Output();

    program.Signal(SIGTERM);
    EXPECT_EQ(program.Wait(kStopLimit), 0) << program.Output();
    for (Station& station : stations) {
        EXPECT_TRUE(received(station, "BYE")) << station.number << " was left in the call";
        EXPECT_EQ(station.sipp->Wait(std::chrono::seconds(10)), 0) << ReadFile(folder.File(station.number + ".log"));
    }
    const DatabaseRows rows = database.Query("SELECT BroadcastTarget,FailureTarget FROM BroadcastLog");
    ASSERT_EQ(rows.size(), 1u) << "the page's log row was not written";
    EXPECT_EQ(rows[0].Text(0), "Lobby");
    EXPECT_EQ(rows[0].Text(1), "");
}

// The sqlite3 program beside the running program holds a write lock on
// "Config.a" for 8 s while eight stations register: every station is answered
// while the lock is still held, with a 500 since its row cannot be written,
// and registers once the lock is let go.
TEST_F(ProgramTest, StationsRegisteringWhileAnotherProgramLocksTheFileAreAnsweredDuringTheLock)
{
    ConfigDatabase database(folder.File("Config.a"));
    const std::string stations = folder.File("stations.csv");
    {
        std::ofstream csv(stations);
        csv << "SEQUENTIAL\n";
        for (int account = 1001; account <= 1008; ++account) {
            const std::string number = std::to_string(account);
            if (account != 1001)
                database.Execute("INSERT INTO DeviceLists (CustomerNO,CustomerPwd,UseState,UserName) VALUES (?,?,?,?)",
                                 {number, Base64Encode("secret" + number), SqlBool(true), "Station " + number});
            csv << number << ";[authentication username=" << number << " password=secret" << number << "]\n";
        }
    }
    const auto registerAll = [&](const std::string& scenario, const std::string& log) {
        return test::RunSipp({"127.0.0.1:" + std::to_string(port), "-sf", ZELMORA_FIXTURES "/sipp/" + scenario, "-inf",
                              stations, "-key", "expires", "600", "-i", "127.0.0.1", "-p", "0", "-m", "8", "-r", "8",
                              "-timeout", "60s", "-timeout_error", "-nostdin"},
                             folder.File(log), std::chrono::seconds(90));
    };
    ProgramProcess program;
    ASSERT_TRUE(StartProgram(program, "locked.log"));
    ASSERT_TRUE(WaitForSipPort()) << program.Output();
    ASSERT_EQ(registerAll("register.xml", "sipp-before.log"), 0) << ReadFile(folder.File("sipp-before.log"));

    test::OutsideWriteLock sqlite(folder.File("Config.a"), "8", folder.File("sqlite3.out"));
    ASSERT_TRUE(sqlite.Held());
    EXPECT_EQ(registerAll("register-while-locked.xml", "sipp-locked.log"), 0)
        << ReadFile(folder.File("sipp-locked.log"));
    EXPECT_FALSE(sqlite.Ended()) << "the stations were answered only once the lock was let go";
    ASSERT_EQ(sqlite.Wait(std::chrono::seconds(30)), 0) << ReadFile(folder.File("sqlite3.out"));

    EXPECT_EQ(registerAll("register.xml", "sipp-after.log"), 0) << ReadFile(folder.File("sipp-after.log"));
    program.Signal(SIGTERM);
    EXPECT_EQ(program.Wait(kStopLimit), 0) << program.Output();
}

// A database browser beside the running program holds a write transaction
// over a bell's second: the bell waits for the lock, is heard by its stations
// once the lock is let go, and is stamped with its own second.
TEST_F(ProgramTest, ATodayBellDueDuringAnotherProgramsWriteLockIsHeardOnceTheLockEnds)
{
    ConfigDatabase database(folder.File("Config.a"));
    std::vector<std::string> messages;
    const auto stations = StartLobbyStations(database, 2, messages);
    const auto allReceived = [&](const std::string& method) {
        return std::all_of(messages.begin(), messages.end(), [&](const std::string& file) {
            return ReadFile(file).find("\n" + method + " sip:") != std::string::npos;
        });
    };
    const auto anyReceived = [&](const std::string& method) {
        return std::any_of(messages.begin(), messages.end(), [&](const std::string& file) {
            return ReadFile(file).find("\n" + method + " sip:") != std::string::npos;
        });
    };
    const std::string bell = folder.File("bell.wav");
    test::MakeSoxWave(bell, {"synth", "1", "sine", "660"}, folder.File("sox.log"));

    ProgramProcess program;
    ASSERT_TRUE(StartProgram(program, "bell.log"));
    ASSERT_TRUE(WaitForSipPort()) << program.Output();
    ASSERT_TRUE(WaitForThePoller(database, bell)) << program.Output();

    const auto due = std::chrono::ceil<std::chrono::seconds>(std::chrono::system_clock::now()) + std::chrono::seconds(4);
    const std::string dueText = FormatDateTime("yyyy/mm/dd hh:nn:ss", due);
    InsertTodayBell(database, due, bell);
    std::this_thread::sleep_until(due - std::chrono::seconds(2));
    {
        // Held from two seconds before the bell's second to three seconds after it.
        test::OutsideWriteLock sqlite(folder.File("Config.a"), "5", folder.File("sqlite3.out"));
        ASSERT_TRUE(sqlite.Held());
        std::this_thread::sleep_until(due + std::chrono::milliseconds(1500));
        EXPECT_FALSE(anyReceived("INVITE")) << "the bell started while its row could not be marked";
        EXPECT_FALSE(sqlite.Ended());
        ASSERT_EQ(sqlite.Wait(std::chrono::seconds(30)), 0) << ReadFile(folder.File("sqlite3.out"));
    }
    EXPECT_TRUE(test::WaitFor([&] { return allReceived("ACK"); }, kStartLimit)) << program.Output();
    EXPECT_EQ(database.Query("SELECT RunDateTime FROM PlanToday")[0].Text(0), dueText);

    program.Signal(SIGTERM);
    EXPECT_EQ(program.Wait(kStopLimit), 0) << program.Output();
}

// Two 3 s bells for one group, due 10 s apart, both inside another
// program's 20 s write transaction: once the lock is let go each is heard
// once, the second only after the first has hung up (a station takes one
// call at a time), each stamped with its own second.
TEST_F(ProgramTest, TwoBellsHeldUpByOneLockArePlayedOneAfterTheOther)
{
    ConfigDatabase database(folder.File("Config.a"));
    std::vector<std::string> messages;
    const auto stations = StartLobbyStations(database, 4, messages);
    const auto countEach = [&](const std::string& method, size_t count) {
        return std::all_of(messages.begin(), messages.end(), [&](const std::string& file) {
            return test::SippRequestTimes(file, method).size() >= count;
        });
    };
    const std::string bell = folder.File("bell.wav");
    test::MakeSoxWave(bell, {"synth", "3", "sine", "660"}, folder.File("sox.log"));

    ProgramProcess program;
    ASSERT_TRUE(StartProgram(program, "bells.log"));
    ASSERT_TRUE(WaitForSipPort()) << program.Output();
    ASSERT_TRUE(WaitForThePoller(database, bell)) << program.Output();

    const auto first = std::chrono::ceil<std::chrono::seconds>(std::chrono::system_clock::now()) + std::chrono::seconds(4);
    std::vector<std::string> dueTexts;
    for (const auto due : {first, first + std::chrono::seconds(10)}) {
        dueTexts.push_back(FormatDateTime("yyyy/mm/dd hh:nn:ss", due));
        InsertTodayBell(database, due, bell);
    }
    std::this_thread::sleep_until(first - std::chrono::seconds(2));
    {
        // Held from two seconds before the first bell to eight seconds after the second.
        test::OutsideWriteLock sqlite(folder.File("Config.a"), "20", folder.File("sqlite3.out"));
        ASSERT_TRUE(sqlite.Held());
        ASSERT_EQ(sqlite.Wait(std::chrono::seconds(60)), 0) << ReadFile(folder.File("sqlite3.out"));
    }
    EXPECT_TRUE(test::WaitFor([&] { return countEach("BYE", 2); }, kStartLimit)) << program.Output();
    for (size_t station = 0; station < stations.size(); ++station) {
        SCOPED_TRACE(messages[station]);
        EXPECT_EQ(stations[station]->Wait(std::chrono::seconds(30)), 0);
        const auto invites = test::SippRequestTimes(messages[station], "INVITE");
        const auto byes = test::SippRequestTimes(messages[station], "BYE");
        ASSERT_EQ(invites.size(), 2u);
        ASSERT_EQ(byes.size(), 2u);
        EXPECT_GT(invites[1], byes[0]) << "the second bell reached the station while the first still played";
    }
    const DatabaseRows stamps = database.Query("SELECT RunDateTime FROM PlanToday ORDER BY LogID");
    ASSERT_EQ(stamps.size(), 2u);
    EXPECT_EQ(stamps[0].Text(0), dueTexts[0]);
    EXPECT_EQ(stamps[1].Text(0), dueTexts[1]);

    program.Signal(SIGTERM);
    EXPECT_EQ(program.Wait(kStopLimit), 0) << program.Output();
}

// One lock holds up a long broadcast for group 01, two bells for group 02 and
// one for group 03. Once it ends, the bells for 02 and 03 start at once; the
// long one waits for a bell of 01 that started before the lock and still
// plays; the second bell for 02 waits for the first, and one for 02 falling
// due on time meanwhile comes after it. No station hears two at once, and
// each row is stamped with its own second.
TEST_F(ProgramTest, BellsCaughtUpAfterALockWaitOnlyForCallsToTheirOwnStations)
{
    using std::chrono::seconds;
    ConfigDatabase database(folder.File("Config.a"));
    ScheduleStation stations[] = {StartScheduleStation(database, "711", "01", 2),
                                  StartScheduleStation(database, "721", "02", 3),
                                  StartScheduleStation(database, "731", "03", 1)};
    const std::string bell = MakeTone("bell.wav", 3);
    const std::string before = MakeTone("before.wav", 8);
    const std::string music = MakeTone("music.wav", 6);

    ProgramProcess program;
    ASSERT_TRUE(StartProgram(program, "caught-up.log"));
    ASSERT_TRUE(WaitForSipPort()) << program.Output();
    ASSERT_TRUE(WaitForThePoller(database, bell)) << program.Output();

    const auto due = std::chrono::ceil<seconds>(std::chrono::system_clock::now()) + seconds(5);
    const TodayRow rows[] = {{seconds(-3), before, "01"}, {seconds(0), music, "01"}, {seconds(1), bell, "02"},
                             {seconds(2), bell, "02"},    {seconds(3), bell, "03"},  {seconds(9), bell, "02"}};
    InsertTodayRows(database, due, rows);
    std::chrono::system_clock::time_point lockEnd;
    ASSERT_NO_FATAL_FAILURE(HoldTheFile(due - seconds(1), due + seconds(4), lockEnd));

    for (ScheduleStation& station : stations)
        ExpectBroadcastsOneAfterTheOther(station, program);
    ASSERT_FALSE(HasFatalFailure());
    EXPECT_GT(stations[0].Times("BYE")[0], lockEnd) << "the bell before the lock ended before the catch-up";
    for (const ScheduleStation* started : {&stations[1], &stations[2]}) {
        SCOPED_TRACE(started->number);
        EXPECT_LT(started->Times("INVITE")[0] - lockEnd, kCaughtUpStartLimit);
    }
    ExpectStampedWithTheirOwnSeconds(database, due, rows);

    program.Signal(SIGTERM);
    EXPECT_EQ(program.Wait(kStopLimit), 0) << program.Output();
}

// A bell for group 01 that began before the lock still plays to station 711
// when the lock ends. The lock held up a bell for groups 01 and 02 and, after
// it, a 1 s bell for group 02 alone: a bell that still waits holds no
// station, so the one for 02 starts at once. A 4 s bell for 02 falling due
// while the wide one still waits finds station 721 free again and starts on
// its second. The wide one starts once both stations have hung up: the bell
// on 711 and the later one on 721 alike.
TEST_F(ProgramTest, ABellCaughtUpAfterALockThatStillWaitsHoldsNoStation)
{
    using std::chrono::seconds;
    ConfigDatabase database(folder.File("Config.a"));
    ScheduleStation stations[] = {StartScheduleStation(database, "711", "01", 2),
                                  StartScheduleStation(database, "721", "02", 3)};
    ScheduleStation& inGroup01 = stations[0];
    ScheduleStation& inGroup02 = stations[1];
    const std::string bell = MakeTone("bell.wav", 1);
    const std::string before = MakeTone("before.wav", 15);
    const std::string onTime = MakeTone("on-time.wav", 4);

    ProgramProcess program;
    ASSERT_TRUE(StartProgram(program, "waiting-holds-nothing.log"));
    ASSERT_TRUE(WaitForSipPort()) << program.Output();
    ASSERT_TRUE(WaitForThePoller(database, bell)) << program.Output();

    const auto due = std::chrono::ceil<seconds>(std::chrono::system_clock::now()) + seconds(5);
    const seconds onTimeAfter(10);
    const TodayRow rows[] = {{seconds(-3), before, "01"},
                             {seconds(0), bell, "01,02"},
                             {seconds(1), bell, "02"},
                             {onTimeAfter, onTime, "02"}};
    InsertTodayRows(database, due, rows);
    std::chrono::system_clock::time_point lockEnd;
    ASSERT_NO_FATAL_FAILURE(HoldTheFile(due - seconds(1), due + seconds(4), lockEnd));

    for (ScheduleStation& station : stations)
        ExpectBroadcastsOneAfterTheOther(station, program);
    ASSERT_FALSE(HasFatalFailure());
    const auto lockEndAfter = After(due, {lockEnd})[0];
    const auto beforeBye = After(due, inGroup01.Times("BYE"))[0];
    const auto group02Invites = After(due, inGroup02.Times("INVITE"));
    const auto group02Byes = After(due, inGroup02.Times("BYE"));
    // On 721: the bell for 02 alone, the one due on time, the wide one.
    EXPECT_LT(group02Invites[0] - lockEndAfter, kCaughtUpStartLimit) << "the bell for 02 alone waited";
    // What the rest is built on: the wide bell still waited at the next
    // bell's second, and 721 was free by then.
    ASSERT_GT(beforeBye, onTimeAfter) << "the bell before the lock ended too soon";
    ASSERT_LT(group02Byes[0], onTimeAfter) << "721 was still in a call at the second of the bell due on time";
    EXPECT_GE(group02Invites[1], onTimeAfter);
    EXPECT_LT(group02Invites[1] - onTimeAfter, kCaughtUpStartLimit) << "the bell due on time waited for the wide one";
    // Beside the order of calls on each station: the wide bell waited for nothing but them.
    const auto bothFree = std::max(beforeBye, group02Byes[1]);
    for (const ScheduleStation& station : stations) {
        SCOPED_TRACE(station.number);
        EXPECT_LT(After(due, station.Times("INVITE")).back() - bothFree, kCaughtUpStartLimit);
    }
    ExpectStampedWithTheirOwnSeconds(database, due, rows);

    program.Signal(SIGTERM);
    EXPECT_EQ(program.Wait(kStopLimit), 0) << program.Output();
}

// A 3 s bell for group 01 held up by a lock starts once the lock ends; a 12 s
// programme for 01 due on time while the bell plays waits for it, then
// starts late. A chime for 01 falls due while the programme plays, as it
// would have without the lock: the chime waits for the programme no longer
// than the programme was made late, and then reaches station 711 in a second
// call at once, as without a lock.
TEST_F(ProgramTest, ARowThatWaitedForACaughtUpBellHoldsUpALaterRowNoLongerThanItWaited)
{
    HeardCalls heard;
    ASSERT_NO_FATAL_FAILURE(HearACaughtUpBellThenAProgrammeAndAChime(3, 12, heard));
    const auto& invites = heard.invites;
    const auto& byes = heard.byes;
    const auto bellBye = byes[0];
    // What the rest is built on: the bell played at the programme's second and had ended at the chime's.
    ASSERT_GT(bellBye, kProgrammeAfter) << "the caught-up bell ended before the programme was due";
    ASSERT_LT(bellBye, kChimeAfter) << "the caught-up bell still played at the chime's second";
    EXPECT_GT(invites[1], bellBye) << "the programme reached the station while the caught-up bell played";
    EXPECT_LT(invites[1] - bellBye, kCaughtUpStartLimit);
    EXPECT_GE(invites[2], kChimeAfter);
    EXPECT_LT(invites[2] - kChimeAfter, invites[1] - kProgrammeAfter + kCaughtUpStartLimit)
        << "the chime waited longer than the programme was made late";
    EXPECT_EQ(std::count_if(byes.begin(), byes.end(), [&](const auto bye) { return bye < invites[2]; }), 1)
        << "the programme had ended before the chime reached the station";
}

// A 6 s bell for group 01 held up by a lock starts once the lock ends; a 4 s
// programme for 01 due on time while the bell plays waits for it and starts
// late. A chime for 01 falls due after the programme would have ended on
// time, but while it still plays late. Without the lock the two would not
// have met, so the chime waits until the programme has ended, which is no
// longer than the programme was made late. Station 711 hears one call after
// the other, and each broadcast reaches it.
TEST_F(ProgramTest, ABellDueAfterARowMadeLateWouldHaveEndedWaitsForItsEnd)
{
    HeardCalls heard;
    ASSERT_NO_FATAL_FAILURE(HearACaughtUpBellThenAProgrammeAndAChime(6, 4, heard));
    const auto& invites = heard.invites;
    const auto& byes = heard.byes;
    for (size_t next = 1; next < invites.size(); ++next)
        EXPECT_GT(invites[next], byes[next - 1]) << "a row reached the station while the one before still played";
    // What the rest is built on: the bell still played at the programme's
    // second, and the programme, on time, would have ended before the chime's.
    ASSERT_GT(byes[0], kProgrammeAfter) << "the caught-up bell ended before the programme was due";
    ASSERT_LT(kProgrammeAfter + (byes[1] - invites[1]), kChimeAfter)
        << "on time, the programme would have met the chime";
    ASSERT_GT(byes[1], kChimeAfter) << "the programme made late had ended before the chime's second";
    EXPECT_LT(invites[1] - byes[0], kCaughtUpStartLimit) << "the programme waited for more than the bell";
    EXPECT_LT(invites[2] - byes[1], kCaughtUpStartLimit) << "the chime waited for more than the programme";
    EXPECT_LT(invites[2] - kChimeAfter, invites[1] - kProgrammeAfter + kCaughtUpStartLimit)
        << "the chime was made later than the programme";
    ConfigDatabase database(folder.File("Config.a"));
    ExpectNoStationFailed(database, invites.size());
}

// A trusted peer host pages group 10, stations 711 (group 01) and 721 (group
// 02), and stays on the line. A lock holds up a bell for groups 01 and 02,
// which waits for the page once the lock ends. A bell for 01 due on time
// meanwhile is not held back by the page on 711, as without the lock: it
// starts on its second over the page. The caught-up bell starts once the
// page has ended.
TEST_F(ProgramTest, ABellDueOnTimeBesideACaughtUpBellThatWaitsForAPageStartsOverThePage)
{
    using std::chrono::seconds;
    ConfigDatabase database(folder.File("Config.a"));
    // Each hears the page and the caught-up bell; 711 the bell due on time too.
    ScheduleStation stations[] = {StartScheduleStation(database, "711", "01", 3),
                                  StartScheduleStation(database, "721", "02", 2)};
    ScheduleStation& inGroup01 = stations[0];
    ScheduleStation& inGroup02 = stations[1];
    const std::string bell = MakeTone("bell.wav", 2);

    ProgramProcess program;
    ASSERT_TRUE(StartProgram(program, "on-time-over-a-page.log"));
    ASSERT_TRUE(WaitForSipPort()) << program.Output();
    ASSERT_TRUE(WaitForThePoller(database, bell)) << program.Output();
    test::DialInCaller peer("127.0.0.1", folder.File("peer.log"));
    ASSERT_TRUE(PageFromThePeer(database, peer, "10", stations)) << ReadFile(peer.log) << program.Output();

    const auto due = std::chrono::ceil<seconds>(std::chrono::system_clock::now()) + seconds(4);
    const seconds onTimeAfter(5);
    const seconds pageEndAfter(9);
    const TodayRow rows[] = {{seconds(0), bell, "01,02"}, {onTimeAfter, bell, "01"}};
    InsertTodayRows(database, due, rows);
    std::chrono::system_clock::time_point lockEnd;
    ASSERT_NO_FATAL_FAILURE(HoldTheFile(due - seconds(1), due + seconds(3), lockEnd));
    std::this_thread::sleep_until(due + pageEndAfter);
    peer.HangUp();
    EXPECT_EQ(peer.sipp->Wait(kStartLimit), 0) << ReadFile(peer.log);

    ExpectBroadcastsOneAfterTheOther(inGroup02, program);
    EXPECT_EQ(inGroup01.sipp->Wait(kStartLimit), 0) << program.Output();
    ASSERT_FALSE(HasFatalFailure());
    // On 711: the page, the bell due on time, the caught-up bell.
    const auto group01Invites = After(due, inGroup01.Times("INVITE"));
    const auto group01Byes = After(due, inGroup01.Times("BYE"));
    ASSERT_EQ(group01Invites.size(), 3u);
    ASSERT_EQ(group01Byes.size(), 3u);
    const auto pageBye = After(due, inGroup02.Times("BYE"))[0];
    // What the rest is built on: the page was still on at the second of the bell due on time.
    ASSERT_GT(pageBye, onTimeAfter + kCaughtUpStartLimit) << "the page ended before the bell due on time";
    EXPECT_GE(group01Invites[1], onTimeAfter);
    EXPECT_LT(group01Invites[1] - onTimeAfter, kCaughtUpStartLimit) << "the bell due on time waited for the page";
    EXPECT_EQ(std::count_if(group01Byes.begin(), group01Byes.end(),
                            [&](const auto bye) { return bye < group01Invites[2]; }),
              2)
        << "the caught-up bell reached 711 while the page or the bell due on time was still on";
    for (const ScheduleStation& station : stations) {
        SCOPED_TRACE(station.number);
        const auto caughtUpInvite = After(due, station.Times("INVITE")).back();
        EXPECT_GT(caughtUpInvite, pageBye) << "the caught-up bell did not wait for the page";
        EXPECT_LT(caughtUpInvite - pageBye, kCaughtUpStartLimit);
    }
    ExpectStampedWithTheirOwnSeconds(database, due, rows);
    ExpectNoStationFailed(database, std::size(rows) + 1); // the bells' rows and the page's

    program.Signal(SIGTERM);
    EXPECT_EQ(program.Wait(kStopLimit), 0) << program.Output();
}

// A lock holds up an 8 s bell for group 01 (station 711); once the file is
// free it plays. A 3 s bell for 01 and 02 due on time while it plays waits
// for it. A 10 s programme for 02 alone (station 721), due after the waiting
// bell, shares no station with the caught-up one and starts on its second.
// When the caught-up bell ends, the programme still plays on 721: the
// waiting bell must not start into it, for on their seconds the two would
// not have met. It waits for the programme too and then reaches both
// stations, each of which hears one call after the other, none refused.
TEST_F(ProgramTest, ABellThatWaitedItsTurnWaitsForALaterRowStartedMeanwhile)
{
    using std::chrono::seconds;
    ConfigDatabase database(folder.File("Config.a"));
    ScheduleStation stations[] = {StartScheduleStation(database, "711", "01", 2),
                                  StartScheduleStation(database, "721", "02", 2)};
    ScheduleStation& inGroup01 = stations[0];
    ScheduleStation& inGroup02 = stations[1];
    const std::string caughtUp = MakeTone("caught-up.wav", 8);
    const std::string wide = MakeTone("wide.wav", 3);
    const std::string programme = MakeTone("programme.wav", 10);

    ProgramProcess program;
    ASSERT_TRUE(StartProgram(program, "waited-its-turn.log"));
    ASSERT_TRUE(WaitForSipPort()) << program.Output();
    ASSERT_TRUE(WaitForThePoller(database, wide)) << program.Output();

    const auto due = std::chrono::ceil<seconds>(std::chrono::system_clock::now()) + seconds(4);
    const seconds wideAfter(5);
    const seconds programmeAfter(7);
    const TodayRow rows[] = {{seconds(0), caughtUp, "01"}, {wideAfter, wide, "01,02"}, {programmeAfter, programme, "02"}};
    InsertTodayRows(database, due, rows);
    std::chrono::system_clock::time_point lockEnd;
    ASSERT_NO_FATAL_FAILURE(HoldTheFile(due - seconds(1), due + seconds(3), lockEnd));

    for (ScheduleStation& station : stations)
        ExpectBroadcastsOneAfterTheOther(station, program);
    ASSERT_FALSE(HasFatalFailure());
    const auto group01Invites = After(due, inGroup01.Times("INVITE"));
    const auto group02Invites = After(due, inGroup02.Times("INVITE"));
    const auto caughtUpBye = After(due, inGroup01.Times("BYE"))[0];
    const auto programmeBye = After(due, inGroup02.Times("BYE"))[0];
    // What the rest is built on: the wide bell waited for the caught-up one,
    // which ended while the programme still played.
    EXPECT_LT(group01Invites[0] - After(due, {lockEnd})[0], kCaughtUpStartLimit);
    ASSERT_GT(caughtUpBye, wideAfter) << "the caught-up bell ended before the wide bell was due";
    ASSERT_LT(caughtUpBye, programmeBye) << "the programme ended before the caught-up bell";
    // The programme on its second; the wide bell once both have ended, on both stations.
    EXPECT_GE(group02Invites[0], programmeAfter);
    EXPECT_LT(group02Invites[0] - programmeAfter, kCaughtUpStartLimit) << "the programme waited";
    for (const auto invite : {group01Invites[1], group02Invites[1]}) {
        EXPECT_GT(invite, programmeBye) << "the wide bell started into the programme";
        EXPECT_LT(invite - programmeBye, kCaughtUpStartLimit) << "the wide bell waited for more than the programme";
    }
    ExpectStampedWithTheirOwnSeconds(database, due, rows);
    ExpectNoStationFailed(database, std::size(rows));

    program.Signal(SIGTERM);
    EXPECT_EQ(program.Wait(kStopLimit), 0) << program.Output();
}

// A bell held up by another program's lock when the program is stopped is
// not played, and not lost without a word: its "not played" row, kept while
// the file is still held, is named in the error log by the stop.
TEST_F(ProgramTest, ABellStillHeldUpAtTheStopIsNamedAsNotPlayed)
{
    std::ofstream(folder.File("history.ini")) << "[SNTP]\nActive=0\n[SYSTEM]\nCalledLegCount=2\nLog=1\n";
    ConfigDatabase database(folder.File("Config.a"));
    std::vector<std::string> messages;
    const auto stations = StartLobbyStations(database, 2, messages);
    const std::string bell = folder.File("bell.wav");
    test::MakeSoxWave(bell, {"synth", "1", "sine", "660"}, folder.File("sox.log"));

    ProgramProcess program;
    ASSERT_TRUE(StartProgram(program, "held-at-stop.log"));
    ASSERT_TRUE(WaitForSipPort()) << program.Output();
    ASSERT_TRUE(WaitForThePoller(database, bell)) << program.Output();
    const auto due = std::chrono::ceil<std::chrono::seconds>(std::chrono::system_clock::now()) + std::chrono::seconds(3);
    InsertTodayBell(database, due, bell);
    std::this_thread::sleep_until(due - std::chrono::seconds(1));
    test::OutsideWriteLock sqlite(folder.File("Config.a"), "12", folder.File("sqlite3.out"));
    ASSERT_TRUE(sqlite.Held());
    std::this_thread::sleep_until(due + std::chrono::seconds(2));
    program.Signal(SIGTERM);
    EXPECT_EQ(program.Wait(kStopLimit), 0) << program.Output();
    EXPECT_FALSE(sqlite.Ended()) << "the program stopped only once the lock was let go";

    EXPECT_NE(test::ReadFolderText(folder.File("Logs")).find(
                  "Schedule not played, the program stopped before it could play: Today Schedule \"Bell\" " +
                  FormatDateTime("yyyy/mm/dd hh:nn:ss", due)),
              std::string::npos)
        << program.Output();
    ASSERT_EQ(sqlite.Wait(std::chrono::seconds(30)), 0) << ReadFile(folder.File("sqlite3.out"));
    for (const std::string& file : messages)
        EXPECT_TRUE(test::SippRequestTimes(file, "INVITE").empty()) << file;
    EXPECT_TRUE(database.Query("SELECT RunDateTime FROM PlanToday")[0].IsNull(0));
}

// The sqlite3 program holds a write transaction on "Config.a" (a database
// browser with an unsaved edit) as the program starts. On a file with nothing
// to upgrade, in either journal mode, the program binds its SIP port and runs
// while the lock is still held, and its start row is written once the lock
// ends. A file that has yet to be upgraded (its first start) makes the start
// wait, which standard error says; the start goes on once the lock ends.
TEST_F(ProgramTest, AStartWhileAnotherProgramHoldsAWriteTransactionGoesOn)
{
    struct Case {
        const char* name;
        const char* journal; // nullptr: as the configuration maker left it
        bool waits;
    };
    const Case cases[] = {
        {"a file not yet upgraded", nullptr, true},
        {"a file in the WAL mode", "WAL", false},
        {"a file in the rollback journal mode", "DELETE", false},
    };
    const auto startRows = [&] {
        try {
            return ConfigDatabase(folder.File("Config.a"))
                .Query("SELECT * FROM SystemLogs WHERE ContentText IN (?,?)", {"Startup program.", "程式啟動."})
                .size();
        } catch (const DatabaseError&) {
            return size_t{0}; // no log table before the first start
        }
    };
    const std::string waits = "zelmora: Another program holds \"Config.a\": the start waits until it is free, at most 5 minutes.";
    const std::string waited = "zelmora: Another program held \"Config.a\": the start waited until it was free.";
    for (const Case& item : cases) {
        SCOPED_TRACE(item.name);
        if (item.journal != nullptr)
            ConfigDatabase(folder.File("Config.a")).Query(std::string("PRAGMA journal_mode=") + item.journal);
        const size_t startsBefore = startRows();
        test::OutsideWriteLock sqlite(folder.File("Config.a"), folder.File("sqlite3.out"));
        ASSERT_TRUE(sqlite.Held());
        ProgramProcess program;
        ASSERT_TRUE(StartProgram(program, "held-start.log"));
        if (item.waits) {
            ASSERT_TRUE(WaitForOutput(program, waits)) << program.Output();
            EXPECT_EQ(TryBindUdp(port), 0) << "the SIP port was bound while the upgrades waited";
            sqlite.Release();
        }
        ASSERT_TRUE(WaitForSipPort()) << program.Output();
        if (!item.waits) {
            EXPECT_FALSE(sqlite.Ended()) << "the lock ended before the program ran";
            sqlite.Release();
        }
        ASSERT_EQ(sqlite.Wait(std::chrono::seconds(30)), 0) << ReadFile(folder.File("sqlite3.out"));
        EXPECT_EQ(program.Output().find(waited) != std::string::npos, item.waits) << program.Output();
        EXPECT_TRUE(test::WaitFor([&] { return startRows() == startsBefore + 1; }, kStartLimit)) << program.Output();
        program.Signal(SIGTERM);
        EXPECT_EQ(program.Wait(kStopLimit), 0) << program.Output();
    }
}

// A start that has an upgrade to write meets the sqlite3 program's write
// transaction and waits; a bell for group 07 falls due in the wait, three
// seconds before the lock is let go. When the engine starts at once, the bell
// is caught up as soon as the engine runs: its station is called once and the
// row is stamped with the bell's own second. When the program is stopped in
// a count-down after the wait, the engine never runs and the system log names
// the bell as not played. Each case drops AtaList, which the start then makes.
TEST_F(ProgramTest, ABellDueWhileTheStartWaitsForTheFileIsCaughtUpOrNamedAtTheStop)
{
    struct Case {
        const char* name;
        std::vector<std::string> arguments;
        bool engineRuns;
    };
    const Case cases[] = {
        {"the engine starts once the file is free", {}, true},
        {"stopped in a count-down after the wait", {"60000"}, false},
    };
    // How long after the program is started the bell falls due: the program
    // comes to its wait a second or so after it starts, a sanitizer's tree on
    // a loaded machine more than eight seconds.
#if defined(__SANITIZE_THREAD__) || defined(ZELMORA_TEST_ADDRESS_SANITIZER)
    constexpr auto kBellLead = std::chrono::seconds(20);
#else
    constexpr auto kBellLead = std::chrono::seconds(5);
#endif
    ConfigDatabase database(folder.File("Config.a"));
    database.Execute("INSERT OR REPLACE INTO GroupInfo (GroupID,Name) VALUES ('07','Lobby')");
    const std::string messages = folder.File("701-messages.log");
    const auto station = test::StartSippStation(database, port, "701", "07", test::FreeLoopbackPort(),
                                                folder.File("701.log"), 2, messages);
    const std::string bell = folder.File("bell.wav");
    test::MakeSoxWave(bell, {"synth", "1", "sine", "660"}, folder.File("sox.log"));

    for (const Case& item : cases) {
        SCOPED_TRACE(item.name);
        database.Execute("DROP TABLE IF EXISTS AtaList");
        const auto due = std::chrono::ceil<std::chrono::seconds>(std::chrono::system_clock::now()) + kBellLead;
        const std::string dueText = FormatDateTime("yyyy/mm/dd hh:nn:ss", due);
        InsertTodayBell(database, due, bell);
        test::OutsideWriteLock sqlite(folder.File("Config.a"), folder.File("sqlite3.out"));
        ASSERT_TRUE(sqlite.Held());
        ProgramProcess program;
        ASSERT_TRUE(StartProgram(program, "bell-in-wait.log", item.arguments));
        ASSERT_TRUE(WaitForOutput(program, "the start waits until it is free")) << program.Output();
        ASSERT_LT(std::chrono::system_clock::now(), due) << "the program came to its wait only after the bell's second";
        std::this_thread::sleep_until(due + std::chrono::seconds(3));
        sqlite.Release();
        const auto lockEnd = std::chrono::system_clock::now();
        ASSERT_EQ(sqlite.Wait(std::chrono::seconds(30)), 0) << ReadFile(folder.File("sqlite3.out"));

        if (item.engineRuns) {
            // The bell starts at the poller's first tick, within a caught-up start of the engine's own
            // start. The SIP port is bound part way through that: the sessions and the threads made
            // after it are given as long again.
            ASSERT_TRUE(WaitForSipPort()) << program.Output();
            const auto toTheSipPort = std::chrono::system_clock::now() - lockEnd;
            EXPECT_EQ(station->Wait(kStartLimit), 0) << ReadFile(folder.File("701.log")) << program.Output();
            const auto invites = test::SippRequestTimes(messages, "INVITE");
            ASSERT_EQ(invites.size(), 1u) << "the bell was not caught up:\n" << program.Output();
            EXPECT_LT(invites[0] - lockEnd, 2 * toTheSipPort + kCaughtUpStartLimit);
        } else {
            ASSERT_TRUE(WaitForOutput(program, "the start waited until it was free")) << program.Output();
            std::this_thread::sleep_for(std::chrono::seconds(1)); // into the count-down's own loop
        }
        program.Signal(SIGTERM);
        EXPECT_EQ(program.Wait(kStopLimit), 0) << program.Output();
        if (!item.engineRuns)
            EXPECT_EQ(TryBindUdp(port), 0) << "the engine started";

        const DatabaseRows row = database.Query("SELECT RunDateTime FROM PlanToday WHERE PlanDate=? AND PlanDateTime=?",
                                                {FormatDateTime("yyyy/mm/dd", due), FormatDateTime("hh:nn:ss", due)});
        ASSERT_EQ(row.size(), 1u);
        EXPECT_EQ(row[0].IsNull(0) ? "not stamped" : row[0].Text(0), item.engineRuns ? dueText : "not stamped");
        const std::string notPlayed =
            "Schedule not played, the program stopped before it could play: Today Schedule \"Bell\" " + dueText;
        EXPECT_EQ(database.Query("SELECT * FROM SystemLogs WHERE ContentText=?", {notPlayed}).size(),
                  item.engineRuns ? 0u : 1u);
    }
}

// SIGTERM while the start waits for a file that another program holds ends
// the program at once, without an error, and leaves the file as it was.
TEST_F(ProgramTest, SigtermWhileTheStartWaitsForTheFileEndsTheProgram)
{
    ASSERT_NO_FATAL_FAILURE(StopTheStartInItsWait(test::OutsideWriteLock::Begin::Immediate));
}

// SIGTERM while the start waits for a file that another program holds with
// "BEGIN EXCLUSIVE" (a file with an upgrade to write: AtaList, which the start
// makes): the start and shutdown rows that could not be written are named in
// the error log, in the WAL mode, where the start's reads go through, as in
// the rollback journal mode, where the lock keeps them out too.
TEST_F(ProgramTest, SigtermWhileTheStartWaitsForTheFileNamesTheStartAndShutdownRowsInTheErrorLog)
{
    std::ofstream(folder.File("history.ini")) << "[SNTP]\nActive=0\n[SYSTEM]\nCalledLegCount=2\nLog=1\n";
    ConfigDatabase database(folder.File("Config.a"));
    ASSERT_TRUE(RunSchemaUpgrades(database, std::chrono::system_clock::now()));
    for (const char* journal : {"WAL", "DELETE"}) {
        SCOPED_TRACE(journal);
        std::filesystem::remove_all(folder.File("Logs"));
        database.Execute("DROP TABLE IF EXISTS AtaList");
        database.Query(std::string("PRAGMA journal_mode=") + journal);
        ASSERT_NO_FATAL_FAILURE(StopTheStartInItsWait(test::OutsideWriteLock::Begin::Exclusive));
        const std::string errorLog = test::ReadFolderText(folder.File("Logs"));
        EXPECT_EQ(test::CountOf(errorLog, "| Startup program.)"), 1) << errorLog;
        EXPECT_EQ(test::CountOf(errorLog, "| Shutdown program.)"), 1) << errorLog;
    }
}

// A page that ends while another program holds "Config.a" for 8 s (the
// sqlite3 program with a write transaction open) hangs its station up on
// time and has its broadcast-log row once the lock is let go.
TEST_F(ProgramTest, APageEndingDuringAnotherProgramsLockHasItsLogRowOnceTheLockIsGone)
{
    ConfigDatabase database(folder.File("Config.a"));
    database.Execute("INSERT OR REPLACE INTO GroupInfo (GroupID,Name) VALUES ('07','Lobby')");
    const std::string messages = folder.File("701-messages.log");
    const LoopbackPeer rtp; // where the station hears the page
    auto station =
        test::StartSippStation(database, port, "701", "07", rtp.Port(), folder.File("701.log"), 2, messages);
    PlanALessonForGroup07(database, 5);
    const auto received = [&](const std::string& method) {
        return ReadFile(messages).find("\n" + method + " sip:") != std::string::npos;
    };

    ProgramProcess program;
    ASSERT_TRUE(StartProgram(program, "locked-row.log"));
    ASSERT_TRUE(test::WaitFor([&] { return received("ACK"); }, kStartLimit)) << program.Output();
    test::OutsideWriteLock sqlite(folder.File("Config.a"), "8", folder.File("sqlite3.out"));
    ASSERT_TRUE(sqlite.Held());
    EXPECT_TRUE(test::WaitFor([&] { return received("BYE"); }, std::chrono::seconds(20)));
    EXPECT_FALSE(sqlite.Ended()) << "the lock was let go before the page ended";
    EXPECT_TRUE(database.Query("SELECT * FROM BroadcastLog").empty());
    ASSERT_EQ(sqlite.Wait(std::chrono::seconds(30)), 0) << ReadFile(folder.File("sqlite3.out"));

    EXPECT_TRUE(test::WaitFor([&] { return !database.Query("SELECT * FROM BroadcastLog").empty(); },
                              std::chrono::seconds(10)));
    const DatabaseRows rows = database.Query("SELECT BroadcastTarget,FailureTarget FROM BroadcastLog");
    ASSERT_EQ(rows.size(), 1u) << program.Output();
    EXPECT_EQ(rows[0].Text(0), "Lobby");
    EXPECT_EQ(rows[0].Text(1), "");
    program.Signal(SIGTERM);
    EXPECT_EQ(program.Wait(kStopLimit), 0) << program.Output();
    EXPECT_EQ(station->Wait(std::chrono::seconds(10)), 0) << ReadFile(folder.File("701.log"));
}

// A PBX may grant less than the 120 s asked for; the server registers again
// before the granted 15 s run out, whatever its own period says.
TEST_F(ProgramTest, APbxThatGrantsFifteenSecondsIsRegisteredAgainInTime)
{
    int pbxPort = 0;
    const std::string trace = folder.File("pbx-messages.log");
    const std::unique_ptr<test::SippProcess> pbx = test::StartSippServer(
        {"-sf", ZELMORA_FIXTURES "/sipp/pbx-grants-15s.xml", "-m", "3", "-timeout", "90s", "-timeout_error",
         "-nostdin", "-trace_shortmsg", "-shortmessage_file", trace},
        folder.File("sipp.log"), pbxPort);
    ASSERT_NE(pbx, nullptr) << ReadFile(folder.File("sipp.log"));
    ConfigDatabase(folder.File("Config.a"))
        .Execute("UPDATE PBXInfo SET ServerIP=?,ServerPort=?,UserName=?,UserPassword=?,UseState=?,IntervalTime=?",
                 {"127.0.0.1", pbxPort, "2001", "pbx-secret", SqlBool(true), 120});
    ProgramProcess program;
    ASSERT_TRUE(StartProgram(program, "pbx.log"));

    // Three registrations, each answered 200 with 15 s.
    EXPECT_EQ(pbx->Wait(std::chrono::seconds(100)), 0) << ReadFile(folder.File("sipp.log")) << program.Output();
    const std::vector<double> granted = SentOkTimes(trace);
    ASSERT_EQ(granted.size(), 3U) << ReadFile(trace);
    for (size_t i = 1; i < granted.size(); ++i)
        EXPECT_LT(granted[i] - granted[i - 1], 15.0) << "the binding granted at 200 number " << i << " lapsed";
    program.Signal(SIGTERM);
    EXPECT_EQ(program.Wait(kStopLimit), 0) << program.Output();
}

// The system log's rows as "user: text", in order.
std::vector<std::string> SystemLogLines(const std::string& databasePath)
{
    std::vector<std::string> lines;
    for (const DatabaseRow& row : ConfigDatabase(databasePath).Query("SELECT UserName,ContentText FROM SystemLogs"))
        lines.push_back(row.Text(0) + ": " + row.Text(1));
    return lines;
}

// A start with automatic login on comes up logged in as the remembered
// account; once that account is gone the next start stays at the login page.
// The file is read only after each run: a reader beside the running program
// could make one of its writes fail as busy.
TEST_F(ProgramTest, AutomaticLoginAtStartFollowsTheRememberedAccount)
{
    const std::string databasePath = folder.File("Config.a");
    const std::string adminHash =
        ConfigDatabase(databasePath).Query("SELECT UserPassword FROM SysUserInfo WHERE UserID='admin'").at(0).Text(0);
    // What an earlier run leaves when the administrator switched automatic login on.
    std::ofstream(folder.File("history.ini"), std::ios::app)
        << "[LOGIN]\nUSERID=admin\nAutoLogin=1\nCertificate=" << adminHash << "\nCertificateUserID=admin\n";

    // The automatic login ends the handling of the start message that binds the SIP port;
    // the termination signal is handled after it.
    const auto runOnce = [&](const std::string& logName) {
        ProgramProcess program;
        EXPECT_TRUE(StartProgram(program, logName));
        EXPECT_TRUE(WaitForSipPort()) << program.Output();
        program.Signal(SIGTERM);
        EXPECT_EQ(program.Wait(kStopLimit), 0) << program.Output();
        return program.Output();
    };

    runOnce("first.log");
    std::vector<std::string> lines = SystemLogLines(databasePath);
    EXPECT_EQ(lines, (std::vector<std::string>{"admin: Startup program.", "admin: Login Successful.",
                                               "admin: Shutdown program."}));

    ConfigDatabase(databasePath).Execute("DELETE FROM SysUserInfo WHERE UserID='admin'");
    const std::string output = runOnce("second.log");
    EXPECT_NE(output.find("Login Failed.Please check your User ID and Password."), std::string::npos) << output;
    lines = SystemLogLines(databasePath);
    ASSERT_GE(lines.size(), 2u);
    EXPECT_EQ(lines[lines.size() - 2], "admin: Login Failed.User ID: admin");
    EXPECT_EQ(lines.back(), "admin: Shutdown program.");
    EXPECT_EQ(std::count(lines.begin(), lines.end(), "admin: Login Successful."), 1);
    // The remembered login never held the password.
    EXPECT_EQ(test::ReadFile(folder.File("history.ini")).find("admin-test"), std::string::npos);
}

// The Call-IDs of the INVITEs among the datagrams.
std::set<std::string> InviteCallIDs(const std::vector<std::string>& datagrams)
{
    std::set<std::string> callIDs;
    for (const std::string& datagram : datagrams) {
        if (!datagram.starts_with("INVITE "))
            continue;
        const size_t at = datagram.find("\r\nCall-ID: ");
        if (at != std::string::npos)
            callIDs.insert(datagram.substr(at + 11, datagram.find("\r\n", at + 11) - at - 11));
    }
    return callIDs;
}

// A trusted peer's call that comes in while the program stops gets no seat
// that the stop would abandon: it is told to come back later. The page that
// runs at the signal is cut with its log row written; its station 702 never
// answers, so its leg keeps the stop waiting while the call comes in, which
// is sent once that station has been sent its CANCEL. The stop leaves one
// shutdown row.
TEST_F(ProgramTest, APeersCallDuringTheStopIsToldToComeBackLater)
{
    ConfigDatabase database(folder.File("Config.a"));
    database.Execute("INSERT OR REPLACE INTO GroupInfo (GroupID,Name) VALUES ('07','Lobby')");
    database.Execute("INSERT INTO DMZ (HostAddr,HostName,UseState,Volume,DefaultVolume) VALUES (?,?,?,?,?)",
                     {"127.0.0.1", "Branch office", SqlBool(true), 30, SqlBool(true)});
    const std::string messages = folder.File("701-messages.log");
    const std::unique_ptr<test::SippProcess> station = test::StartSippStation(
        database, port, "701", "07", test::FreeLoopbackPort(), folder.File("701.log"), 2, messages);
    const LoopbackPeer silent;
    database.Execute("INSERT INTO DeviceLists (CustomerNO,UserInfo,HostInfo,HostPort,RecvAddr,RecvPort,LocalIP,"
                     "LocalPort,Volume,UserName,UseState,ETime) VALUES ('702','702','127.0.0.1',?,'','','127.0.0.1',?,"
                     "'30','Station 702',?,'2999/01/01 00:00:00')",
                     {static_cast<int>(silent.Port()), port, SqlBool(true)});
    database.Execute("INSERT INTO DeviceGroup (GroupID,CustomerNO,UseState) VALUES ('07','702',?)", {SqlBool(true)});
    PlanALessonForGroup07(database);
    std::vector<std::string> heardBySilent;
    // Reads what station 702 was sent until a datagram starts with `start`; whether one did.
    const auto silentHears = [&](const std::string& start) {
        const auto deadline = std::chrono::steady_clock::now() + kStartLimit;
        while (std::chrono::steady_clock::now() < deadline) {
            if (const auto datagram = silent.Receive(50)) {
                heardBySilent.push_back(*datagram);
                if (datagram->starts_with(start))
                    return true;
            }
        }
        return false;
    };

    ProgramProcess program;
    ASSERT_TRUE(StartProgram(program, "stop.log"));
    ASSERT_TRUE(silentHears("INVITE ")) << program.Output();
    const auto deadline = std::chrono::steady_clock::now() + kStartLimit;
    while (ReadFile(messages).find("\nACK sip:") == std::string::npos && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    ASSERT_NE(ReadFile(messages).find("\nACK sip:"), std::string::npos) << "701 was not paged:\n" << program.Output();

    program.Signal(SIGTERM);
    ASSERT_TRUE(silentHears("CANCEL ")) << "the page was not cut:\n" << program.Output();
    const LoopbackPeer caller;
    caller.Send(static_cast<uint16_t>(port),
                "INVITE sip:07@127.0.0.1:" + std::to_string(port) + " SIP/2.0\r\n"
                "Via: SIP/2.0/UDP 127.0.0.1:" + std::to_string(caller.Port()) + ";branch=z9hG4bK-late\r\n"
                "From: <sip:peer@127.0.0.1>;tag=late\r\n"
                "To: <sip:07@127.0.0.1>\r\n"
                "Call-ID: late-call@127.0.0.1\r\n"
                "CSeq: 1 INVITE\r\n"
                "Contact: <sip:peer@127.0.0.1:" + std::to_string(caller.Port()) + ">\r\n"
                "Max-Forwards: 70\r\n"
                "Content-Length: 0\r\n\r\n");
    const auto answer = caller.Receive(5000);
    ASSERT_TRUE(answer.has_value()) << "the call was not answered:\n" << program.Output();
    EXPECT_TRUE(answer->starts_with("SIP/2.0 503 Service Unavailable\r\n")) << *answer;
    EXPECT_NE(answer->find("\r\nRetry-After: "), std::string::npos) << *answer;
    EXPECT_NE(answer->find("\r\nCall-ID: late-call@127.0.0.1\r\n"), std::string::npos) << *answer;

    EXPECT_EQ(program.Wait(kStopLimit), 0) << program.Output();
    while (const auto datagram = silent.Receive(0))
        heardBySilent.push_back(*datagram);
    EXPECT_EQ(InviteCallIDs(heardBySilent).size(), 1u) << "the late call was given a seat";
    EXPECT_EQ(station->Wait(std::chrono::seconds(10)), 0) << ReadFile(folder.File("701.log"));
    EXPECT_NE(ReadFile(messages).find("\nBYE sip:"), std::string::npos) << "701 was left in the call";
    const DatabaseRows rows = database.Query("SELECT BroadcastTarget FROM BroadcastLog");
    ASSERT_EQ(rows.size(), 1u) << "the page's log row was not written";
    EXPECT_EQ(rows[0].Text(0), "Lobby");
    const std::vector<std::string> lines = SystemLogLines(folder.File("Config.a"));
    EXPECT_EQ(std::count(lines.begin(), lines.end(), ": Shutdown program."), 1) << lines.back();
}

TEST_F(ProgramTest, TheConfigurationMakerMakesAFolderThatDoesNotExistYet)
{
    const std::string newFolder = folder.File("not/yet/there");
    ProgramProcess maker;
    ASSERT_TRUE(maker.Start(ZELMORA_MAKE_CONFIG, {newFolder}, {{"ZELMORA_ADMIN_PASSWORD", "admin-test"}},
                            folder.File("new-folder.log")));
    ASSERT_EQ(maker.Wait(std::chrono::seconds(30)), 0) << maker.Output();
    const DatabaseRows accounts = ConfigDatabase(newFolder + "/Config.a").Query("SELECT UserID FROM SysUserInfo");
    ASSERT_EQ(accounts.size(), 1u);
}

// The first run is killed, so its last writes are only in the "-wal" file;
// the second folder's killed run leaves journal files of its own behind.
TEST_F(ProgramTest, AnExportedConfigurationComesBackInAnotherFolderAtTheNextStart)
{
    ProgramProcess first;
    ASSERT_TRUE(StartProgram(first, "first.log"));
    ASSERT_TRUE(WaitForSipPort()) << first.Output();
    EXPECT_EQ(RegisterStation(), 0) << first.Output();
    ASSERT_TRUE(WaitForStationContact());
    first.Signal(SIGKILL);
    first.Wait(kStopLimit);
    ASSERT_TRUE(std::filesystem::exists(folder.File("Config.a-wal")));

    TempFolder exported;
    {
        ConsoleCore stopped(folder.Path() + "/", nullptr);
        const ConfigurationTransfer::Result result = ConfigurationTransfer(stopped).Export(exported.Path(), 0);
        ASSERT_TRUE(result.Succeeded) << result.Text;
    }

    TempFolder second;
    MakeSecondFolder(second);
    ProgramProcess killed;
    ASSERT_TRUE(StartProgramIn(killed, second, "killed.log"));
    ASSERT_TRUE(WaitForSipPort()) << killed.Output();
    killed.Signal(SIGKILL);
    killed.Wait(kStopLimit);
    {
        ConsoleCore stopped(second.Path() + "/", nullptr);
        const ConfigurationTransfer::Result result = ConfigurationTransfer(stopped).Import(exported.Path(), 0);
        ASSERT_TRUE(result.Succeeded) << result.Text;
    }

    ProgramProcess restarted;
    ASSERT_TRUE(StartProgramIn(restarted, second, "restarted.log"));
    ASSERT_TRUE(WaitForSipPort()) << restarted.Output();
    restarted.Signal(SIGTERM);
    EXPECT_EQ(restarted.Wait(kStopLimit), 0) << restarted.Output();
    const DatabaseRows rows = ConfigDatabase(second.File("Config.a"))
                                  .Query("SELECT UserInfo,HostInfo FROM DeviceLists WHERE CustomerNO=?", {"1001"});
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0].Text(0) + "@" + rows[0].Text(1), "1001@127.0.0.1");
    EXPECT_EQ(test::ReadFile(second.File("history.ini")), test::ReadFile(folder.File("history.ini")));
    EXPECT_FALSE(std::filesystem::exists(second.File("config.backup")));
    EXPECT_FALSE(std::filesystem::exists(second.File("history.backup")));
}

} // namespace
} // namespace zelmora
