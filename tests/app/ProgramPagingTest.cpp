// Pages through the built program, started as an operator starts it: a
// trusted peer (SIPp from 127.0.0.1) dials group 10 and the group's SIPp
// stations hear the peer, while the RTP ports the program plans are held by
// another program or by a second copy of this one in another folder.

#include "ProgramProcess.h"

#include "config/ConfigDatabase.h"
#include "config/SqlValue.h"
#include "console/SippStation.h"
#include "media/SocketTestHelpers.h"
#include "platform/HostAddresses.h"
#include "session/DialInCaller.h"
#include "session/SessionConstants.h"
#include "support/RtpPortBlock.h"
#include "support/TempFolder.h"

#include <gtest/gtest.h>

#include <csignal>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace zelmora {
namespace {

using test::ProgramProcess;
using test::ReadFile;
using test::TempFolder;

constexpr auto kPagingStartLimit = std::chrono::seconds(60); // generous: CI runs every suite at once
constexpr auto kPagingStopLimit = std::chrono::seconds(30);
constexpr int kPagingSeats = 5;
constexpr int kPagingLegs = 2;

// Polls the condition until it holds or a minute has passed; whether it held.
bool PollUntil(const std::function<bool()>& condition)
{
    const auto deadline = std::chrono::steady_clock::now() + kPagingStartLimit;
    for (;;) {
        if (condition())
            return true;
        if (std::chrono::steady_clock::now() >= deadline)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
}

// The port that the "m=audio" line of the first message holding `start`
// names in SIPp's message trace; 0 while there is none.
int TracedMediaPort(const std::string& traceFile, const std::string& start)
{
    const std::string trace = ReadFile(traceFile);
    const size_t message = trace.find(start);
    const size_t media = message == std::string::npos ? message : trace.find("m=audio ", message);
    return media == std::string::npos ? 0 : std::stoi(trace.substr(media + 8));
}

// Every RTP port the program plans at its default bases (five seats, two
// station legs each), held on every address by "another program" for as
// long as it lives. A port that another test's program still holds is
// waited for.
class PlannedPortsHolder {
public:
    PlannedPortsHolder()
    {
        for (const int port : test::SessionPorts(CALLER_RTP_PORT_BASE, CALLED_RTP_PORT_BASE, kPagingLegs,
                                                 kPagingSeats)) {
            int socket = -1;
            PollUntil([&] {
                socket = CreateUdpSocket();
                if (BindUdpSocket(socket, 0, static_cast<uint16_t>(port)) == 0)
                    return true;
                CloseSocket(socket);
                return false;
            });
            if (GetBoundPort(socket) != port)
                throw std::runtime_error("port " + std::to_string(port) + " could not be held");
            m_sockets.push_back(socket);
        }
    }
    ~PlannedPortsHolder()
    {
        for (const int socket : m_sockets)
            CloseSocket(socket);
    }
    PlannedPortsHolder(const PlannedPortsHolder&) = delete;
    PlannedPortsHolder& operator=(const PlannedPortsHolder&) = delete;

private:
    std::vector<int> m_sockets;
};

// A station of group 10: its SIPp and the RTP end whose port its answer names.
struct PagedStation {
    std::unique_ptr<LoopbackPeer> rtp;
    std::unique_ptr<test::SippProcess> sipp;
    std::string log;
    std::string messages;
};

// The built program in a folder of its own: a new "Config.a", clock
// synchronisation off, two station legs per seat, a free SIP port, the peer
// host 127.0.0.1 trusted, and group 10.
class PagedProgram {
public:
    PagedProgram()
    {
        ProgramProcess maker;
        if (!maker.Start(ZELMORA_MAKE_CONFIG, {folder.Path()}, {{"ZELMORA_ADMIN_PASSWORD", "admin-test"}},
                         folder.File("make-config.log")) ||
            maker.Wait(std::chrono::seconds(30)) != 0)
            throw std::runtime_error("no configuration: " + maker.Output());
        // Logs on, into a folder that exists, as an installation has it.
        std::filesystem::create_directory(folder.File("Logs"));
        std::ofstream(folder.File("history.ini")) << "[SNTP]\nActive=0\n[SYSTEM]\nLog=1\nCalledLegCount=" << kPagingLegs
                                                  << "\n";
        const std::vector<std::string> addresses = GetHostIPv4Addresses();
        if (addresses.empty())
            throw std::runtime_error("this host has no IPv4 address");
        sipPort = test::FreeLoopbackPort();
        Database().Execute("INSERT INTO SysParameter (LocalIP,LocalPort) VALUES (?,?)", {addresses.front(), sipPort});
        Database().Execute("INSERT INTO DMZ (HostAddr,HostName,UseState,Volume,DefaultVolume) VALUES (?,?,?,?,?)",
                           {"127.0.0.1", "Branch office", SqlBool(true), 30, SqlBool(true)});
        Database().Execute("INSERT OR REPLACE INTO GroupInfo (GroupID,Name) VALUES (?,?)", {"10", "Hall"});
    }

    ConfigDatabase& Database()
    {
        if (!m_database)
            m_database = std::make_unique<ConfigDatabase>(folder.File("Config.a"));
        return *m_database;
    }

    // Station `number` of group 10, signalling from `address`; its answer
    // names `answerAddress` when one is given.
    PagedStation& AddStation(const std::string& number, const std::string& address = "127.0.0.1",
                             const std::string& answerAddress = "")
    {
        PagedStation station{std::make_unique<LoopbackPeer>(address.c_str()), nullptr,
                             folder.File("station-" + number + ".log"),
                             folder.File("station-" + number + "-messages.log")};
        station.sipp = test::StartSippStation(Database(), sipPort, number, "10", station.rtp->Port(), station.log, 2,
                                              station.messages, "station.xml", address, answerAddress);
        stations.push_back(std::move(station));
        return stations.back();
    }

    // Starts the program; true once its SIP port is bound.
    bool Start()
    {
        m_database.reset();
        return program.Start(ZELMORA_PROGRAM, {},
                             {{"ZELMORA_HOME", folder.Path() + "/"},
                              {"QT_QPA_PLATFORM", "offscreen"},
                              {"ALSA_CONFIG_PATH", ZELMORA_FIXTURES "/asound-test.conf"}},
                             folder.File("program.log")) &&
               PollUntil([&] { return !test::CanBind(sipPort); });
    }

    // The peer dials group 10; true once the program has answered it. SIPp
    // takes its media ports from ones that were free a moment ago and ends at
    // once when one has been taken since: the peer then dials again. So it
    // does when it dialled before the call sessions were up (the SIP port
    // opens first, and a call finds no seat until then), which on a loaded
    // machine or a sanitizer build takes seconds.
    bool Dial(const std::string& scenario = "dial-in-peer.xml", const std::string& number = "10")
    {
        const auto deadline = std::chrono::steady_clock::now() + kPagingStartLimit;
        for (int attempt = 0; attempt < 20 && std::chrono::steady_clock::now() < deadline; ++attempt) {
            caller = std::make_unique<test::DialInCaller>("127.0.0.1", folder.File("caller.log"));
            caller->Call("127.0.0.1", sipPort, scenario, number, {"-trace_msg", "-message_file", CallerMessages()});
            if (PollUntil([&] { return CallerRtpPort() != 0 || caller->sipp->HasEnded(); }) && CallerRtpPort() != 0)
                return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(500));
        }
        return false;
    }

    // The caller's RTP port as the program's answer names it.
    int CallerRtpPort() const { return TracedMediaPort(CallerMessages(), "SIP/2.0 200 OK"); }

    // The peer speaks until every station that has an RTP end has heard it unchanged.
    bool HeardByEveryStation()
    {
        std::vector<LoopbackPeer*> ends;
        for (PagedStation& station : stations) {
            if (station.rtp)
                ends.push_back(station.rtp.get());
        }
        return caller->ReachesEveryStation("127.0.0.1", CallerRtpPort(), ends);
    }

    // The peer hangs up; the caller's and every station's SIPp end content,
    // and the program stops on SIGTERM.
    void ExpectHangUpAndStop()
    {
        caller->HangUp();
        EXPECT_EQ(0, caller->sipp->Wait(std::chrono::seconds(30))) << ReadFile(caller->log);
        for (PagedStation& station : stations)
            EXPECT_EQ(0, station.sipp->Wait(std::chrono::seconds(30))) << ReadFile(station.log);
        program.Signal(SIGTERM);
        EXPECT_EQ(0, program.Wait(kPagingStopLimit)) << program.Output();
    }

    // The caller is the PBX, not a trusted peer: its voice menu asks for the password 4711.
    void MakeTheCallerThePbx()
    {
        Database().Execute("DELETE FROM DMZ");
        Database().Execute("UPDATE PBXInfo SET ServerIP=?,IvrInspect=?,IvrPassword=?",
                           {"127.0.0.1", SqlBool(true), "4711"});
    }

    // The text of every log file under "Logs" whose name starts with the prefix.
    std::string LogText(const std::string& prefix) const
    {
        std::string text;
        for (const auto& entry : std::filesystem::recursive_directory_iterator(folder.File("Logs")))
            if (entry.path().filename().string().starts_with(prefix))
                text += ReadFile(entry.path().string());
        return text;
    }

    // The error log's lines (every file under "Logs") that hold the text.
    std::vector<std::string> ErrorLogLines(const std::string& text) const
    {
        std::vector<std::string> lines;
        for (const auto& entry : std::filesystem::recursive_directory_iterator(folder.File("Logs"))) {
            std::istringstream file(ReadFile(entry.path().string()));
            for (std::string line; std::getline(file, line);)
                if (line.find(text) != std::string::npos)
                    lines.push_back(line);
        }
        return lines;
    }

    TempFolder folder;
    int sipPort = 0;
    std::vector<PagedStation> stations;
    ProgramProcess program;
    std::unique_ptr<test::DialInCaller> caller;

private:
    std::string CallerMessages() const { return folder.File("caller-messages.log"); }

    std::unique_ptr<ConfigDatabase> m_database;
};

} // namespace

