#pragma once

#include <string>

#include <netinet/in.h>

namespace zelmora {

// The UDP channel's socket: one datagram per report line, from a local port
// to a remote host and port. The socket is bound anew only when the local
// port changes, and the host is looked up again only when its name changes.
// Not thread-safe: the owning reporter calls it under its lock.
class ReportUdpSender {
public:
    ReportUdpSender() = default;
    ~ReportUdpSender();
    ReportUdpSender(const ReportUdpSender&) = delete;
    ReportUdpSender& operator=(const ReportUdpSender&) = delete;

    // Throws std::runtime_error when the socket cannot be bound, the host
    // not found or the datagram not sent.
    void Send(int localPort, const std::string& remoteHost, int remotePort, const std::string& datagram);

private:
    void BindLocalPort(int localPort);
    void ResolveRemoteHost(const std::string& remoteHost);
    void CloseSocket();

    int m_socket = -1;
    int m_localPort = -1;
    std::string m_remoteHost;
    in_addr m_remoteAddress{};
};

} // namespace zelmora
