#pragma once

#include <netinet/in.h>

#include <cstddef>
#include <cstdint>
#include <string>

namespace zelmora {

// Thin stand-ins for the IPv4 UDP socket calls. A socket is a plain
// descriptor (-1 for none) so that other threads can send on it while its
// owner's thread reads it. Calls that can fail return 0 or the errno value,
// or -1 with errno set where the system call returns a count.

// The sender of a received datagram.
struct DatagramSender {
    std::string address; // dotted text
    int port = 0;        // host order
};

// Dotted IPv4 text to a network-order address, accepting what inet_addr
// accepts ("10.0.0.5", also the short and hexadecimal forms). An empty text,
// a word and 255.255.255.255 are refused: inet_addr cannot tell the all-ones
// address from a failure, and callers rely on that refusal.
bool ParseIPv4Address(const std::string& text, uint32_t& address);

// The socket address of a network-order IPv4 address and a host-order port.
sockaddr_in MakeSocketAddress(uint32_t address, uint16_t port);

// A new IPv4 UDP socket, or -1 with errno set.
int CreateUdpSocket();
// 0, or the errno of the failing bind.
int BindUdpSocket(int socket, uint32_t address, uint16_t port);
// 0, or the errno of the failing setsockopt.
int SetSocketOption(int socket, int level, int name, int value);
// The port the socket is bound to (the kernel's choice after binding port 0); 0 when unknown.
uint16_t GetBoundPort(int socket);

// Sends one datagram with no flags: the bytes sent, or -1 with errno set.
long SendDatagram(int socket, uint32_t address, uint16_t port, const void* data, size_t length);

// Reads one datagram, blocking, into at most `capacity` bytes. Returns the
// datagram's full length, which exceeds `capacity` when the datagram did not
// fit and was cut short, so that callers can drop it instead of reading a
// truncated one; -1 on failure; 0 for an empty datagram and after
// WakeBlockedReceive.
long ReceiveDatagram(int socket, uint8_t* buffer, size_t capacity, DatagramSender& sender);

// One datagram of ReceiveDatagrams: the buffer to fill, then what came.
struct DatagramSlot {
    uint8_t* buffer = nullptr;
    size_t capacity = 0;
    long length = 0; // as ReceiveDatagram returns it
    DatagramSender sender;
};

// Reads up to `count` datagrams (at most ReceiveBatchMax) in one call: waits
// for the first as ReceiveDatagram does, then takes only those already
// queued, so a burst costs one system call instead of one each. Returns how
// many slots were filled, -1 on failure; after WakeBlockedReceive the
// filled slots hold length 0.
constexpr int ReceiveBatchMax = 16;
int ReceiveDatagrams(int socket, DatagramSlot* slots, int count);

// Asks the kernel to queue the errors that come back for the socket's sends
// (ICMP port or host unreachable and the like), which an unconnected UDP
// socket is otherwise never told of. A queued error also makes the socket's
// next receive, or its next send, fail once with that error. 0, or the errno.
int EnableSendErrors(int socket);

// Takes one queued send error without waiting: where the failed datagram was
// going and the error. False when none is queued.
bool TakeSendError(int socket, DatagramSender& destination, int& error);

// A send error that says the destination cannot be reached (refused,
// unreachable, forbidden), as opposed to a local shortage such as a full
// send buffer.
bool IsUnreachableError(int error);

// Ends a receive blocked on another thread, and makes every later one return
// 0 at once. Closing the descriptor would not wake the reader on Linux.
void WakeBlockedReceive(int socket);

void CloseSocket(int socket);

} // namespace zelmora
