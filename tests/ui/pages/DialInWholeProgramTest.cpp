// The dial-in pages with the whole program: what an operator enters on the
// PBX, peer-host and ATA pages takes effect on the SIP side, with SIPp as the
// PBX, the callers and the loudspeaker station.

#include "ui/pages/ATASheet.h"
#include "ui/pages/P2PSheet.h"
#include "ui/pages/PBXInfoSheet.h"
#include "ui/pages/WholeProgramWindow.h"

#include "session/DialInCaller.h"

#include "console/ConsoleCore.h"
#include "runtime/CallState.h"
#include "session/CallSession.h"
#include "session/FlowState.h"

#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>

#include <gtest/gtest.h>

#include <fstream>

namespace zelmora {
namespace {

using test::WholeProgramWindow;

const std::string kSippFixtures = std::string(ZELMORA_FIXTURES) + "/sipp/";

template <typename Control>
Control* Find(QWidget& page, const char* name)
{
    auto* control = page.findChild<Control*>(name);
    if (control == nullptr)
        throw std::runtime_error(std::string("no control ") + name);
    return control;
}

void Click(QWidget& page, const char* button) { Find<QPushButton>(page, button)->click(); }

void Type(QWidget& page, const char* edit, const QString& text) { Find<QLineEdit>(page, edit)->setText(text); }

// How many requests of the method SIPp's message trace holds.
int RequestsIn(const std::string& trace, const std::string& method)
{
    int count = 0;
    const std::string requestLine = "\n" + method + " sip:";
    for (size_t at = trace.find(requestLine); at != std::string::npos; at = trace.find(requestLine, at + 1))
        ++count;
    return count;
}

// The whole program, logged in as an administrator.
class DialInWholeProgram : public ::testing::Test {
protected:
    DialInWholeProgram() { program.LogIn(); }

    // One SIPp station, "301" in group 10, whose RTP reaches the test.
    void AddStation() { station = program.AddStation("301", "10", stationRtp.Port()); }

    // The caller dials group 10 from 127.0.0.1, is answered once the station
    // answers, is heard at the station and hangs up; both SIPp end content.
    void ExpectCallHeardByTheStation(const std::string& scenario, const std::vector<std::string>& more = {})
    {
        ASSERT_TRUE(station);
        test::DialInCaller caller("127.0.0.1", program.folder.File("caller.log"));
        const std::string server = program.Core().GetMiscInfo().GetLocalIP();
        caller.Call(server, program.SipPort(), scenario, "10", more);
        int seat = -1;
        ASSERT_TRUE(WholeProgramWindow::RunUntil([&] {
            seat = ConnectedCallerSeat();
            return seat >= 0 || caller.sipp->HasEnded();
        }) && seat >= 0) << test::ReadFile(caller.log);

        const int rtpPort = CallerRtpPort(program.Core().GetMiscInfo().GetCallerRtpPortBase(), seat);
        EXPECT_TRUE(caller.ReachesEveryStation(server, rtpPort, {&stationRtp}));
        caller.HangUp();
        EXPECT_TRUE(WholeProgramWindow::RunUntil([&] { return caller.sipp->HasEnded() && station->HasEnded(); }));
        EXPECT_EQ(0, caller.sipp->Wait(std::chrono::seconds(5))) << test::ReadFile(caller.log);
        EXPECT_EQ(0, station->Wait(std::chrono::seconds(5))) << test::ReadFile(program.folder.File("station-301.log"));
    }

    // The seat whose dial-in caller is connected and heard live, or -1.
    int ConnectedCallerSeat()
    {
        for (int seat = 0; seat < WholeProgramWindow::kSeats; ++seat) {
            CallSession* session = program.Core().GetCallSession(seat);
            if (session != nullptr && session->GetFlow() == FLOW_P2P_LIVE &&
                session->GetLegState(CALLER_INDEX) == CONNECTED)
                return seat;
        }
        return -1;
    }

