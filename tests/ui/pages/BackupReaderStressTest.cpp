/*
 * Runs every writer of Config.a at the same time as an outside sqlite3 process that reads the file
 * and backs it up in a loop. RegistrarOnCore starts the core's clock and nonce threads and opens
 * its SIP socket on loopback, and RegisteringStation performs digest registrations against it over
 * UDP. The fixture adds 20 accounts to group 01 and a short wave file. The test body saves
 * schedules and opens a file chooser on the main thread while three jthreads register, write log
 * rows and run sqlite3. They count successes in atomics and report failures under a mutex. Once
 * everything has stopped, the test checks row counts, locks, and the integrity of both the file
 * and the backup.
 */
#include "console/pages/PlanOneModel.h"

#include "config/SchemaUpgrades.h"
#include "console/pages/FakeScheduleServices.h"
#include "platform/Base64.h"
#include "platform/UdpSocket.h"
#include "registration/RegisterSessionPool.h"
#include "registration/RegistrarTestSupport.h"
#include "runtime/HZoneTimer.h"
#include "sipstack/NonceKeyCache.h"
#include "sipstack/NonceKeyTimerThread.h"
#include "support/ChildProcess.h"
#include "support/NewConfigFileOnce.h"
#include "support/WaveBytes.h"
#include "ui/FileChooser.h"
#include "ui/pages/ChooserRun.h"
#include "ui/pages/FakePageHost.h"

#include <gtest/gtest.h>

#include <poll.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <stop_token>
#include <thread>

namespace zelmora {
namespace {

// How long the stress runs: ZELMORA_STRESS_SECONDS, 3 s when unset (the suite's run).
std::chrono::seconds StressDuration()
{
    // A value that is unset, zero, negative or not a number makes atoi give 0 or less, which falls
    // back to 3 s; "60" runs for 60 s.
    const char* seconds = std::getenv("ZELMORA_STRESS_SECONDS");
    const int value = seconds != nullptr ? std::atoi(seconds) : 0;
    return std::chrono::seconds(value > 0 ? value : 3);
}

// The registrar on the window's own console core, as the program runs it: its
// workers share the core's database and its kept connection with the pages.
class RegistrarOnCore {
public:
    // Members are built in declaration order: clock thread, nonce cache, then the sweeper, which
    // takes the cache and therefore has to come after it. The SIP socket is opened on port 0, and
    // the test reads the chosen port back with GetSipSocketPort.
    explicit RegistrarOnCore(ConsoleCore& core)
        : m_core(core), m_clockThread(core.GetZoneTime(), nullptr), m_nonceCache(core.GetZoneTime(), nullptr),
          m_sweeper(m_nonceCache)
    {
        m_clockThread.Start();
        m_sweeper.Start();
        core.SetRegisterSessionPool(std::make_unique<RegisterSessionPool>(core, m_nonceCache, nullptr, nullptr));
        if (!core.OpenSipSocket("127.0.0.1", 0))
            throw std::runtime_error("stress: the SIP socket did not open");
        core.GetMiscInfo().SetEnabled(true);
    }
    // The engine is stopped before the members are destroyed in reverse order (sweeper, cache,
    // clock), so no engine thread is still using them.
    ~RegistrarOnCore() { m_core.StopEngine(); }
    RegistrarOnCore(const RegistrarOnCore&) = delete;
    RegistrarOnCore& operator=(const RegistrarOnCore&) = delete;

private:
    ConsoleCore& m_core;
    HZoneTimer m_clockThread;
    NonceKeyCache m_nonceCache;
    NonceKeyTimerThread m_sweeper;
};

// A station on loopback that registers with digest: REGISTER, 401, REGISTER
// with its credentials, 200.
class RegisteringStation {
public:
    // The station binds to port 0 on loopback; m_port keeps the chosen port for the Via and
    // Contact headers.
    explicit RegisteringStation(int serverPort) : m_serverPort(static_cast<uint16_t>(serverPort))
    {
        ParseIPv4Address("127.0.0.1", m_loopback);
        m_socket = CreateUdpSocket();
        if (m_socket < 0 || BindUdpSocket(m_socket, m_loopback, 0) != 0)
            throw std::runtime_error("stress: no station socket");
        m_port = GetBoundPort(m_socket);
    }
    ~RegisteringStation() { CloseSocket(m_socket); }
    RegisteringStation(const RegisteringStation&) = delete;
    RegisteringStation& operator=(const RegisteringStation&) = delete;

