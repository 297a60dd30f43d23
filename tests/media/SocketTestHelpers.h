#pragma once

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <optional>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

namespace zelmora {

// A UDP socket on 127.0.0.1 at a port the kernel chose (or the one given):
// the far end of the socket tests, and the holder of a port that nobody else
// can then bind.
class LoopbackPeer {
public:
    // Any address of 127.0.0.0/8 will do: 127.0.0.2 stands for a stranger.
    explicit LoopbackPeer(const char* address = "127.0.0.1", uint16_t port = 0)
    {
        // Not inherited by the programs a test starts (SIPp): a peer the test closes is closed.
        m_socket = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
        sockaddr_in local{};
        local.sin_family = AF_INET;
        local.sin_port = htons(port);
        ::inet_pton(AF_INET, address, &local.sin_addr);
        if (m_socket < 0 || ::bind(m_socket, reinterpret_cast<sockaddr*>(&local), sizeof local) != 0)
            throw std::runtime_error("loopback peer: no socket");
        socklen_t length = sizeof local;
        ::getsockname(m_socket, reinterpret_cast<sockaddr*>(&local), &length);
        m_port = ntohs(local.sin_port);
    }
    ~LoopbackPeer() { ::close(m_socket); }
    LoopbackPeer(const LoopbackPeer&) = delete;
    LoopbackPeer& operator=(const LoopbackPeer&) = delete;

    uint16_t Port() const { return m_port; }

    void Send(uint16_t port, const std::string& bytes) const
    {
        sockaddr_in to{};
        to.sin_family = AF_INET;
        to.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        to.sin_port = htons(port);
        if (::sendto(m_socket, bytes.data(), bytes.size(), 0, reinterpret_cast<sockaddr*>(&to), sizeof to) !=
            static_cast<long>(bytes.size()))
            throw std::runtime_error("loopback peer: send failed");
    }

    // The next datagram, or nothing after timeoutMs.
    std::optional<std::string> Receive(int timeoutMs) const
    {
        pollfd waiting{m_socket, POLLIN, 0};
        if (::poll(&waiting, 1, timeoutMs) != 1)
            return std::nullopt;
        std::string bytes(65536, '\0');
        const long length = ::recv(m_socket, bytes.data(), bytes.size(), 0);
        bytes.resize(static_cast<size_t>(std::max(length, 0L)));
        return bytes;
    }

private:
    int m_socket = -1;
    uint16_t m_port = 0;
};

// The local port and address a socket is bound to.
inline sockaddr_in BoundAddress(int socket)
{
    sockaddr_in local{};
    socklen_t length = sizeof local;
    ::getsockname(socket, reinterpret_cast<sockaddr*>(&local), &length);
    return local;
}

inline uint16_t BoundPort(int socket)
{
    return ntohs(BoundAddress(socket).sin_port);
}

// Waits until the socket's reader has taken every queued datagram; false
// after five seconds. Polls the queue itself, so it ends as soon as the
// condition holds.
inline bool WaitUntilRead(int socket)
{
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    int pending = 1;
    while (::ioctl(socket, FIONREAD, &pending) == 0 && pending > 0) {
        if (std::chrono::steady_clock::now() > deadline)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return pending == 0;
}

// What a receive callback was handed, collected across threads.
class DeliveryLog {
public:
    struct Datagram {
        int index = 0;
        std::string address;
        int port = 0;
        std::string bytes;
    };

    void Add(Datagram datagram)
    {
        {
            std::lock_guard guard(m_lock);
            m_datagrams.push_back(std::move(datagram));
        }
        m_changed.notify_all();
    }

    // Everything delivered once at least `count` datagrams have come (or after five seconds).
    std::vector<Datagram> WaitFor(size_t count)
    {
        std::unique_lock guard(m_lock);
        m_changed.wait_for(guard, std::chrono::seconds(5), [&] { return m_datagrams.size() >= count; });
        return m_datagrams;
    }

    // Everything delivered once a datagram holding `bytes` has come (or after five seconds).
    std::vector<Datagram> WaitForBytes(const std::string& bytes)
    {
        std::unique_lock guard(m_lock);
        m_changed.wait_for(guard, std::chrono::seconds(5), [&] {
            return std::any_of(m_datagrams.begin(), m_datagrams.end(),
                               [&](const Datagram& datagram) { return datagram.bytes == bytes; });
        });
        return m_datagrams;
    }

private:
    std::mutex m_lock;
    std::condition_variable m_changed;
    std::vector<Datagram> m_datagrams;
};

} // namespace zelmora
