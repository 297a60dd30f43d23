/*
 * Exercises the UDP helpers against sockets bound to loopback with port 0, so the kernel picks a
 * free port that GetBoundPort reads back. Receives report a datagram's real length even when the
 * buffer is smaller, along with the sender's address and port. WakeBlockedReceive makes the next
 * receive return length 0. EnableSendErrors lets TakeSendError collect an ICMP error once, with
 * the destination it concerns, and IsUnreachableError sorts error numbers.
 */
#include "platform/UdpSocket.h"

#include "support/PortProbe.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <poll.h>

#include <cerrno>

using namespace zelmora;

TEST(UdpSocket, ParseIPv4AddressAcceptsWhatInetAddrAccepts)
{
    // Each text must parse to what inet_addr makes of the dotted form, in network byte order.
    const std::pair<const char*, const char*> accepted[] = {
        {"10.0.0.5", "10.0.0.5"},
        {"0.0.0.0", "0.0.0.0"},
        {"10.5", "10.0.0.5"}, // the short form: the last part fills the rest
        {"0x7f.0.0.1", "127.0.0.1"},
    };
    for (const auto& [text, dotted] : accepted) {
        uint32_t address = 0;
        EXPECT_TRUE(ParseIPv4Address(text, address)) << text;
        EXPECT_EQ(address, inet_addr(dotted)) << text;
    }
    for (const char* refused : {"", "255.255.255.255", "0xffffffff", "station", "1.2.3.256", "1.2.3.4.5"}) {
        // 42 marks the output: a refused text must leave it untouched.
        uint32_t address = 42;
        EXPECT_FALSE(ParseIPv4Address(refused, address)) << refused;
        EXPECT_EQ(address, 42u) << refused;
    }
}

TEST(UdpSocket, OversizedDatagramsReportTheirRealLength)
{
    const int receiver = CreateUdpSocket();
    const int sender = CreateUdpSocket();
    ASSERT_EQ(BindUdpSocket(receiver, htonl(INADDR_LOOPBACK), 0), 0);
    const uint16_t port = GetBoundPort(receiver);
    ASSERT_NE(port, 0);

    const std::string big(3000, 'x');
    ASSERT_EQ(SendDatagram(sender, htonl(INADDR_LOOPBACK), port, big.data(), big.size()), 3000);
    uint8_t buffer[16] = {};
    DatagramSender from;
    // 3000, not the 16 bytes that fit, so a caller can see that the datagram was cut.
    EXPECT_EQ(ReceiveDatagram(receiver, buffer, sizeof buffer, from), 3000);
    EXPECT_EQ(from.address, "127.0.0.1");
    EXPECT_EQ(from.port, GetBoundPort(sender));

    // After the wake, the next receive returns 0 rather than blocking.
    WakeBlockedReceive(receiver);
    EXPECT_EQ(ReceiveDatagram(receiver, buffer, sizeof buffer, from), 0);
    CloseSocket(receiver);
    CloseSocket(sender);
}

// A burst is taken in one call: every queued datagram with its real length
// (an oversized one cut short but reporting its size) and its sender, and no
// waiting once the queue is empty.
TEST(UdpSocket, ReceiveDatagramsTakesAQueuedBurstInOneCall)
{
    const int receiver = CreateUdpSocket();
    const int sender = CreateUdpSocket();
    ASSERT_EQ(BindUdpSocket(receiver, htonl(INADDR_LOOPBACK), 0), 0);
    const uint16_t port = GetBoundPort(receiver);
    for (const std::string& text : {std::string("one"), std::string(40, 'x'), std::string("three")})
        ASSERT_EQ(SendDatagram(sender, htonl(INADDR_LOOPBACK), port, text.data(), text.size()),
                  static_cast<long>(text.size()));

    uint8_t buffers[4][16] = {};
    DatagramSlot slots[4];
    for (int i = 0; i < 4; ++i)
        slots[i] = {buffers[i], sizeof buffers[i], -1, {}};
    // Three datagrams are queued, so three of the four slots fill and the call returns without
    // waiting for a fourth.
    ASSERT_EQ(ReceiveDatagrams(receiver, slots, 4), 3);
    EXPECT_EQ(slots[0].length, 3);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(buffers[0]), 3), "one");
    // 40 is the sent size, though only 16 bytes of it fit in the slot.
    EXPECT_EQ(slots[1].length, 40);
    EXPECT_EQ(slots[2].length, 5);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(buffers[2]), 5), "three");
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(slots[i].sender.address, "127.0.0.1") << i;
        EXPECT_EQ(slots[i].sender.port, GetBoundPort(sender)) << i;
    }
    EXPECT_EQ(slots[3].length, -1) << "the fourth slot is left alone";

    WakeBlockedReceive(receiver);
    // After a wake, the first slot carries length 0.
    EXPECT_GE(ReceiveDatagrams(receiver, slots, 1), 0);
    EXPECT_EQ(slots[0].length, 0);
    CloseSocket(receiver);
    CloseSocket(sender);
}

// A datagram to a loopback port where nothing listens comes back as ICMP port
// unreachable. With send errors on, the error is queued with the datagram's
// destination and taken once; without, an unconnected socket never hears of it.
TEST(UdpSocket, ASendToAClosedPortComesBackWithItsDestination)
{
    for (const bool enabled : {true, false}) {
        SCOPED_TRACE(enabled ? "send errors on" : "send errors off");
        const int sender = CreateUdpSocket();
        ASSERT_EQ(BindUdpSocket(sender, htonl(INADDR_LOOPBACK), 0), 0);
        if (enabled)
            ASSERT_EQ(EnableSendErrors(sender), 0);
        // A loopback port with nothing listening, so the send draws an ICMP port unreachable.
        const uint16_t closed = test::ClosedLoopbackPort();
        ASSERT_NE(closed, 0);

        ASSERT_EQ(SendDatagram(sender, htonl(INADDR_LOOPBACK), closed, "rtp", 3), 3);
        pollfd waiting{sender, 0, 0}; // POLLERR is always reported
        // Up to 5 s for the error to arrive when it is wanted; 200 ms is enough to show that none
        // comes when it is off.
        EXPECT_EQ(poll(&waiting, 1, enabled ? 5000 : 200), enabled ? 1 : 0);
        DatagramSender destination;
        int error = 0;
        EXPECT_EQ(TakeSendError(sender, destination, error), enabled);
        if (enabled) {
            EXPECT_EQ(destination.address, "127.0.0.1");
            EXPECT_EQ(destination.port, closed);
            EXPECT_EQ(error, ECONNREFUSED);
            EXPECT_TRUE(IsUnreachableError(error));
            EXPECT_FALSE(TakeSendError(sender, destination, error)) << "taken once";
        }
        CloseSocket(sender);
    }
}

TEST(UdpSocket, OnlyErrorsOfTheDestinationCountAsUnreachable)
{
    // Errors about the destination count as unreachable. Zero, a full queue or buffer, a too-long
    // message, and a bad socket or argument do not.
    for (const int error : {ECONNREFUSED, EHOSTUNREACH, ENETUNREACH, EACCES, EPERM})
        EXPECT_TRUE(IsUnreachableError(error)) << error;
    for (const int error : {0, EAGAIN, ENOBUFS, EMSGSIZE, EBADF, EINVAL})
        EXPECT_FALSE(IsUnreachableError(error)) << error;
}
