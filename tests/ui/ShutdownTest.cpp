// The window's close check and the shutdown it leads to, with the whole
// engine running behind the window.
#include "RecordingMainForm.h"

#include "config/NewConfigFile.h"
#include "platform/HostAddresses.h"
#include "platform/UdpSocket.h"
#include "registration/SippProcess.h"
#include "runtime/SessionEventCodes.h"
#include "session/BroadcastKind.h"
#include "session/CallSession.h"
#include "support/FakeAudioBackend.h"
#include "support/TempFolder.h"
#include "support/TextFile.h"
#include "support/WaveBytes.h"

#include <QAction>
#include <QApplication>

#include <gtest/gtest.h>

#include <fstream>
#include <thread>

namespace zelmora {
namespace {

using test::FakeAudioBackend;
using test::TempFolder;

// The main window with its message boxes written down and the shutdown question answered.
class ShutdownMainForm : public test::RecordingMainForm {
public:
    using RecordingMainForm::RecordingMainForm;
    // Every text passed to AskShutdown, in order; an empty list shows that the check refused
    // before asking.
    std::vector<QString> questions;
    // What AskShutdown returns. It starts as false, so a question that is reached cancels unless a
    // test sets true.
    bool answer = false;

protected:
    // Stands in for the shutdown question: it records the text and returns the canned answer, so
    // the close check runs without a modal dialog.
    bool AskShutdown(const QString& text) override
    {
        questions.push_back(text);
        return answer;
    }
};

class ShutdownTest : public ::testing::Test {
protected:
    ShutdownTest()
    {
        MakeNewConfigFile(folder.File("Config.a"), "admin-test");
        std::ofstream(folder.File("history.ini")) << "[SNTP]\nActive=0\n[SYSTEM]\nCalledLegCount=1\n";
        // front() needs at least one IPv4 address on the host; on an empty list it is undefined.
        const std::vector<std::string> addresses = GetHostIPv4Addresses();
        // LocalPort 0 keeps the SIP port from being fixed; the broadcast test reads the real port
        // back from the core.
        ConfigDatabase(folder.File("Config.a"))
            .Execute("INSERT INTO SysParameter (LocalIP,LocalPort) VALUES (?,?)", {addresses.front(), 0});
        StartupEnvironment environment;
        environment.Audio = &audio;
        environment.SntpAllowed = false;
        // EXPECT rather than ASSERT, because ASSERT cannot be used in a constructor.
        EXPECT_TRUE(form->FormCreate(environment));
        form->show();
    }
    // Sets the login on the core without going through the login page. The UserID is what
    // SystemLogTexts shows before the "|", for example "admin|Shutdown program.".
    void LogIn(int userGroup)
    {
        LOGIN_INFO login;
        login.UserID = userGroup == kAdministratorsGroup ? "admin" : "operator";
        login.UserGroup = userGroup;
        form->Core().SetLogin(login);
    }
    void ChooseExit() { form->findChild<QAction*>("N8")->trigger(); }
    // Each row becomes "UserName|ContentText" in query order, so comparing whole lists also
    // catches a row that was added.
    std::vector<std::string> SystemLogTexts()
    {
        std::vector<std::string> texts;
        for (const DatabaseRow& row : form->Core().GetConfigDatabase().Query("SELECT UserName,ContentText FROM SystemLogs"))
            texts.push_back(row.Text(0) + "|" + row.Text(1));
        return texts;
    }

