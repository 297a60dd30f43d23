// The legs' RTP sockets when their planned ports cannot be had: another
// program holds a port, or the program has no descriptor left.

#include "CallerHarness.h"
#include "RtpBytes.h"
#include "SessionHarness.h"
#include "StationAnswer.h"
#include "media/SocketTestHelpers.h"
#include "platform/EventLog.h"
#include "session/BroadcastKind.h"
#include "support/NoDescriptorsLeft.h"
#include "support/RtpPortBlock.h"
#include "support/SystemLogLines.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <mutex>
#include <thread>

using namespace zelmora;
using namespace zelmora::test;

namespace {

using Probe = CallSessionProbe;

// A port held on every address by a socket of "another program".
class HeldPort {
public:
    explicit HeldPort(int port)
    {
        m_socket = ::socket(AF_INET, SOCK_DGRAM, 0);
        sockaddr_in local{};
        local.sin_family = AF_INET;
        local.sin_port = htons(static_cast<uint16_t>(port));
        if (m_socket < 0 || ::bind(m_socket, reinterpret_cast<sockaddr*>(&local), sizeof local) != 0)
            throw std::runtime_error("the port could not be held");
    }
    ~HeldPort() { ::close(m_socket); }
    HeldPort(const HeldPort&) = delete;
    HeldPort& operator=(const HeldPort&) = delete;

private:
    int m_socket = -1;
};

int CountContaining(const std::vector<std::string>& lines, const std::string& text)
{
    return static_cast<int>(std::count_if(lines.begin(), lines.end(), [&](const std::string& line) {
        return line.find(text) != std::string::npos;
    }));
}

// The port of the offer's "m=audio" line; -1 without one.
int OfferedPort(const std::string& invite)
{
    const size_t at = invite.find("m=audio ");
    return at == std::string::npos ? -1 : std::stoi(invite.substr(at + 8));
}

// A station row as the set-up's query returns it: reached at 127.0.0.1:5060.
DatabaseRow StationRow(const std::string& number)
{
    return DatabaseRow({number, number, "127.0.0.1", "5060", "", "", "127.0.0.1", "5060", "30",
                        "Station " + number});
}

// A session of seat 0 with two station legs whose ports are leased; its
// sockets open when the test resumes it.
class LegSocketSession {
public:
    LegSocketSession() : h(0, 2)
    {
        if (!LeaseRtpPorts(ports, 2))
            throw std::runtime_error("no free block of ports");
        h.misc.SetCallerRtpPortBase(ports.callerBase);
        h.misc.SetCalledRtpPortBase(ports.calledBase);
    }
    ~LegSocketSession() { h.session->Terminate(); }

    int PlannedPort(int leg) const { return CalledRtpPort(ports.calledBase, 0, leg); }

    RtpPortBlock ports; // declared first: leased until the session has closed its sockets
    SessionHarness h;
};

} // namespace