    // The final status line ("" when none came within 5 s).
    std::string Register(const std::string& account, const std::string& password, int attempt)
    {
        // Each attempt gets its own Call-ID, so a late answer to an earlier attempt is skipped by
        // Exchange.
        const std::string callID = "stress-" + std::to_string(attempt);
        const std::string challenge = Exchange(callID, account, 1, "");
        if (challenge.rfind("SIP/2.0 401", 0) != 0)
            return challenge.substr(0, challenge.find("\r\n"));
        const std::string uri = "sip:127.0.0.1:" + std::to_string(m_serverPort);
        const std::string answer =
            Exchange(callID, account, 2,
                     test::AuthorizationLine(account, password, test::QuotedParameter(challenge, "realm"),
                                             test::QuotedParameter(challenge, "nonce"), uri));
        return answer.substr(0, answer.find("\r\n"));
    }

private:
    // Sends one REGISTER and returns the answer with its Call-ID.
    std::string Exchange(const std::string& callID, const std::string& account, int sequence,
                         const std::string& authorization)
    {
        const std::string local = "127.0.0.1:" + std::to_string(m_port);
        // The branch is built from the Call-ID and the sequence number, so the first and the
        // authorised REGISTER count as separate transactions.
        std::string text = "REGISTER sip:127.0.0.1:" + std::to_string(m_serverPort) + " SIP/2.0\r\n" +
                           "Via: SIP/2.0/UDP " + local + ";branch=z9hG4bK-" + callID + "-" +
                           std::to_string(sequence) + "\r\nFrom: <sip:" + account + "@127.0.0.1>;tag=" + callID +
                           "\r\nTo: <sip:" + account + "@127.0.0.1>\r\nCall-ID: " + callID + "\r\nCSeq: " +
                           std::to_string(sequence) + " REGISTER\r\nContact: <sip:" + account + "@" + local +
                           ">\r\nExpires: 600\r\n";
        if (!authorization.empty())
            text += authorization + "\r\n";
        text += "Content-Length: 0\r\n\r\n";
        SendDatagram(m_socket, m_loopback, m_serverPort, text.data(), text.size());
        pollfd ready{m_socket, POLLIN, 0};
        // Every poll waits up to 5 s again, so datagrams with another Call-ID are thrown away and
        // waiting goes on. A timeout or a poll error returns "".
        while (poll(&ready, 1, 5000) > 0) {
            uint8_t buffer[4096];
            DatagramSender sender;
            const long length = ReceiveDatagram(m_socket, buffer, sizeof buffer, sender);
            // A negative receive length produces an empty message, which matches no Call-ID.
            const std::string message(reinterpret_cast<const char*>(buffer), length > 0 ? static_cast<size_t>(length) : 0);
            if (message.find("Call-ID: " + callID + "\r\n") != std::string::npos)
                return message;
        }
        return {};
    }

    uint32_t m_loopback = 0;
    uint16_t m_serverPort = 0;
    uint16_t m_port = 0;
    int m_socket = -1;
};

// Runs the real sqlite3 program on `arguments` and returns its output (kept
// in `outputFile`); `ok` tells whether it ended with status 0.
std::string RunSqlite(const std::vector<std::string>& arguments, const std::string& outputFile, bool& ok)
{
    std::vector<std::string> argv{"sqlite3"};
    argv.insert(argv.end(), arguments.begin(), arguments.end());
    test::ChildProcess sqlite(argv, outputFile);
    // The output file is read even when sqlite3 fails, so the caller can look for "database is
    // locked" in it.
    ok = sqlite.Wait(std::chrono::seconds(10)) == 0;
    std::ifstream output(outputFile);
    return std::string(std::istreambuf_iterator<char>(output), std::istreambuf_iterator<char>());
}

// Everything that writes "Config.a" at once, against an operator's backup
// run while the program runs: the window thread saves a schedule page again
// and again and now and then lists the program's folder in a file chooser,
// stations register over UDP, a session thread writes broadcast and system
// log rows, and an outside sqlite3 reads the file and backs it up in a loop.
class BackupReaderStressTest : public ::testing::Test {
protected:
    BackupReaderStressTest()
    {
        test::MakeNewConfigFileOnce(Database().FilePath(), "admin-test");
        EXPECT_TRUE(RunSchemaUpgrades(Database(), std::chrono::system_clock::now()));
        Database().Execute("UPDATE GroupInfo SET Name='Lobby' WHERE GroupID='01'");
        // The accounts run from 3001 to 3020, all in group 01. Passwords are stored in Base64, for
        // example "secret3001" for account 3001.
        for (int account = kFirstAccount; account < kFirstAccount + kAccounts; ++account) {
            Database().Execute("INSERT INTO DeviceLists (CustomerNO,CustomerPwd,UseState,UserName) VALUES (?,?,?,?)",
                               {std::to_string(account), Base64Encode(Password(account)), SqlBool(true), "Station"});
            Database().Execute("INSERT INTO DeviceGroup (GroupID,CustomerNO) VALUES ('01',?)",
                               {std::to_string(account)});
        }
        // The schedules' sound, in the program's folder, where the chooser goes to pick it.
        const std::vector<uint8_t> wave = test::PcmWave(std::vector<int16_t>(800));
        std::ofstream(bell, std::ios::binary)
            .write(reinterpret_cast<const char*>(wave.data()), static_cast<std::streamsize>(wave.size()));
    }