// Another program holds every RTP port the program plans: its legs bind
// others, the peer is answered with the port its leg holds, both stations
// hear it, and the error log names each port that was taken.
TEST(ProgramPaging, BothStationsHearAPageWhileThePlannedRtpPortsAreHeld)
{
    const PlannedPortsHolder holder;
    PagedProgram paged;
    paged.AddStation("301");
    paged.AddStation("302");
    ASSERT_TRUE(paged.Start()) << paged.program.Output();
    ASSERT_TRUE(paged.Dial()) << ReadFile(paged.caller->log) << paged.program.Output();

    EXPECT_GE(paged.CallerRtpPort(), 32768) << "not a port the system handed out";
    EXPECT_TRUE(paged.HeardByEveryStation()) << paged.program.Output();
    paged.ExpectHangUpAndStop();
    for (const int port : {CallerRtpPort(CALLER_RTP_PORT_BASE, 0), CalledRtpPort(CALLED_RTP_PORT_BASE, 0, 1)})
        EXPECT_EQ(1u, paged.ErrorLogLines("RTP port " + std::to_string(port) + " could not be bound").size())
            << port;
}

// A second copy in another folder, with its own SIP port, starts while the
// first holds the planned ports; both page their own stations at once.
TEST(ProgramPaging, TwoCopiesInTwoFoldersPageTheirOwnStationsAtOnce)
{
    PagedProgram first;
    PagedProgram second;
    for (PagedProgram* paged : {&first, &second}) {
        paged->AddStation("301");
        paged->AddStation("302");
    }
    ASSERT_TRUE(first.Start()) << first.program.Output();
    // The last socket the first copy opens is its last seat's caller socket.
    const int lastPlanned = CallerRtpPort(CALLER_RTP_PORT_BASE, kPagingSeats - 1);
    ASSERT_TRUE(PollUntil([&] { return !test::CanBind(lastPlanned); }));
    ASSERT_TRUE(second.Start()) << second.program.Output();
    ASSERT_TRUE(first.Dial()) << ReadFile(first.caller->log) << first.program.Output();
    ASSERT_TRUE(second.Dial()) << ReadFile(second.caller->log) << second.program.Output();

    EXPECT_NE(first.CallerRtpPort(), second.CallerRtpPort());
    EXPECT_TRUE(first.HeardByEveryStation()) << first.program.Output();
    EXPECT_TRUE(second.HeardByEveryStation()) << second.program.Output();
    first.ExpectHangUpAndStop();
    second.ExpectHangUpAndStop();
}