    WholeProgramWindow program;
    LoopbackPeer stationRtp;
    std::unique_ptr<test::SippProcess> station;
};

// SIPp plays the PBX: it challenges the REGISTER and checks the digest of
// extension 2001 itself, answering 200 only when it is right.
TEST_F(DialInWholeProgram, SavingThePbxPageRegistersOnceWithTheTypedCredentials)
{
    const std::string trace = program.folder.File("pbx-messages.log");
    const std::string log = program.folder.File("pbx.log");
    int pbxPort = 0;
    auto pbx = test::StartSippServer({"-sf", kSippFixtures + "pbx-accepts.xml", "-trace_msg", "-message_file", trace,
                                      "-timeout", "60s", "-nostdin"},
                                     log, pbxPort);
    ASSERT_TRUE(pbx) << test::ReadFile(log);

    auto* page = program.Show<PBXInfoSheet>("PBXInfoSheet");
    ASSERT_NE(page, nullptr);
    Click(*page, "spSkinButton40");
    Find<QCheckBox>(*page, "spSkinCheckBox9")->setChecked(true);
    Type(*page, "spSkinEdit27", "127.0.0.1");
    Find<QSpinBox>(*page, "spSkinSpinEdit1")->setValue(pbxPort);
    Type(*page, "spSkinEdit28", "2001");
    Type(*page, "spSkinEdit29", "pbx-secret");
    Find<QSpinBox>(*page, "spSkinSpinEdit2")->setValue(60);
    Click(*page, "spSkinButton36");
    EXPECT_EQ(program.form->errorBoxes, std::vector<QString>{"Successfully modified."});

    auto* state = Find<QLabel>(*page, "spSkinLabel25");
    EXPECT_TRUE(WholeProgramWindow::RunUntil([&] { return state->text().startsWith("Registered("); }, 20000))
        << state->text().toStdString() << "\n"
        << test::ReadFile(log);
    // The window's ticks go on; a second registration would start within them.
    WholeProgramWindow::RunUntil([] { return false; }, 2000);
    pbx->Kill();

    const std::string messages = test::ReadFile(trace);
    EXPECT_EQ(2, RequestsIn(messages, "REGISTER")) << messages;
    EXPECT_NE(std::string::npos, messages.find("username=\"2001\"")) << messages;
    EXPECT_TRUE(state->text().startsWith("Registered(")) << state->text().toStdString();
}

TEST_F(DialInWholeProgram, APeerHostAddedOnItsPageIsAnsweredAndHeard)
{
    auto* page = program.Show<P2PSheet>("P2PSheet");
    ASSERT_NE(page, nullptr);
    Click(*page, "spSkinButton52");
    Type(*page, "spSkinEdit48", "127.0.0.1");
    Type(*page, "spSkinEdit49", "Branch office");
    Click(*page, "spSkinButton53");
    ASSERT_EQ(program.form->errorBoxes, std::vector<QString>{"Successfully created."});

    AddStation();
    ExpectCallHeardByTheStation("dial-in-peer.xml");
}

// The account's number and password are the ones the page proposed; SIPp
// registers with them and then calls, answering the 407 with them.
TEST_F(DialInWholeProgram, AnAtaAccountCreatedOnItsPageRegistersAndIsAnsweredAfterItsChallenge)
{
    AddStation();
    auto* page = program.Show<ATASheet>("ATASheet");
    ASSERT_NE(page, nullptr);
    Click(*page, "spSkinButton58");
    const std::string account = Find<QLineEdit>(*page, "spSkinEdit50")->text().toStdString();
    const std::string password = Find<QLineEdit>(*page, "spSkinEdit58")->text().toStdString();
    Type(*page, "spSkinEdit54", "Reception");
    Click(*page, "spSkinButton59");
    ASSERT_EQ(program.form->errorBoxes, std::vector<QString>{"Successfully created."});
    ASSERT_FALSE(password.empty());

    const std::string credentials = program.folder.File("ata.csv");
    std::ofstream(credentials) << "SEQUENTIAL\n"
                               << account << ";[authentication username=" << account << " password=" << password
                               << "]\n";
    const std::string server = program.Core().GetMiscInfo().GetLocalIP();
    const std::string log = program.folder.File("ata-register.log");
    test::SippProcess registration({"sipp", server + ":" + std::to_string(program.SipPort()), "-sf",
                                    kSippFixtures + "register.xml", "-inf", credentials, "-key", "expires", "600", "-i",
                                    "127.0.0.1", "-p", "0", "-m", "1", "-timeout", "20s", "-timeout_error",
                                    "-nostdin"},
                                   log);
    ASSERT_TRUE(registration.Started());
    EXPECT_TRUE(WholeProgramWindow::RunUntil([&] { return registration.HasEnded(); }));
    EXPECT_EQ(0, registration.Wait(std::chrono::seconds(5))) << test::ReadFile(log);

    ExpectCallHeardByTheStation("dial-in-ata.xml", {"-inf", credentials});
}

} // namespace
} // namespace zelmora
