/*
 * Tests a UDP stack that binds one socket to a configured local address and port, runs a receive
 * thread that hands each datagram to OnUdpRecv, and sends text to a numeric address. The OpenStack
 * fixture's OpenOnLoopback must run before a test uses the socket, because every setting is
 * refused once the stack is open. ReportCapture collects the event log and the debug output, so
 * each test can count exactly what was reported. The tests cover which settings are accepted, bind
 * failures, refused sends, datagram sizes, callback exceptions and prompt teardown.
 */
#include "media/UdpStack.h"

#include "SocketTestHelpers.h"
#include "runtime/ReportCapture.h"
#include "runtime/Reporter.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <chrono>
#include <memory>
#include <stdexcept>

using namespace zelmora;

namespace {

// A stack on 127.0.0.1 at a port the kernel chooses, recording what it receives.
class OpenStack : public ::testing::Test {
protected:
    void OpenOnLoopback()
    {
        // Runs on the stack's receive thread, so it only writes to the DeliveryLog and an atomic
        // flag. Throwing on "boom" lets a test check that a callback exception is logged and that
        // the loop goes on.
        stack.OnUdpRecv = [this](const std::string& address, int port, const uint8_t* data, int length) {
            const std::string bytes(reinterpret_cast<const char*>(data), static_cast<size_t>(length));
            if (bytes == "boom")
                throw std::runtime_error("no such method");
            // The SIP socket promises a zero byte after the data.
            zeroAfterData = zeroAfterData && data[length] == 0;
            delivered.Add({0, address, port, bytes});
        };
        ASSERT_TRUE(stack.SetLocalIP("127.0.0.1"));
        // Port 0 lets the kernel pick a free port, so test runs never collide on a fixed one. The
        // chosen port is read back from the socket below.
        ASSERT_TRUE(stack.SetLocalPort(0));
        ASSERT_TRUE(stack.Open());
        // Tests send to this port, so it can only be taken after Open has bound the socket.
        port = BoundPort(stack.GetSocket());
    }

    ReportCapture capture;
    LoopbackPeer peer;
    DeliveryLog delivered;
    // Starts true and can only be cleared, so one datagram without a trailing zero fails the whole
    // test.
    std::atomic<bool> zeroAfterData{true};
    // Members are destroyed in reverse order, so the stack and its thread go before the log, the
    // flag and the capture that its callback uses.
    UdpStack stack;
    uint16_t port = 0;
};

} // namespace

// Out-of-range ports are refused even while closed. Once the stack is open, Open, SetLocalPort and
// SetLocalIP all fail and leave the bound socket as it was.
TEST_F(OpenStack, SettingsChangeOnlyWhileClosed)
{
    EXPECT_EQ(stack.GetState(), UDPSTACK_CLOSED);
    EXPECT_EQ(stack.GetSocket(), -1);
    // 65536 and -1 lie outside 0..65535.
    EXPECT_FALSE(stack.SetLocalPort(65536));
    EXPECT_FALSE(stack.SetLocalPort(-1));
    OpenOnLoopback();
    EXPECT_EQ(stack.GetState(), UDPSTACK_OPENED);

    const int socket = stack.GetSocket();
    EXPECT_FALSE(stack.Open());
    EXPECT_EQ(stack.GetSocket(), socket);
    EXPECT_EQ(stack.GetState(), UDPSTACK_OPENED);
    EXPECT_FALSE(stack.SetLocalPort(5060));
    EXPECT_FALSE(stack.SetLocalIP("127.0.0.1"));
    EXPECT_FALSE(stack.SetLocalIP(""));
    // The refused SetLocalIP calls did not rebind: the socket is still on 127.0.0.1.
    EXPECT_EQ(BoundAddress(socket).sin_addr.s_addr, htonl(INADDR_LOOPBACK));
}