    static constexpr int kFirstAccount = 3001;
    static constexpr int kAccounts = 20;
    static std::string Password(int account) { return "secret" + std::to_string(account); }
    ConfigDatabase& Database() { return host.Core().GetConfigDatabase(); }
    std::string Folder() const { return host.Folder().Path(); }

    // One New, Modify and Delete of a schedule on the page's model; the Saves that stored are counted.
    void SaveModifyAndDelete(PlanOneModel& model, int round)
    {
        // Every round ends with Delete, so PlanOne is back to zero rows, which the test checks at
        // the end.
        model.New();
        model.TakeChosenTargets(TargetType::Group, "01", "Lobby");
        model.Editor().PlanMusic = bell;
        model.Editor().PlanName = "stress " + std::to_string(round);
        model.Times() = {"2030/01/02", "08:00:00"};
        CountSave(model.Save(0));
        model.Modify();
        model.Editor().PlanName += " changed";
        CountSave(model.Save(0));
        model.Delete(0);
    }
    void CountSave(const PageMessages& messages)
    {
        // A Save counts only if its last message starts with "Successfully"; a Save with no
        // message at all is recorded as "save: ".
        const std::string result = messages.empty() ? "" : messages.back().text;
        if (result.rfind("Successfully", 0) == 0)
            ++saves;
        else
            failures.push_back("save: " + result);
    }

    void RegisterInALoop(const std::stop_token& stop, int serverPort)
    {
        RegisteringStation station(serverPort);
        for (int attempt = 0; !stop.stop_requested(); ++attempt) {
            // Attempts go through the accounts in turn; attempt 23 registers account 3004.
            const int account = kFirstAccount + attempt % kAccounts;
            const std::string status = station.Register(std::to_string(account), Password(account), attempt);
            if (status == "SIP/2.0 200 OK")
                ++registrations;
            else
                Fail("register: " + status);
        }
    }