    TempFolder folder;
    FakeAudioBackend audio;
    // form is declared last, so it is built after folder and audio and destroyed before them. The
    // unique_ptr lets the broadcast test destroy the window partway through.
    std::unique_ptr<ShutdownMainForm> form = std::make_unique<ShutdownMainForm>(folder.Path() + "/");
};

// The four cases build on each other in order: no login, a non-administrator, an administrator who
// cancels, then one who confirms in language 1.
TEST_F(ShutdownTest, OnlyALoggedInAdministratorWhoConfirmsEndsTheProgram)
{
    const std::vector<std::string> logged = SystemLogTexts();

    ChooseExit(); // nobody logged in
    EXPECT_EQ(form->errorBoxes, (std::vector<QString>{"Please Login before you shutdown the program."}));
    // A refused exit with nobody logged in also moves to the login page.
    EXPECT_EQ(form->ActivePage(), "LoginSheet");
    EXPECT_TRUE(form->isVisible());

    // Group 1 stands for a non-administrator here; the expected refusal relies on it not being
    // kAdministratorsGroup.
    LogIn(1);
    form->close(); // the title bar's close takes the same check
    EXPECT_EQ(form->errorBoxes.back(), "Only Administrators can shutdown the program.");
    // The group check comes before the question, so no question is asked.
    EXPECT_TRUE(form->questions.empty());
    EXPECT_TRUE(form->isVisible());

    LogIn(kAdministratorsGroup);
    form->answer = false;
    ChooseExit();
    EXPECT_EQ(form->questions, (std::vector<QString>{"Unload Zelmora,Are you sure?"}));
    EXPECT_TRUE(form->isVisible());
    EXPECT_EQ(SystemLogTexts(), logged); // a cancelled shutdown logs nothing

    // Language 1 changes both the question and the system log text written on a confirmed
    // shutdown.
    form->Core().SetLanguage(1);
    form->answer = true;
    form->close();
    EXPECT_EQ(form->questions.back(), QString::fromUtf8("軟體即將關閉，您確定嗎?"));
    EXPECT_FALSE(form->isVisible());
    EXPECT_EQ(SystemLogTexts().back(), "admin|程式關閉.");
    // Only the two refusals produced boxes; the confirmed shutdown added none.
    EXPECT_EQ(form->errorBoxes.size(), 2u);
}

// Starts the engine, adds one station in group 07 played by SIPp, starts a minute-long broadcast,
// and confirms the shutdown while it is connected. It then destroys the window and checks that
// there is one log row and that the SIP port is free.
TEST_F(ShutdownTest, AConfirmedShutdownDuringALiveBroadcastStopsEveryThread)
{
    // Delivering the window's posted events runs its second start stage, which the assertion
    // confirms has started the system.
    QCoreApplication::sendPostedEvents(form.get()); // stage two
    ASSERT_TRUE(form->Core().IsSystemStarted());
    // The port is read now, while the core still exists, for the check after the window is gone.
    const int sipPort = form->Core().GetSipSocketPort();

    // A loudspeaker station played by SIPp, in group 07; its RTP goes to a socket that only takes it.
    uint32_t loopback = 0;
    ParseIPv4Address("127.0.0.1", loopback);
    const int rtpSocket = CreateUdpSocket();
    ASSERT_EQ(BindUdpSocket(rtpSocket, loopback, 0), 0);
    int stationPort = 0;
    // -m 2 makes SIPp stop after two calls and -timeout 60s limits its run; stationPort gets the
    // port it listens on.
    auto station = test::StartSippServer({"-sf", ZELMORA_FIXTURES "/sipp/station.xml", "-key", "answer_rtp_port",
                                          std::to_string(GetBoundPort(rtpSocket)), "-m", "2", "-timeout", "60s",
                                          "-nostdin"},
                                         folder.File("station.log"), stationPort);
    ASSERT_TRUE(station);
    ConfigDatabase& db = form->Core().GetConfigDatabase();
    db.Execute("INSERT OR REPLACE INTO GroupInfo (GroupID,Name) VALUES (?,?)", {"07", "Lobby"});
    // HostPort is the station's port and LocalPort is the core's SIP port, which ties the device
    // row to both ends on loopback.
    db.Execute("INSERT INTO DeviceLists (CustomerNO,UserInfo,HostInfo,HostPort,RecvAddr,RecvPort,LocalIP,"
               "LocalPort,Volume,UserName,UseState,ETime) VALUES (?,?,?,?,'','',?,?,'30',?,?,?)",
               {"701", "701", "127.0.0.1", std::to_string(stationPort), "127.0.0.1", std::to_string(sipPort),
                "Station 701", SqlBool(true), "2999/01/01 00:00:00"});
    db.Execute("INSERT INTO DeviceGroup (GroupID,CustomerNO,UseState) VALUES (?,?,?)", {"07", "701", SqlBool(true)});

    // A minute of sound: the broadcast is still live when the shutdown comes.
    const std::string music = folder.File("minute.wav");
    {
        // 480000 samples (8000 × 60) give the minute that keeps the broadcast live.
        const std::vector<uint8_t> bytes = test::PcmWave(std::vector<int16_t>(8000 * 60, 1000));
        std::ofstream(music, std::ios::binary)
            .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    }
    const int seat = form->Core().FindIdleHandleForPlanBroadcast("07");
    // A negative handle means no idle session was found for group 07.
    ASSERT_GE(seat, 0);
    CallSession& session = *form->Core().GetCallSession(seat);
    session.UpdateCustomerInfo([&](CallSessionCustomerInfo& info) {
        info.BroadcastKind = PLAN_GROUPS_BROADCAST;
        info.PlanKind = 4;
        info.PlanTypeText = "Run now";
        info.PlanDateTime = "2026/12/14 09:00:00";
        info.PlanLogID = 1;
        info.Volume = 30;
        info.PlaySource = 0;
        info.PlanMusic = music;
    });
    auto record = std::make_unique<CallSessionEventData>();
    record->SetEventType(START_BROADCAST_EVENT);
    // The start event is handed to the session, and the loop below polls leg 0 every 20 ms for up
    // to 30 s; on failure the SIPp log is printed.
    session.DispatchNewMem(std::move(record));
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (session.GetLegState(0) != CONNECTED && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    ASSERT_EQ(session.GetLegState(0), CONNECTED) << test::ReadFile(folder.File("station.log"));

    LogIn(kAdministratorsGroup);
    form->answer = true;
    ChooseExit();
    EXPECT_FALSE(form->isVisible());
    EXPECT_EQ(SystemLogTexts().back(), "admin|Shutdown program.");

    // The window goes as at the end of the program: every engine thread stops and is joined,
    // and the stop writes no second shutdown row.
    form.reset();
    // A new ConfigDatabase is opened on the file, because the core's database went away with the
    // window.
    const DatabaseRows shutdownRows =
        ConfigDatabase(folder.File("Config.a")).Query("SELECT ContentText FROM SystemLogs WHERE ContentText=?",
                                                      {"Shutdown program."});
    EXPECT_EQ(shutdownRows.size(), 1u);
    const int probe = CreateUdpSocket();
    // Binding the SIP port on any address succeeds only if the window's socket has been closed.
    EXPECT_EQ(BindUdpSocket(probe, 0, static_cast<uint16_t>(sipPort)), 0) << "the SIP socket is still open";
    CloseSocket(probe);
    CloseSocket(rtpSocket);
}

} // namespace
} // namespace zelmora
