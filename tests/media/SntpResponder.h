#pragma once

#include "media/SntpClient.h"
#include "platform/UdpSocket.h"

#include <poll.h>

#include <array>
#include <atomic>
#include <chrono>
#include <mutex>
#include <stdexcept>
#include <string>
#include <thread>

namespace zelmora::test {

// An SNTP server on a loopback address for the clock-synchronisation tests,
// answering as the test says: a genuine reply, a silent server, or one of the
// forgeries the client must refuse. Its clock runs Offset ahead of the
// client's: it stamps the request received 2 ms and the reply sent 8 ms after
// the client's transmit time, as if each way took 2 ms and the server held
// the request 6 ms. So a client whose clock reads 10 ms later at the reply
// than at the request measures exactly Offset, however the threads are
// scheduled.
class SntpResponder {
public:
    struct Shape {
        std::chrono::nanoseconds Offset{0};
        bool Silent = false;
        uint8_t Mode = 4;
        uint8_t Stratum = 2;
        uint8_t Leap = 0;
        bool EchoTransmitTime = true;
        bool ZeroTransmitTime = false;
        size_t Length = SntpClient::kPacketSize;
        // The reply leaves from another socket of the same address (another port).
        bool FromAnotherPort = false;
        // A genuine reply follows the shaped one.
        bool ThenGenuine = false;
    };

    // `port` 0: the kernel chooses. Throws when the address cannot be bound.
    SntpResponder(const std::string& address, int port, Shape shape) : m_shape(shape)
    {
        uint32_t binary = 0;
        ParseIPv4Address(address, binary);
        m_socket = CreateUdpSocket();
        m_otherSocket = CreateUdpSocket();
        if (BindUdpSocket(m_socket, binary, static_cast<uint16_t>(port)) != 0 ||
            BindUdpSocket(m_otherSocket, binary, 0) != 0) {
            CloseSocket(m_socket);
            CloseSocket(m_otherSocket);
            throw std::runtime_error("SNTP responder: " + address + " could not be bound");
        }
        m_thread = std::thread([this] { Serve(); });
    }
    ~SntpResponder()
    {
        m_stop = true;
        m_thread.join();
        CloseSocket(m_socket);
        CloseSocket(m_otherSocket);
    }
    SntpResponder(const SntpResponder&) = delete;
    SntpResponder& operator=(const SntpResponder&) = delete;

    int Port() const { return GetBoundPort(m_socket); }
    int Requests() const { return m_requests; }

private:
    static constexpr auto kReceivedAfter = std::chrono::milliseconds(2);
    static constexpr auto kSentAfter = std::chrono::milliseconds(8);

    void Serve()
    {
        std::array<uint8_t, 512> request{};
        while (!m_stop) {
            pollfd waiting{m_socket, POLLIN, 0};
            if (poll(&waiting, 1, 20) <= 0)
                continue;
            DatagramSender sender;
            const long length = ReceiveDatagram(m_socket, request.data(), request.size(), sender);
            if (length < static_cast<long>(SntpClient::kPacketSize))
                continue;
            ++m_requests;
            if (m_shape.Silent)
                continue;
            uint32_t client = 0;
            ParseIPv4Address(sender.address, client);
            const uint64_t transmitTime = Read(request.data(), 40);
            const auto forged = Reply(m_shape, transmitTime);
            SendDatagram(m_shape.FromAnotherPort ? m_otherSocket : m_socket, client,
                         static_cast<uint16_t>(sender.port), forged.data(), m_shape.Length);
            if (m_shape.ThenGenuine) {
                const auto genuine = Reply(Shape{m_shape.Offset}, transmitTime);
                SendDatagram(m_socket, client, static_cast<uint16_t>(sender.port), genuine.data(),
                             SntpClient::kPacketSize);
            }
        }
    }

    // The NTP timestamp `after` the client's transmit time, on the server's clock.
    uint64_t ServerTime(uint64_t transmitTime, std::chrono::nanoseconds after) const
    {
        constexpr int64_t kNanosecondsPerSecond = 1000000000;
        const int64_t nanoseconds = (m_shape.Offset + after).count();
        const int64_t units = (nanoseconds / kNanosecondsPerSecond) * (int64_t{1} << 32) +
                              (nanoseconds % kNanosecondsPerSecond) * (int64_t{1} << 32) / kNanosecondsPerSecond;
        return transmitTime + static_cast<uint64_t>(units);
    }

    std::array<uint8_t, 64> Reply(const Shape& shape, uint64_t transmitTime) const
    {
        std::array<uint8_t, 64> reply{};
        reply[0] = static_cast<uint8_t>(shape.Leap << 6 | 4 << 3 | shape.Mode);
        reply[1] = shape.Stratum;
        Write(reply.data(), 24, shape.EchoTransmitTime ? transmitTime : transmitTime + 1);
        Write(reply.data(), 32, ServerTime(transmitTime, kReceivedAfter));
        Write(reply.data(), 40, shape.ZeroTransmitTime ? 0 : ServerTime(transmitTime, kSentAfter));
        return reply;
    }

    static uint64_t Read(const uint8_t* packet, size_t offset)
    {
        uint64_t value = 0;
        for (size_t index = 0; index < 8; ++index)
            value = (value << 8) | packet[offset + index];
        return value;
    }
    static void Write(uint8_t* packet, size_t offset, uint64_t value)
    {
        for (size_t index = 8; index-- > 0;) {
            packet[offset + index] = static_cast<uint8_t>(value);
            value >>= 8;
        }
    }

    const Shape m_shape;
    int m_socket = -1;
    int m_otherSocket = -1;
    std::atomic<bool> m_stop{false};
    std::atomic<int> m_requests{0};
    std::thread m_thread;
};

} // namespace zelmora::test
