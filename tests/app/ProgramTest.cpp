#include "ProgramProcess.h"

#include "config/ConfigDatabase.h"
#include "config/DatabaseError.h"
#include "config/SqlValue.h"
#include "console/ConsoleCore.h"
#include "console/pages/ConfigurationTransfer.h"
#include "console/pages/DeviceListModel.h"
#include "console/pages/SysParameterModel.h"
#include "platform/Base64.h"
#include "platform/DateTimeText.h"
#include "platform/HostAddresses.h"
#include "registration/SippProcess.h"
#include "registration/SippRun.h"
#include "support/FakeAudioBackend.h"
#include "support/TempFolder.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

namespace zelmora {
namespace {

using test::ProgramProcess;
using test::TempFolder;

constexpr int kDefaultSipPort = 3092;
constexpr auto kStartLimit = std::chrono::seconds(60); // generous: CI runs every suite at once, also under ThreadSanitizer
constexpr auto kStopLimit = std::chrono::seconds(30);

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
        // Another program may hold the default port on this machine: then the SysParameter row names a free one.
        port = kDefaultSipPort;
        if (TryBindUdp(kDefaultSipPort) != 0)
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

    bool StartProgram(ProgramProcess& program, const std::string& logName)
    {
        return StartProgramIn(program, folder, logName);
    }

    bool StartProgramIn(ProgramProcess& program, const TempFolder& programFolder, const std::string& logName)
    {
        return program.Start(ZELMORA_PROGRAM, {},
                             {{"ZELMORA_HOME", programFolder.Path() + "/"},
                              {"QT_QPA_PLATFORM", "offscreen"},
                              {"ALSA_CONFIG_PATH", ZELMORA_FIXTURES "/asound-test.conf"}},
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

    TempFolder folder;
    int port = 0;
};

TEST_F(ProgramTest, RunsOnceRegistersAStationAndStopsOnSigterm)
{
    ProgramProcess first;
    ASSERT_TRUE(StartProgram(first, "first.log"));
    ASSERT_TRUE(WaitForSipPort()) << "UDP port " << port << " was not bound:\n" << first.Output();
    EXPECT_NE(first.Output().find(folder.Path() + "/Config.a"), std::string::npos) << first.Output();

    EXPECT_EQ(RegisterStation(), 0) << first.Output();
    // SIPp ends on the 200; the worker writes the row around it.
    EXPECT_TRUE(WaitForStationContact());

    ProgramProcess second;
    ASSERT_TRUE(StartProgram(second, "second.log"));
    EXPECT_EQ(second.Wait(kStartLimit), 0);
    EXPECT_NE(second.Output().find("Application still running!!"), std::string::npos) << second.Output();

    first.Signal(SIGTERM);
    EXPECT_EQ(first.Wait(kStopLimit), 0) << first.Output();
    EXPECT_NE(first.Output().find("Zelmora stopped."), std::string::npos) << first.Output();
    EXPECT_EQ(TryBindUdp(port), 0);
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
    // The other whole-program tests may run at the same time on the default port.
    if (port == kDefaultSipPort)
        UseFreeSipPort(database);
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
        page.Load();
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
        page.Load();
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

// The first run is killed, so its last writes are only in the "-wal" file;
// the second folder's killed run leaves journal files of its own behind.
TEST_F(ProgramTest, AnExportedConfigurationComesBackInAnotherFolderAtTheNextStart)
{
    // The other whole-program tests may run at the same time on the default port.
    if (port == kDefaultSipPort) {
        ConfigDatabase database(folder.File("Config.a"));
        UseFreeSipPort(database);
    }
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