TEST(UdpStack, SetLocalIPKeepsOnlyAcceptedAddresses)
{
    // One SetLocalIP input, whether it is accepted, and the address the socket is bound to
    // afterwards.
    struct Case {
        const char* text;
        bool accepted;
        in_addr_t boundTo; // host order
    };
    const Case cases[] = {
        {"", false, INADDR_ANY},                      // stored as 0.0.0.0 although refused
        {"255.255.255.255", false, INADDR_LOOPBACK},  // the old address stays
        {"loudspeaker", false, INADDR_LOOPBACK},
        {"10.0.0.5", true, 0x0A000005},
        {"127.0.0.1", true, INADDR_LOOPBACK},
    };
    for (const Case& c : cases) {
        UdpStack stack;
        ASSERT_TRUE(stack.SetLocalIP("127.0.0.1"));
        EXPECT_EQ(stack.SetLocalIP(c.text), c.accepted) << c.text;
        if (c.boundTo == 0x0A000005)
            continue; // not an address of this host: binding would fail
        // Open binds whatever SetLocalIP left stored, so the bound address reveals the stored
        // value.
        ASSERT_TRUE(stack.Open()) << c.text;
        EXPECT_EQ(ntohl(BoundAddress(stack.GetSocket()).sin_addr.s_addr), c.boundTo) << c.text;
    }
}

// Opening on a port another socket holds fails and leaves the stack closed with no socket. It
// writes exactly one error event that names UdpStack::Open and ends with the errno value of
// EADDRINUSE. The stack can still be opened again afterwards.
TEST(UdpStack, PortInUseLeavesTheStackClosedAndLogs)
{
    ReportCapture capture;
    LoopbackPeer holder;
    UdpStack stack;
    stack.SetLocalIP("127.0.0.1");
    // LoopbackPeer holds this port, so the bind fails with EADDRINUSE.
    stack.SetLocalPort(holder.Port());
    EXPECT_FALSE(stack.Open());
    EXPECT_EQ(stack.GetState(), UDPSTACK_CLOSED);
    EXPECT_EQ(stack.GetSocket(), -1);

    const auto events = capture.Events();
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0].type, EventLogType::Error);
    EXPECT_EQ(events[0].category, CATEGORY_REPORT);
    EXPECT_NE(events[0].text.find(" fn:UdpStack::Open LN:"), std::string::npos) << events[0].text;
    const std::string expectedEnd = " bind a address Error CODE:" + std::to_string(EADDRINUSE);
    EXPECT_TRUE(events[0].text.ends_with(expectedEnd)) << events[0].text;

    // A later Open may try again.
    stack.SetLocalPort(0);
    EXPECT_TRUE(stack.Open());
    EXPECT_EQ(stack.GetState(), UDPSTACK_OPENED);
}

// When the event log refuses the report, the bind failure is not lost: a single debug line from
// SendErrorToSysLog says the event could not be reported.
TEST(UdpStack, RefusedEventLogFallsBackToTheDebugOutput)
{
    ReportCapture capture;
    // From here on, the captured event log refuses writes.
    capture.BreakEventLog();
    LoopbackPeer holder;
    UdpStack stack;
    stack.SetLocalIP("127.0.0.1");
    stack.SetLocalPort(holder.Port());
    EXPECT_FALSE(stack.Open());
    const auto debug = capture.Debug();
    ASSERT_EQ(debug.size(), 1u);
    EXPECT_NE(debug[0].find("fn:UdpStack::SendErrorToSysLog"), std::string::npos) << debug[0];
    EXPECT_TRUE(debug[0].ends_with("Could not report the event.")) << debug[0];
}

// SendTo fails before Open. Afterwards it refuses an empty address, the broadcast address, a host
// name, port 0 and a port above 65535. Only the valid send reaches the peer.
TEST_F(OpenStack, SendToRefusesBadTargetsAndSendsNothing)
{
    const std::string text = "OPTIONS sip:a@127.0.0.1 SIP/2.0\r\n\r\n";
    EXPECT_FALSE(stack.SendTo("127.0.0.1", peer.Port(), text.data(), static_cast<int>(text.size())));
    OpenOnLoopback();
    for (const char* address : {"", "255.255.255.255", "station-1"})
        EXPECT_FALSE(stack.SendTo(address, peer.Port(), text.data(), static_cast<int>(text.size()))) << address;
    for (int badPort : {0, 70000})
        EXPECT_FALSE(stack.SendTo("127.0.0.1", badPort, text.data(), static_cast<int>(text.size()))) << badPort;

    ASSERT_TRUE(stack.SendTo("127.0.0.1", peer.Port(), text.data(), static_cast<int>(text.size())));
    // The first datagram to arrive is the accepted one: the refused sends sent nothing.
    EXPECT_EQ(peer.Receive(5000), text);
    // Refused sends write no debug output, so the three lines seen are the target, a Data: label
    // and the text of the one accepted send.
    const auto debug = capture.Debug();
    ASSERT_EQ(debug.size(), 3u);
    EXPECT_EQ(debug[0], "Send To Addr: 127.0.0.1:" + std::to_string(peer.Port()));
    EXPECT_EQ(debug[1], "Data:");
    EXPECT_EQ(debug[2], text);
}