// Another program holds the second leg's port: the leg binds another, its
// INVITE offers that one, and the station hears the page like the first.
TEST(LegSocket, ALegWhosePortIsTakenOffersThePortItBoundAndIsHeard)
{
    LegSocketSession s;
    const HeldPort holder(s.PlannedPort(1));
    SystemLogLines systemLog;
    CallSession& session = *s.h.session;
    session.Resume();
    LoopbackPeer first, second;
    Probe::SetFlow(session, FLOW_DIRECT_LIVE);
    Probe::CustomerInfo(session).BroadcastKind = DIRECT_STATIONS_BROADCAST;
    s.h.PrepareStationLeg(0, "301", "127.0.0.1", 5060);
    s.h.PrepareStationLeg(1, "302", "127.0.0.1", 5060);
    Probe::InviteStation(session, 0);
    Probe::InviteStation(session, 1);

    const std::vector<std::string> invites = SentStarting(s.h, "INVITE ");
    ASSERT_EQ(invites.size(), 2u);
    EXPECT_EQ(OfferedPort(invites[0]), s.PlannedPort(0));
    const int offered = OfferedPort(invites[1]);
    EXPECT_NE(offered, s.PlannedPort(1));
    EXPECT_EQ(offered, BoundPort(Probe::SocketOf(session, 1)));
    // The seat monitor shows the ports the legs are bound to.
    EXPECT_EQ(session.GetLocalRtpPort(0), s.PlannedPort(0));
    EXPECT_EQ(session.GetLocalRtpPort(1), offered);
    EXPECT_EQ(session.GetLocalRtpPort(CALLER_INDEX), CallerRtpPort(s.ports.callerBase, 0));
    const std::string failure = "RTP port " + std::to_string(s.PlannedPort(1)) + " could not be bound";
    EXPECT_EQ(CountContaining(s.h.reports.Errors(), failure), 1);
    EXPECT_EQ(systemLog.Count(failure), 1);

    Answer(s.h, 0, Answer200WithPcma("127.0.0.1", first.Port()));
    Answer(s.h, 1, Answer200WithPcma("127.0.0.1", second.Port()));
    ASSERT_EQ(session.GetLegState(1), CONNECTED);
    const std::string frame(160, 'a');
    Probe::SendWaveDataToCalled(session, reinterpret_cast<const uint8_t*>(frame.data()), 160);
    for (LoopbackPeer* station : {&first, &second}) {
        const auto packet = station->Receive(2000);
        ASSERT_TRUE(packet);
        EXPECT_EQ(8, (*packet)[1] & 0x7F);
        EXPECT_EQ(packet->substr(12), frame);
    }
    // The station's own RTP reaches the leg at the port offered.
    second.Send(static_cast<uint16_t>(offered), RtpBytes(8, 1, 160, std::string(160, 'x')));
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (session.GetDialog(1).GetReceivedPackets() < 1 && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    EXPECT_EQ(session.GetDialog(1).GetReceivedPackets(), 1);
}

// No socket can be had for the second leg, at start nor at the broadcast:
// its station is never invited, and the broadcast names it among its failed
// stations with the reason; each failure names the port.
TEST(LegSocket, AStationWhoseLegHasNoSocketIsLeftOutAndNamedWithTheReason)
{
    if (kSanitizerNeedsDescriptors)
        GTEST_SKIP() << "the sanitizer's run-time needs descriptors of its own";
    LegSocketSession s;
    SystemLogLines systemLog;
    CallSession& session = *s.h.session;
    int invited = 0;
    {
        const NoDescriptorsLeft exhausted(1); // the first leg's socket, and no more
        session.Resume();
        Probe::SetFlow(session, FLOW_DIRECT_INVITING);
        Probe::CustomerInfo(session).BroadcastKind = DIRECT_STATIONS_BROADCAST;
        invited = Probe::SetUpDirectStationLegs(session, {StationRow("301"), StationRow("302")});
    }

    EXPECT_EQ(invited, 1);
    EXPECT_NE(Probe::SocketOf(session, 0), -1);
    EXPECT_EQ(Probe::SocketOf(session, 1), -1);
    EXPECT_EQ(session.GetLegState(0), CALL_OUT);
    EXPECT_EQ(session.GetLegState(1), IDLE);
    EXPECT_EQ(SentStarting(s.h, "INVITE ").size(), 1u);
    const CallSessionCustomerInfo& info = Probe::CustomerInfo(session);
    EXPECT_EQ(info.DirectStationNames, "Station 301");
    EXPECT_EQ(info.DirectFailedStations, "Station 302 (no RTP port)");
    // Once when the session opened its sockets, once more at the broadcast.
    const std::string failure = "RTP port " + std::to_string(s.PlannedPort(1)) + ": no socket: ";
    EXPECT_EQ(CountContaining(s.h.reports.Errors(), failure), 2);
    EXPECT_EQ(systemLog.Count(failure), 2);

    // With descriptors free again, the next broadcast's set-up opens the leg's socket.
    Probe::SetLegState(session, 0, IDLE);
    EXPECT_EQ(Probe::SetUpDirectStationLegs(session, {StationRow("301"), StationRow("302")}), 2);
    EXPECT_NE(Probe::SocketOf(session, 1), -1);
}

// A caller is never answered with a port that no socket holds: without one
// the INVITE is refused at once.
TEST(LegSocket, ACallerIsRefusedWhileTheCallerLegHasNoSocket)
{
    if (kSanitizerNeedsDescriptors)
        GTEST_SKIP() << "the sanitizer's run-time needs descriptors of its own";
    RtpPortBlock ports;
    ASSERT_TRUE(LeaseRtpPorts(ports, 3, 3));
    CallerHarness h;
    h.misc.SetCallerRtpPortBase(ports.callerBase);
    h.misc.SetCalledRtpPortBase(ports.calledBase);
    {
        const NoDescriptorsLeft exhausted(3); // the three station legs' sockets, none for the caller
        h.session->Resume();
        Probe::SetLegState(*h.session, CALLER_INDEX, INCOMING);
        h.FromCaller(Invite());
    }
    EXPECT_EQ(Probe::SocketOf(*h.session, CALLER_INDEX), -1);
    EXPECT_EQ(h.SentStartLines(), std::vector<std::string>{"SIP/2.0 503 Service Unavailable"});
    EXPECT_EQ(CountContaining(h.reports.Errors(),
                              "RTP port " + std::to_string(CallerRtpPort(ports.callerBase, 2)) + ": no socket: "),
              2);
    h.session->Terminate();
}
