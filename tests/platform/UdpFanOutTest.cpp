#include "platform/UdpFanOut.h"
#include "platform/UdpSocket.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <cerrno>
#include <poll.h>
#include <unistd.h>

#include <string>
#include <vector>

using namespace zelmora;

namespace {

// A bound loopback socket closed with the test.
struct LoopbackSocket {
    LoopbackSocket()
    {
        bound = fd != -1 && BindUdpSocket(fd, htonl(INADDR_LOOPBACK), 0) == 0;
        port = bound ? GetBoundPort(fd) : 0;
    }
    ~LoopbackSocket() { CloseSocket(fd); }
    LoopbackSocket(const LoopbackSocket&) = delete;
    LoopbackSocket& operator=(const LoopbackSocket&) = delete;

    int fd = CreateUdpSocket();
    bool bound = false;
    uint16_t port = 0;
};

// The one datagram waiting at `socket`, with its sender's port; empty after
// a second without one.
std::string ReceiveOne(int socket, int& senderPort)
{
    pollfd ready{socket, POLLIN, 0};
    if (poll(&ready, 1, 1000) != 1)
        return {};
    uint8_t buffer[512];
    DatagramSender sender;
    const long length = ReceiveDatagram(socket, buffer, sizeof buffer, sender);
    senderPort = sender.port;
    return length > 0 ? std::string(reinterpret_cast<char*>(buffer), static_cast<size_t>(length)) : std::string();
}

bool NothingWaiting(int socket, int waitMs = 50)
{
    pollfd ready{socket, POLLIN, 0};
    return poll(&ready, 1, waitMs) == 0;
}

class UdpFanOutTest : public testing::TestWithParam<bool> {};

INSTANTIATE_TEST_SUITE_P(RingAndOneByOne, UdpFanOutTest, testing::Bool(),
                         [](const testing::TestParamInfo<bool>& info) { return info.param ? "Ring" : "OneByOne"; });

// More legs than one submission takes: every leg gets the same bytes, from
// its own socket, exactly once.
TEST_P(UdpFanOutTest, EveryDestinationGetsTheDatagramFromItsOwnSocket)
{
    UdpFanOut fanOut(GetParam());
    if (GetParam() && !fanOut.UsesRing())
        GTEST_SKIP() << "io_uring is not available here; the one-by-one case covers the sends";
    constexpr size_t kLegs = UdpFanOut::RingEntries + 14;
    std::vector<std::unique_ptr<LoopbackSocket>> senders, receivers;
    std::vector<UdpDestination> to;
    for (size_t leg = 0; leg < kLegs; ++leg) {
        senders.push_back(std::make_unique<LoopbackSocket>());
        receivers.push_back(std::make_unique<LoopbackSocket>());
        ASSERT_TRUE(senders.back()->bound && receivers.back()->bound);
        to.push_back({senders.back()->fd, htonl(INADDR_LOOPBACK), receivers.back()->port});
    }
    const std::string frame(172, '\x5a');

    EXPECT_EQ(fanOut.Send(frame.data(), frame.size(), to), 0);
    for (size_t leg = 0; leg < kLegs; ++leg) {
        int senderPort = 0;
        EXPECT_EQ(ReceiveOne(receivers[leg]->fd, senderPort), frame) << "leg " << leg;
        EXPECT_EQ(senderPort, senders[leg]->port) << "leg " << leg;
    }
    EXPECT_TRUE(NothingWaiting(receivers.front()->fd));
    for (size_t leg = 0; leg < kLegs; ++leg)
        EXPECT_TRUE(NothingWaiting(receivers[leg]->fd, 0)) << "leg " << leg;
}

// A leg whose socket is gone or whose peer cannot be sent to is counted,
// with its own error, and costs no other leg its datagram; the fan-out goes
// on working afterwards.
TEST_P(UdpFanOutTest, FailedSendsAreCountedAndTheOthersStillGo)
{
    UdpFanOut fanOut(GetParam());
    LoopbackSocket sender, first, last;
    const int closed = CreateUdpSocket();
    CloseSocket(closed);
    const std::vector<UdpDestination> to = {
        {sender.fd, htonl(INADDR_LOOPBACK), first.port},
        {-1, htonl(INADDR_LOOPBACK), first.port},
        {closed, htonl(INADDR_LOOPBACK), first.port},
        {sender.fd, htonl(INADDR_LOOPBACK), 0},         // port 0: refused by the kernel
        {sender.fd, htonl(INADDR_BROADCAST), first.port}, // no broadcast right
        {sender.fd, htonl(INADDR_LOOPBACK), last.port},
    };
    const std::string frame = "frame";

    std::vector<int> errors(to.size(), -1);
    EXPECT_EQ(fanOut.Send(frame.data(), frame.size(), to, errors), 4);
    EXPECT_EQ(errors, (std::vector<int>{0, EBADF, EBADF, EINVAL, EACCES, 0})) << "each send's own outcome";
    int senderPort = 0;
    EXPECT_EQ(ReceiveOne(first.fd, senderPort), frame);
    EXPECT_TRUE(NothingWaiting(first.fd));
    EXPECT_EQ(ReceiveOne(last.fd, senderPort), frame);

    const std::vector<UdpDestination> again = {{sender.fd, htonl(INADDR_LOOPBACK), last.port}};
    EXPECT_EQ(fanOut.Send("next", 4, again), 0);
    EXPECT_EQ(ReceiveOne(last.fd, senderPort), "next");
    EXPECT_EQ(fanOut.Send("none", 4, {}), 0);
    EXPECT_TRUE(NothingWaiting(last.fd));
}

} // namespace