// A PBX's INVITE with a long SDP runs past a few kilobytes: every datagram
// UDP can carry (65,507 bytes over IPv4) arrives whole.
TEST_F(OpenStack, DeliversTheLargestDatagramWithAZeroAfterIt)
{
    OpenOnLoopback();
    // 65507 is 65535 minus the 8-byte UDP header and the 20-byte IPv4 header.
    const std::string largest(65507, 'L');
    const std::string invite = "INVITE sip:9@127.0.0.1 SIP/2.0\r\n" + std::string(3000, 'x');
    // The empty datagram is never delivered: the first three deliveries are the invite, the
    // largest datagram and the ACK.
    peer.Send(port, "");
    peer.Send(port, invite);
    peer.Send(port, largest);
    peer.Send(port, "ACK");

    const auto datagrams = delivered.WaitFor(3);
    ASSERT_EQ(datagrams.size(), 3u);
    EXPECT_EQ(datagrams[0].bytes, invite);
    EXPECT_EQ(datagrams[1].bytes, largest);
    EXPECT_EQ(datagrams[2].bytes, "ACK");
    EXPECT_TRUE(zeroAfterData);
    EXPECT_EQ(datagrams[2].address, "127.0.0.1");
    EXPECT_EQ(datagrams[2].port, peer.Port());
    // None of these sizes caused an event to be logged.
    EXPECT_TRUE(capture.Events().empty());
}

// Twenty datagrams that all throw yield exactly one exception event, and the BYE after them is
// still delivered.
TEST_F(OpenStack, ACallbackExceptionIsLoggedAndTheLoopGoesOn)
{
    OpenOnLoopback();
    for (int i = 0; i < 20; ++i)
        peer.Send(port, "boom");
    peer.Send(port, "BYE");
    const auto datagrams = delivered.WaitFor(1);
    ASSERT_EQ(datagrams.size(), 1u);
    EXPECT_EQ(datagrams[0].bytes, "BYE");

    const auto events = capture.Events();
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0].category, CATEGORY_EXCEPTION);
    // The event names HUdpThread::Execute as the place where it was caught and ends with the
    // exception's message.
    EXPECT_NE(events[0].text.find(" fn:HUdpThread::Execute LN:"), std::string::npos) << events[0].text;
    EXPECT_TRUE(events[0].text.ends_with(" no such method")) << events[0].text;
}

// With no OnUdpRecv set, the stack must still take datagrams off the socket, which WaitUntilRead
// checks.
TEST(UdpStack, WithoutACallbackDatagramsAreReadAndDiscarded)
{
    LoopbackPeer peer;
    UdpStack stack;
    stack.SetLocalIP("127.0.0.1");
    ASSERT_TRUE(stack.Open());
    for (int i = 0; i < 3; ++i)
        peer.Send(BoundPort(stack.GetSocket()), "REGISTER");
    EXPECT_TRUE(WaitUntilRead(stack.GetSocket()));
}

// The one real-time check of the receive thread: deleting the stack must not
// wait for a datagram that never comes.
TEST(UdpStack, DeletingTheStackEndsABlockedRead)
{
    LoopbackPeer peer;
    DeliveryLog delivered;
    auto stack = std::make_unique<UdpStack>();
    stack->OnUdpRecv = [&](const std::string& address, int port, const uint8_t* data, int length) {
        delivered.Add({0, address, port, std::string(reinterpret_cast<const char*>(data), static_cast<size_t>(length))});
    };
    stack->SetLocalIP("127.0.0.1");
    ASSERT_TRUE(stack->Open());
    peer.Send(BoundPort(stack->GetSocket()), "OPTIONS");
    ASSERT_EQ(delivered.WaitFor(1).size(), 1u); // the thread is back in its read

    const auto start = std::chrono::steady_clock::now();
    // The destructor must end the blocked read even though no datagram comes. One second allows
    // for scheduling delays but not for waiting on a datagram.
    stack.reset();
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(1));
}
