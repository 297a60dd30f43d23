#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>

namespace zelmora {

// Where one datagram of a fan-out goes: from `socket` to address:port, the
// address in network order as SendDatagram takes it, the port in host order.
struct UdpDestination {
    int socket = -1;
    uint32_t address = 0;
    uint16_t port = 0;
};

// Sends one datagram to many peers, each from its own socket. A station leg
// must send from the port its signalling named, so the kernel cannot take a
// frame as one socket's batch; where io_uring is available the whole frame
// still goes down in one system call, else (a kernel or a container that
// refuses io_uring) one sendto each. Neither waits for buffer space: a
// datagram that does not fit is dropped and counted, as an audio frame that
// comes late is worth nothing and the next leg must not wait for it.
//
// Not thread-safe: the owner serialises Send.
class UdpFanOut {
public:
    // Datagrams handed to the kernel per system call.
    static constexpr unsigned RingEntries = 256;

    // Without `useRing`, or when io_uring cannot be set up, every datagram
    // has its own sendto.
    explicit UdpFanOut(bool useRing = true);
    ~UdpFanOut();
    UdpFanOut(const UdpFanOut&) = delete;
    UdpFanOut& operator=(const UdpFanOut&) = delete;

    // Sends `length` bytes of `data` to every destination in order. Returns
    // how many datagrams were not sent. When `errors` is given (as long as
    // `to`), errors[i] becomes 0 or the errno of the send to to[i]. When it
    // returns, the kernel holds no pointer into `data` or `to`.
    int Send(const void* data, size_t length, std::span<const UdpDestination> to, std::span<int> errors = {});
    bool UsesRing() const { return m_ring != nullptr; }

private:
    struct Ring;

    int SendByRing(const void* data, size_t length, std::span<const UdpDestination> to, std::span<int> errors);
    static int SendOneByOne(const void* data, size_t length, std::span<const UdpDestination> to,
                            std::span<int> errors);

    std::unique_ptr<Ring> m_ring;
};

} // namespace zelmora
