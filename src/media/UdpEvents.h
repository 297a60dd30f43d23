#pragma once

#include <cstdint>
#include <functional>
#include <string>

namespace zelmora {

// Delivery of one received datagram: the sender's dotted IPv4 address, its
// port in host order, the bytes and their count. Called on the receiving
// thread; the bytes are valid only during the call. The SIP socket always
// puts a zero byte after them, so they may be read as text; an RTP socket
// does not.
using TUdpRecvEvent = std::function<void(const std::string& address, int port, const uint8_t* data, int length)>;

// The send path of the SIP senders (call sessions, registrar workers, the
// PBX client): remote address, message text, remote port. Called on the
// sending thread.
using TUdpSendEvent = std::function<void(const std::string& address, const std::string& message, int port)>;

// Delivery of one RTP datagram with the leg number first; otherwise as TUdpRecvEvent.
using TUdpRecvIndexEvent =
    std::function<void(int index, const std::string& address, int port, const uint8_t* data, int length)>;

// A send that the network turned back (ICMP port or host unreachable and the
// like): the leg number, the address and port the datagram was sent to, and
// the errno it stands for. Called on the receiving thread.
using TUdpSendErrorEvent = std::function<void(int index, const std::string& address, int port, int error)>;

} // namespace zelmora