    // As a call session and the console write them.
    void WriteLogRowsInALoop(const std::stop_token& stop)
    {
        for (int row = 0; !stop.stop_requested(); ++row) {
            try {
                // A broadcast row is counted only after Execute returns, so broadcastRows must
                // equal the table's final row count.
                Database().Execute("insert into BroadcastLog( BroadcastDateTime, BroadcastType, BroadcastTarget, "
                                   "FailureTarget ) values (?,?,?,?)",
                                   {"2026/12/15 09:00:00", "Run now", "Lobby", ""});
                ++broadcastRows;
            } catch (const std::exception& error) {
                Fail(std::string("broadcast log: ") + error.what());
            }
            // Every system log row is counted. A row that meets the outside lock is kept and
            // written later, which the wait after the run allows for.
            host.Core().WriteSystemLog("stress " + std::to_string(row));
            ++systemRows;
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
    }

    // The operator's commands as they stand, without a busy wait of their
    // own: a run that meets the program's lock for a moment is refused as
    // busy, which is counted apart; any other failure fails the test.
    void ReadAndBackUpInALoop(const std::stop_token& stop)
    {
        const std::string copy = host.Folder().File("operator-backup.db");
        const std::string output = host.Folder().File("sqlite3.out");
        // A successful run adds to the given counter, a locked file adds to outsideBusy, and any
        // other output is reported as a failure together with the command.
        const auto runOutside = [&](const std::string& command, std::atomic<int>& done) {
            bool ok = false;
            const std::string text = RunSqlite({Database().FilePath(), command}, output, ok);
            if (ok)
                ++done;
            else if (text.find("database is locked") != std::string::npos)
                ++outsideBusy;
            else
                Fail(command + ": " + text);
        };
        while (!stop.stop_requested()) {
            runOutside("SELECT count(*) FROM BroadcastLog;", outsideReads);
            // Every backup writes the same copy, so the integrity check at the end looks at the
            // last one.
            runOutside(".backup '" + copy + "'", backups);
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
    }

    // Three threads call Fail, so threadFailures is guarded; failures, saves and listings are used
    // only on the main thread and have no lock.
    void Fail(const std::string& what)
    {
        const std::lock_guard guard(m_failuresLock);
        threadFailures.push_back(what);
    }

    test::FakePageHost host;
    // bell is declared after host because its initialiser reads host.Folder(); reversing the two
    // would read a host that is not yet built.
    const std::string bell = host.Folder().File("bell.wav");
    std::atomic<int> registrations{0};
    std::atomic<int> broadcastRows{0};
    std::atomic<int> systemRows{0};
    std::atomic<int> outsideReads{0};
    std::atomic<int> backups{0};
    std::atomic<int> outsideBusy{0};
    int saves = 0;
    int listings = 0;
    std::vector<std::string> failures;
    std::mutex m_failuresLock;
    std::vector<std::string> threadFailures;
};

TEST_F(BackupReaderStressTest, SavesRegistrationsAndLogRowsSurviveAnOutsideReaderAndBackups)
{
    // The count is taken before the run, so the final check compares only the rows this test
    // added.
    const int systemRowsBefore = std::stoi(Database().Query("SELECT count(*) FROM SystemLogs")[0].Text(0));
    test::FakeScheduleServices services(Database());
    PlanOneModel model(services);
    model.Load();
    const auto duration = StressDuration();
    {
        // The jthreads are declared after the registrar, so when the scope ends they are joined
        // first and StopEngine runs only after all three have finished.
        RegistrarOnCore registrar(host.Core());
        const int port = host.Core().GetSipSocketPort();
        std::jthread stations([this, port](std::stop_token stop) { RegisterInALoop(stop, port); });
        std::jthread sessions([this](std::stop_token stop) { WriteLogRowsInALoop(stop); });
        std::jthread outside([this](std::stop_token stop) { ReadAndBackUpInALoop(stop); });

        const QString folder = QString::fromStdString(Folder());
        const QString wave = QString::fromStdString(bell);
        const auto end = std::chrono::steady_clock::now() + duration;
        auto nextListing = std::chrono::steady_clock::now();
        // Saves run as fast as they can. A chooser listing runs at most every 250 ms, and since
        // nextListing starts at now, the first round already opens one.
        for (int round = 0; std::chrono::steady_clock::now() < end; ++round) {
            SaveModifyAndDelete(model, round);
            if (std::chrono::steady_clock::now() < nextListing)
                continue;
            bool listed = false;
            // The chooser opens on the program folder with a wave filter and is expected to pick
            // bell.wav; listed reports whether the folder's listing was seen.
            test::ChooseOnceListed(
                [&] { return FileChooser::OpenFile(nullptr, folder, "wave files (*.wav);;MP3 files (*.mp3)"); },
                wave, "", listed);
            if (listed)
                ++listings;
            else
                failures.push_back("the chooser never listed the folder");
            nextListing = std::chrono::steady_clock::now() + std::chrono::milliseconds(250);
        }
        // All three stops are requested before any thread is joined, so the threads wind down
        // together instead of one at a time.
        stations.request_stop();
        sessions.request_stop();
        outside.request_stop();
    }
    // A system log row that met the outside run's lock is kept and written once the file is free.
    const auto keptDeadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    // The kept rows get up to 10 s to be written, checked every 10 ms.
    while (Database().LogRows().KeptRowCount() != 0 && std::chrono::steady_clock::now() < keptDeadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    EXPECT_EQ(Database().LogRows().KeptRowCount(), 0u) << "system log rows still kept 10 s after the outside runs";

    std::printf("[ FIGURES  ] %lld s: %d page saves, %d registrations, %d broadcast log rows, %d system log rows, "
                "%d outside reads, %d backups, %d outside runs refused as busy, %d chooser listings\n",
                static_cast<long long>(duration.count()), saves, registrations.load(), broadcastRows.load(),
                systemRows.load(), outsideReads.load(), backups.load(), outsideBusy.load(), listings);
    EXPECT_EQ(failures, std::vector<std::string>{});
    EXPECT_EQ(threadFailures, std::vector<std::string>{});
    // outsideBusy may be zero on a run that never met the lock, so it is not required to be
    // positive.
    for (const int count : {saves, registrations.load(), broadcastRows.load(), outsideReads.load(), backups.load(),
                            listings})
        EXPECT_GT(count, 0);
    // LocksHeldOn must list exactly one "READ 128" entry on the shared-memory file once the run is
    // over.
    EXPECT_EQ(test::LocksHeldOn(Database().FilePath() + "-shm").count("READ 128"), 1u)
        << "the program still marks the shared memory as in use";
    // Every row that was reported written is there, and the file and the last backup are whole.
    EXPECT_EQ(Database().Query("SELECT count(*) FROM BroadcastLog")[0].Text(0), std::to_string(broadcastRows.load()));
    EXPECT_EQ(Database().Query("SELECT count(*) FROM SystemLogs")[0].Text(0),
              std::to_string(systemRowsBefore + systemRows.load()));
    EXPECT_EQ(Database().Query("SELECT count(*) FROM PlanOne")[0].Text(0), "0");
    for (const std::string& file : {Database().FilePath(), host.Folder().File("operator-backup.db")}) {
        bool ok = false;
        EXPECT_EQ(RunSqlite({file, "PRAGMA integrity_check;"}, host.Folder().File("check.out"), ok), "ok\n") << file;
        EXPECT_TRUE(ok) << file;
    }
}

} // namespace
} // namespace zelmora