// A station behind NAT: it signals and speaks from 127.0.0.7 but its answer
// names 127.0.0.250, where the test listens to nothing. Its first RTP packet
// to the port the program offered it brings it the page.
TEST(ProgramPaging, AStationWhoseAnswerNamesAnotherAddressHearsThePageAfterItsFirstPacket)
{
    PagedProgram paged;
    PagedStation& station = paged.AddStation("303", "127.0.0.7", "127.0.0.250");
    ASSERT_TRUE(paged.Start()) << paged.program.Output();
    ASSERT_TRUE(paged.Dial()) << ReadFile(paged.caller->log) << paged.program.Output();

    const int legPort = TracedMediaPort(station.messages, "INVITE sip:");
    ASSERT_NE(legPort, 0) << ReadFile(station.messages);
    station.rtp->Send(static_cast<uint16_t>(legPort), test::RtpBytes(8, 1, 160, std::string(160, 'x')));
    EXPECT_TRUE(paged.HeardByEveryStation()) << paged.program.Output();
    paged.ExpectHangUpAndStop();
}

// A receive-only station behind NAT: it registered from 127.0.0.7 naming
// its private address 127.0.0.250 as Contact host, signals from 127.0.0.7,
// names 127.0.0.250 in its answer and never sends RTP. The page reaches it
// at 127.0.0.7, the answer's port.
TEST(ProgramPaging, AReceiveOnlyStationBehindNatHearsThePage)
{
    PagedProgram paged;
    paged.AddStation("304", "127.0.0.7", "127.0.0.250");
    paged.Database().Execute("UPDATE DeviceLists SET HostInfo=?,RecvAddr=?,RecvPort=HostPort WHERE CustomerNO=?",
                             {"127.0.0.250", "127.0.0.7", "304"});
    ASSERT_TRUE(paged.Start()) << paged.program.Output();
    ASSERT_TRUE(paged.Dial()) << ReadFile(paged.caller->log) << paged.program.Output();

    EXPECT_TRUE(paged.HeardByEveryStation()) << paged.program.Output();
    paged.ExpectHangUpAndStop();
    const DatabaseRows rows = paged.Database().Query("SELECT FailureTarget FROM BroadcastLog");
    ASSERT_EQ(1u, rows.size());
    EXPECT_EQ("", rows[0].Text(0)) << "reached, so not among the failed";
}

