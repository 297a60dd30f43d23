#pragma once

#include <stdexcept>
#include <string>

#include <netinet/in.h>

namespace zelmora {

// The UDP channel's socket: one datagram per report line, from a local port
// to a remote host and port. The socket is bound and the host looked up once
// for each local port and host name, on the first line that needs them, and
// the outcome is remembered: a failed set-up is reported by the first line
// only, and the lines after it are not sent until the settings change (the
// default local ports below 1024 cannot be bound without privilege; the
// other channels go on all the same).
// Not thread-safe: the owning reporter calls it under its lock.
class ReportUdpSender {
public:
    ReportUdpSender() = default;
    ~ReportUdpSender();
    ReportUdpSender(const ReportUdpSender&) = delete;
    ReportUdpSender& operator=(const ReportUdpSender&) = delete;

    // A failed bind or host look-up.
    class SetUpError : public std::runtime_error {
    public:
        using std::runtime_error::runtime_error;
    };

    // Throws SetUpError when the socket cannot be bound or the host not found
    // (once per local port and host), std::runtime_error when the datagram
    // was not sent.
    void Send(int localPort, const std::string& remoteHost, int remotePort, const std::string& datagram);

private:
    void SetUp(int localPort, const std::string& remoteHost);
    void BindLocalPort(int localPort);
    void ResolveRemoteHost(const std::string& remoteHost);
    void CloseSocket();

    int m_socket = -1;
    // The settings of the last set-up, and whether it worked.
    bool m_setUpTried = false;
    bool m_setUpFailed = false;
    int m_localPort = -1;
    std::string m_remoteHost;
    in_addr m_remoteAddress{};
};

} // namespace zelmora
