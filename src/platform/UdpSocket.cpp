#include "platform/UdpSocket.h"

#include <algorithm>
#include <arpa/inet.h>
#include <cerrno>
#include <cstring>
#include <linux/errqueue.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

namespace zelmora {
namespace {

DatagramSender SenderOf(const sockaddr_in& remote)
{
    char text[INET_ADDRSTRLEN] = {};
    ::inet_ntop(AF_INET, &remote.sin_addr, text, sizeof text);
    return {text, ntohs(remote.sin_port)};
}

} // namespace

sockaddr_in MakeSocketAddress(uint32_t address, uint16_t port)
{
    sockaddr_in socketAddress{};
    socketAddress.sin_family = AF_INET;
    socketAddress.sin_addr.s_addr = address;
    socketAddress.sin_port = htons(port);
    return socketAddress;
}

bool ParseIPv4Address(const std::string& text, uint32_t& address)
{
    in_addr parsed{};
    // inet_aton reads the same forms as inet_addr without folding failures into all-ones.
    if (text.empty() || inet_aton(text.c_str(), &parsed) == 0 || parsed.s_addr == INADDR_NONE)
        return false;
    address = parsed.s_addr;
    return true;
}

int CreateUdpSocket()
{
    return ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, IPPROTO_UDP);
}

int BindUdpSocket(int socket, uint32_t address, uint16_t port)
{
    const sockaddr_in local = MakeSocketAddress(address, port);
    if (::bind(socket, reinterpret_cast<const sockaddr*>(&local), sizeof local) != 0)
        return errno;
    return 0;
}

int SetSocketOption(int socket, int level, int name, int value)
{
    if (::setsockopt(socket, level, name, &value, sizeof value) != 0)
        return errno;
    return 0;
}

uint16_t GetBoundPort(int socket)
{
    sockaddr_in local{};
    socklen_t length = sizeof local;
    if (::getsockname(socket, reinterpret_cast<sockaddr*>(&local), &length) != 0)
        return 0;
    return ntohs(local.sin_port);
}

long SendDatagram(int socket, uint32_t address, uint16_t port, const void* data, size_t length)
{
    const sockaddr_in remote = MakeSocketAddress(address, port);
    return ::sendto(socket, data, length, 0, reinterpret_cast<const sockaddr*>(&remote), sizeof remote);
}

long ReceiveDatagram(int socket, uint8_t* buffer, size_t capacity, DatagramSender& sender)
{
    sockaddr_in remote{};
    socklen_t remoteLength = sizeof remote;
    // MSG_TRUNC makes the call return the datagram's real length.
    const long length =
        ::recvfrom(socket, buffer, capacity, MSG_TRUNC, reinterpret_cast<sockaddr*>(&remote), &remoteLength);
    if (length > 0)
        sender = SenderOf(remote);
    return length;
}

int ReceiveDatagrams(int socket, DatagramSlot* slots, int count)
{
    count = std::clamp(count, 0, ReceiveBatchMax);
    mmsghdr messages[ReceiveBatchMax] = {};
    iovec parts[ReceiveBatchMax] = {};
    sockaddr_in remotes[ReceiveBatchMax] = {};
    for (int i = 0; i < count; ++i) {
        parts[i] = {slots[i].buffer, slots[i].capacity};
        messages[i].msg_hdr.msg_iov = &parts[i];
        messages[i].msg_hdr.msg_iovlen = 1;
        messages[i].msg_hdr.msg_name = &remotes[i];
        messages[i].msg_hdr.msg_namelen = sizeof remotes[i];
    }
    // MSG_TRUNC makes each length the datagram's real one.
    const int received = ::recvmmsg(socket, messages, static_cast<unsigned>(count), MSG_WAITFORONE | MSG_TRUNC, nullptr);
    for (int i = 0; i < received; ++i) {
        slots[i].length = static_cast<long>(messages[i].msg_len);
        if (slots[i].length > 0)
            slots[i].sender = SenderOf(remotes[i]);
    }
    return received;
}

int EnableSendErrors(int socket)
{
    return SetSocketOption(socket, IPPROTO_IP, IP_RECVERR, 1);
}

bool TakeSendError(int socket, DatagramSender& destination, int& error)
{
    sockaddr_in remote{};
    alignas(cmsghdr) char control[256];
    msghdr message{};
    message.msg_name = &remote;
    message.msg_namelen = sizeof remote;
    message.msg_control = control;
    message.msg_controllen = sizeof control;
    // The failed datagram's own bytes are of no use: they are left unread.
    if (::recvmsg(socket, &message, MSG_ERRQUEUE | MSG_DONTWAIT) < 0)
        return false;
    for (cmsghdr* part = CMSG_FIRSTHDR(&message); part != nullptr; part = CMSG_NXTHDR(&message, part)) {
        if (part->cmsg_level != IPPROTO_IP || part->cmsg_type != IP_RECVERR)
            continue;
        sock_extended_err extended{};
        std::memcpy(&extended, CMSG_DATA(part), sizeof extended);
        destination = SenderOf(remote);
        error = static_cast<int>(extended.ee_errno);
        return true;
    }
    // An entry without its report: taken, and told as an error of no kind.
    destination = SenderOf(remote);
    error = 0;
    return true;
}

bool IsUnreachableError(int error)
{
    switch (error) {
    case ECONNREFUSED: // ICMP port unreachable
    case EHOSTUNREACH:
    case EHOSTDOWN:
    case ENETUNREACH:
    case ENETDOWN:
    case ENONET:
    case ENOPROTOOPT: // ICMP protocol unreachable
    case EACCES:
    case EPERM: // refused by a local packet filter
        return true;
    default:
        return false;
    }
}

void WakeBlockedReceive(int socket)
{
    // On an unconnected UDP socket this reports ENOTCONN, yet it marks the
    // socket shut and wakes every reader, which is all that is wanted here.
    ::shutdown(socket, SHUT_RDWR);
}

void CloseSocket(int socket)
{
    ::close(socket);
}

} // namespace zelmora
