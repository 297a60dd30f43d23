#include "SessionHarness.h"

#include "media/UdpStack.h"
#include "platform/UdpSocket.h"
#include "registration/SippProcess.h"
#include "runtime/TextHelpers.h"
#include "session/BroadcastKind.h"
#include "sipstack/SipLineText.h"
#include "support/TextFile.h"

#include <gtest/gtest.h>

#include <condition_variable>
#include <deque>

using namespace zelmora;
using namespace zelmora::test;

namespace {

using Probe = CallSessionProbe;

const std::string kSippFixtures = std::string(ZELMORA_FIXTURES) + "/sipp/";
const std::string kLoopback = "127.0.0.1";

// The session's SIP socket on 127.0.0.1: what the session sends goes out
// from it, and what arrives waits in a queue until the test's thread hands
// it to the session, as the console's dispatch would.
class SessionSipSocket {
public:
    struct Datagram {
        std::string Address;
        int Port = 0;
        std::string Text;
    };

    SessionSipSocket()
    {
        m_stack.SetLocalIP(kLoopback);
        m_stack.SetLocalPort(0);
        m_stack.OnUdpRecv = [this](const std::string& address, int port, const uint8_t* data, int length) {
            std::lock_guard guard(m_lock);
            m_received.push_back({address, port, std::string(reinterpret_cast<const char*>(data),
                                                             static_cast<size_t>(length))});
            m_arrived.notify_one();
        };
        if (!m_stack.Open())
            throw std::runtime_error("the session's SIP socket did not open");
    }

    int Port() { return GetBoundPort(m_stack.GetSocket()); }

    void Send(const std::string& address, const std::string& message, int port)
    {
        std::lock_guard guard(m_sendLock);
        m_stack.SendTo(address, port, message.data(), static_cast<int>(message.size()));
    }

    // The next datagram, waiting at most 100 ms for it.
    bool Next(Datagram& datagram)
    {
        std::unique_lock guard(m_lock);
        if (!m_arrived.wait_for(guard, std::chrono::milliseconds(100), [this] { return !m_received.empty(); }))
            return false;
        datagram = std::move(m_received.front());
        m_received.pop_front();
        return true;
    }

private:
    std::mutex m_lock;
    std::condition_variable m_arrived;
    std::deque<Datagram> m_received;
    std::mutex m_sendLock;
    UdpStack m_stack;
};

std::string CallIdOf(const std::string& text)
{
    for (const std::string& line : SplitLines(text)) {
        if (auto value = ValueAfterHeaderName(line, "call-id"); value || (value = ValueAfterHeaderName(line, "i")))
            return TrimText(*value);
    }
    return "";
}

// Three SIPp stations on 127.0.0.1 and a session of three station legs.
class StationSippTest : public ::testing::Test {
protected:
    StationSippTest()
    {
        CallSession::Wiring wiring = harness.MakeWiring(2);
        wiring.OnSend = [this](const std::string& address, const std::string& message, int port) {
            socket.Send(address, message, port);
        };
        harness.session = std::make_unique<CallSession>(wiring);
    }

    CallSession& Session() { return *harness.session; }

    // Starts the station's SIPp and prepares its leg.
    bool StartStation(int leg, const std::string& user, const std::string& scenario)
    {
        const std::string log = harness.folder.File("station-" + user + ".log");
        int port = 0;
        auto sipp = StartSippServer(
            {"-sf", kSippFixtures + scenario, "-key", "answer_rtp_port", std::to_string(FreeLoopbackPort()), "-m", "2", "-timeout", "30s", "-timeout_error", "-nostdin"}, log, port);
        if (!sipp) {
            ADD_FAILURE() << "SIPp did not start listening:\n" << ReadFile(log);
            return false;
        }
        stations.push_back({std::move(sipp), log});
        harness.PrepareStationLeg(leg, user, kLoopback, port, kLoopback, socket.Port());
        return true;
    }

    // The set-up's volume MESSAGE (a call of its own) and the INVITE.
    void Invite(int leg)
    {
        SipUaDialogState& dialog = Session().GetDialog(leg);
        const std::string callID = dialog.GetCallID();
        dialog.SetCallID("volume-" + callID);
        dialog.IncLocalCSeq();
        dialog.NewBranch();
        Probe::SetVolumeMessageToCalled(Session(), leg, 35);
        dialog.SetCallID(callID);
        Probe::InviteStation(Session(), leg);
    }

    // Hands what arrives to the session until `done` holds; false after 15 s.
    bool PumpUntil(const std::function<bool()>& done)
    {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(15);
        while (!done()) {
            if (std::chrono::steady_clock::now() > deadline)
                return false;
            SessionSipSocket::Datagram datagram;
            if (!socket.Next(datagram))
                continue;
            const bool response = datagram.Text.starts_with("SIP/2.0 ");
            harness.Handle(response ? SIP_RESPONSE_EVENT : SIP_REQUEST_EVENT, CallIdOf(datagram.Text),
                           datagram.Address, datagram.Port, datagram.Text);
        }
        return true;
    }

    struct Station {
        std::unique_ptr<SippProcess> sipp;
        std::string log;
    };

    SessionHarness harness{2, 3};
    SessionSipSocket socket;
    std::vector<Station> stations;
};

} // namespace

TEST_F(StationSippTest, TwoStationsConnectAndAreHungUpABusyOneFails)
{
    ASSERT_TRUE(StartStation(0, "301", "station.xml"));
    ASSERT_TRUE(StartStation(1, "302", "station.xml"));
    ASSERT_TRUE(StartStation(2, "303", "station-busy.xml"));
    Probe::SetFlow(Session(), FLOW_DIRECT_INVITING);
    Probe::CustomerInfo(Session()).BroadcastKind = DIRECT_GROUPS_BROADCAST;
    for (int leg = 0; leg < 3; ++leg)
        Invite(leg);

    ASSERT_TRUE(PumpUntil([&] {
        return Session().GetLegState(0) == CONNECTED && Session().GetLegState(1) == CONNECTED &&
               Session().GetLegState(2) == IDLE;
    })) << "legs: " << int(Session().GetLegState(0)) << " " << int(Session().GetLegState(1)) << " "
        << int(Session().GetLegState(2));
    EXPECT_EQ("Station 303", Session().GetCustomerInfo().DirectFailedStations);
    EXPECT_EQ(8, Session().GetDialog(0).GetPayloadType());
    EXPECT_EQ(kLoopback, Session().GetDialog(1).GetRemoteRtpAddress());
    EXPECT_EQ("-2", harness.console.StationSounds().at("301"));

    // The broadcast ends: both stations get BYE and answer it.
    harness.Handle(CALL_DISCONNECT_EVENT);
    EXPECT_EQ(DISCONNECTING, Session().GetLegState(0));
    ASSERT_TRUE(PumpUntil([&] { return Session().GetLegState(0) == IDLE && Session().GetLegState(1) == IDLE; }));
    EXPECT_TRUE(harness.console.StationSounds().empty());

    for (Station& station : stations) {
        const int status = station.sipp->Wait(std::chrono::seconds(20));
        EXPECT_EQ(0, status) << ReadFile(station.log);
    }
}