// The same station, but nothing listens at the port its answer names: the
// page relayed to it comes back refused, and the broadcast's row names it,
// with the reason, among the failed stations. The station beside it that
// hears the page is not named.
TEST(ProgramPaging, AReceiveOnlyStationBehindNatThatCannotBeReachedIsNamedUnreachable)
{
    PagedProgram paged;
    paged.AddStation("301");
    PagedStation& unreachable = paged.AddStation("305", "127.0.0.7", "127.0.0.250");
    paged.Database().Execute("UPDATE DeviceLists SET HostInfo=?,RecvAddr=?,RecvPort=HostPort WHERE CustomerNO=?",
                             {"127.0.0.250", "127.0.0.7", "305"});
    unreachable.rtp.reset();
    ASSERT_TRUE(paged.Start()) << paged.program.Output();
    ASSERT_TRUE(paged.Dial()) << ReadFile(paged.caller->log) << paged.program.Output();

    // Half a second of speech: every round is at least one more frame relayed to both stations.
    for (int round = 0; round < 25; ++round) {
        ASSERT_TRUE(paged.HeardByEveryStation()) << paged.program.Output();
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    paged.ExpectHangUpAndStop();
    const DatabaseRows rows = paged.Database().Query("SELECT FailureTarget FROM BroadcastLog");
    ASSERT_EQ(1u, rows.size());
    EXPECT_EQ("Station 305 (unreachable)", rows[0].Text(0));
}

// The PBX calls and types the menu password 4711 and "#", then group 10
// and "#", by INFO requests, with the logs on. The IP-message log holds the
// PBX's INFO requests in full but none of the keys. Before the PBX speaks from
// the address its SIP and SDP name, audio from another address reaches its
// leg: it is dropped, and the event log names where it came from and, as the
// call ends, how much was dropped.
TEST(ProgramPaging, ThePbxsMenuKeysStayOutOfTheIpLogAndAudioFromAnotherAddressIsNamed)
{
    PagedProgram paged;
    paged.MakeTheCallerThePbx();
    paged.AddStation("301");
    ASSERT_TRUE(paged.Start()) << paged.program.Output();
    ASSERT_TRUE(paged.Dial("voice-menu-info.xml", "9000")) << ReadFile(paged.caller->log) << paged.program.Output();

    // The leg takes audio once the PBX has acknowledged the answer: until the
    // line is there, one more datagram from elsewhere now and then.
    LoopbackPeer elsewhere("127.0.0.3");
    const std::string droppedLine =
        "Caller RTP dropped from 127.0.0.3:" + std::to_string(elsewhere.Port()) + ": not an address of the leg.";
    uint16_t sequence = 0;
    EXPECT_TRUE(PollUntil([&] {
        ++sequence;
        elsewhere.Send(static_cast<uint16_t>(paged.CallerRtpPort()),
                       test::RtpBytes(8, sequence, 160u * sequence, std::string(160, 'e')));
        return paged.LogText("Evn_").find(droppedLine) != std::string::npos;
    }));
    EXPECT_TRUE(paged.HeardByEveryStation()) << paged.program.Output();
    paged.ExpectHangUpAndStop();

    const std::string ipLog = paged.LogText("IP_");
    for (int cseq = 2; cseq <= 9; ++cseq)
        EXPECT_NE(ipLog.find("CSeq: " + std::to_string(cseq) + " INFO\r\n"), std::string::npos) << cseq;
    EXPECT_GE(test::CountOf(ipLog, "Signal=*\r\n"), 6) << ipLog;
    for (const char key : std::string("47110"))
        EXPECT_EQ(ipLog.find(std::string("Signal=") + key), std::string::npos) << key;

    const std::string events = paged.LogText("Evn_");
    EXPECT_EQ(test::CountOf(events, droppedLine), 1) << events;
    EXPECT_EQ(test::CountOf(events, "Caller RTP dropped from other addresses: "), 1) << events;
}

} // namespace zelmora
