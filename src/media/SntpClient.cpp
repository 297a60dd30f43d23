#include "media/SntpClient.h"

#include "platform/RandomBytes.h"
#include "platform/UdpSocket.h"

#include <arpa/inet.h>
#include <netdb.h>
#include <poll.h>
#include <sys/socket.h>

#include <array>
#include <cstring>

namespace zelmora {
namespace {

__extension__ typedef __int128 Int128;

constexpr uint64_t kSecondsFrom1900To1970 = 2208988800ULL;
constexpr int64_t kNanosecondsPerSecond = 1000000000;
// A wait is cut into slices so that a stop request is seen soon.
constexpr int kWaitSliceMs = 100;

constexpr uint8_t kVersion = 4;
constexpr uint8_t kModeClient = 3;
constexpr uint8_t kModeServer = 4;
constexpr uint8_t kLeapAlarm = 3;
constexpr size_t kOriginateOffset = 24;
constexpr size_t kReceiveOffset = 32;
constexpr size_t kTransmitOffset = 40;

uint64_t ReadTimestamp(const uint8_t* packet, size_t offset)
{
    uint64_t value = 0;
    for (size_t index = 0; index < 8; ++index)
        value = (value << 8) | packet[offset + index];
    return value;
}

void WriteTimestamp(uint8_t* packet, size_t offset, uint64_t value)
{
    for (size_t index = 8; index-- > 0;) {
        packet[offset + index] = static_cast<uint8_t>(value);
        value >>= 8;
    }
}

// The difference of two NTP timestamps in 32.32 fixed point. Taken modulo
// 2^64, it stays right across the NTP era boundary for any difference of
// less than 68 years.
int64_t Difference(uint64_t later, uint64_t earlier)
{
    return static_cast<int64_t>(later - earlier);
}

std::optional<uint32_t> ResolveIPv4(const std::string& server)
{
    addrinfo hints{};
    hints.ai_family = AF_INET;
    hints.ai_socktype = SOCK_DGRAM;
    addrinfo* found = nullptr;
    if (getaddrinfo(server.c_str(), nullptr, &hints, &found) != 0 || found == nullptr)
        return std::nullopt;
    const uint32_t address = reinterpret_cast<const sockaddr_in*>(found->ai_addr)->sin_addr.s_addr;
    freeaddrinfo(found);
    return address;
}

// A reply that may set the clock: checked as the class comment says.
bool IsValidReply(const uint8_t* packet, uint64_t transmitted)
{
    const uint8_t leap = packet[0] >> 6;
    const uint8_t mode = packet[0] & 0x07;
    const uint8_t stratum = packet[1];
    return leap != kLeapAlarm && mode == kModeServer && stratum >= 1 && stratum <= 15 &&
           ReadTimestamp(packet, kOriginateOffset) == transmitted && ReadTimestamp(packet, kTransmitOffset) != 0;
}

// The server's time minus the local one from the four timestamps: request
// sent (t1), received by the server (t2), reply sent (t3) and received (t4).
std::chrono::nanoseconds Offset(uint64_t t1, uint64_t t2, uint64_t t3, uint64_t t4)
{
    const Int128 twiceOffset = static_cast<Int128>(Difference(t2, t1)) + Difference(t3, t4);
    // 32.32 fixed point, halved.
    const Int128 nanoseconds = twiceOffset * kNanosecondsPerSecond / (Int128{1} << 33);
    return std::chrono::nanoseconds(static_cast<int64_t>(nanoseconds));
}

} // namespace

SntpClient::SntpClient(WallClock clock, StopCheck stopRequested)
    : m_clock(std::move(clock)), m_stopRequested(std::move(stopRequested))
{
}

uint64_t SntpClient::ToNtpTimestamp(std::chrono::system_clock::time_point when)
{
    const int64_t nanoseconds =
        std::chrono::duration_cast<std::chrono::nanoseconds>(when.time_since_epoch()).count();
    int64_t seconds = nanoseconds / kNanosecondsPerSecond;
    int64_t fraction = nanoseconds % kNanosecondsPerSecond;
    if (fraction < 0) {
        fraction += kNanosecondsPerSecond;
        --seconds;
    }
    const uint64_t ntpSeconds = static_cast<uint64_t>(seconds) + kSecondsFrom1900To1970;
    const uint64_t ntpFraction = (static_cast<uint64_t>(fraction) << 32) / kNanosecondsPerSecond;
    return (ntpSeconds << 32) | ntpFraction;
}

std::optional<std::chrono::nanoseconds> SntpClient::QueryOffset(const std::string& server, int port,
                                                                int timeoutMs) const
{
    const std::optional<uint32_t> address = ResolveIPv4(server);
    if (!address)
        return std::nullopt;
    const int socket = CreateUdpSocket();
    if (socket < 0)
        return std::nullopt;
    // The low 16 bits of the fraction (15 microseconds) are random, so that a
    // reply must have seen the request to echo its transmit time.
    const std::string noise = RandomBytes(2);
    const uint64_t transmitted = (ToNtpTimestamp(m_clock()) & ~uint64_t{0xFFFF}) |
                                 (static_cast<uint64_t>(static_cast<uint8_t>(noise[0])) << 8) |
                                 static_cast<uint8_t>(noise[1]);
    std::array<uint8_t, kPacketSize> request{};
    request[0] = static_cast<uint8_t>(kVersion << 3 | kModeClient);
    WriteTimestamp(request.data(), kTransmitOffset, transmitted);
    std::optional<std::chrono::nanoseconds> offset;
    if (SendDatagram(socket, *address, static_cast<uint16_t>(port), request.data(), request.size()) ==
        static_cast<long>(request.size()))
        offset = AwaitReply(socket, *address, port, transmitted, timeoutMs);
    CloseSocket(socket);
    return offset;
}

std::optional<std::chrono::nanoseconds> SntpClient::AwaitReply(int socket, uint32_t serverAddress, int port,
                                                               uint64_t transmitted, int timeoutMs) const
{
    char serverText[INET_ADDRSTRLEN] = {};
    inet_ntop(AF_INET, &serverAddress, serverText, sizeof serverText);
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    std::array<uint8_t, 512> reply{};
    while (!m_stopRequested()) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0)
            break;
        pollfd waiting{socket, POLLIN, 0};
        if (poll(&waiting, 1, static_cast<int>(std::min<int64_t>(left.count(), kWaitSliceMs))) <= 0)
            continue;
        DatagramSender sender;
        const long length = ReceiveDatagram(socket, reply.data(), reply.size(), sender);
        if (length < static_cast<long>(kPacketSize) || length > static_cast<long>(reply.size()))
            continue;
        if (sender.address != serverText || sender.port != port || !IsValidReply(reply.data(), transmitted))
            continue;
        // The checks above take no measurable time: this is the arrival time.
        const uint64_t received = ToNtpTimestamp(m_clock());
        return Offset(transmitted, ReadTimestamp(reply.data(), kReceiveOffset),
                      ReadTimestamp(reply.data(), kTransmitOffset), received);
    }
    return std::nullopt;
}

} // namespace zelmora
