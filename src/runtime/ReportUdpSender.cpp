/*
 * Send sets up the socket lazily through SetUp, which binds the local port and then resolves the
 * host. It repeats the set-up only when the local port or host name differs from the last attempt,
 * and remembers whether that attempt failed. Every datagram goes out with sendto to the resolved
 * address and the remote port of that call.
 */
#include "runtime/ReportUdpSender.h"

#include <cerrno>
#include <cstring>
#include <stdexcept>

#include <netdb.h>
#include <sys/socket.h>
#include <unistd.h>

namespace zelmora {
namespace {

std::runtime_error SystemError(const std::string& what)
{
    // Called right after the failing system call, so errno still holds that call's error.
    return std::runtime_error(what + ": " + std::strerror(errno));
}

} // namespace

ReportUdpSender::~ReportUdpSender()
{
    CloseSocket();
}

void ReportUdpSender::Send(int localPort, const std::string& remoteHost, int remotePort, const std::string& datagram)
{
    // The remote port is not part of the set-up, so changing it takes effect on the next datagram
    // without rebinding.
    if (!m_setUpTried || localPort != m_localPort || remoteHost != m_remoteHost)
        SetUp(localPort, remoteHost);
    else if (m_setUpFailed)
        return;

    sockaddr_in to{};
    to.sin_family = AF_INET;
    to.sin_addr = m_remoteAddress;
    // ReportInfo keeps its ports within 0..65535, so this cast does not wrap for values set
    // through it.
    to.sin_port = htons(static_cast<uint16_t>(remotePort));
    if (sendto(m_socket, datagram.data(), datagram.size(), 0, reinterpret_cast<const sockaddr*>(&to), sizeof to) < 0)
        throw SystemError("sendto");
}

void ReportUdpSender::SetUp(int localPort, const std::string& remoteHost)
{
    CloseSocket();
    m_setUpTried = true;
    // Marked failed before trying, so any throw leaves the flag set. It is cleared only after both
    // steps succeed.
    m_setUpFailed = true;
    // The settings are recorded even when the set-up fails, so later calls with the same settings
    // return silently instead of retrying.
    m_localPort = localPort;
    m_remoteHost = remoteHost;
    try {
        BindLocalPort(localPort);
        ResolveRemoteHost(remoteHost);
    } catch (const std::runtime_error& error) {
        CloseSocket();
        // Rethrown as SetUpError so the caller can tell a set-up failure, which is reported once
        // per setting, from a single failed datagram.
        throw SetUpError(error.what());
    }
    m_setUpFailed = false;
}

void ReportUdpSender::BindLocalPort(int localPort)
{
    m_socket = socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    if (m_socket < 0)
        throw SystemError("socket");
    sockaddr_in local{};
    local.sin_family = AF_INET;
    local.sin_addr.s_addr = htonl(INADDR_ANY);
    local.sin_port = htons(static_cast<uint16_t>(localPort));
    if (bind(m_socket, reinterpret_cast<const sockaddr*>(&local), sizeof local) < 0) {
        // The message is built before CloseSocket, since close can overwrite errno.
        const std::runtime_error error = SystemError("bind to port " + std::to_string(localPort));
        CloseSocket();
        throw error;
    }
}

void ReportUdpSender::ResolveRemoteHost(const std::string& remoteHost)
{
    addrinfo hints{};
    hints.ai_family = AF_INET;
    hints.ai_socktype = SOCK_DGRAM;
    addrinfo* found = nullptr;
    const int status = getaddrinfo(remoteHost.c_str(), nullptr, &hints, &found);
    if (status != 0)
        throw std::runtime_error("host " + remoteHost + ": " + gai_strerror(status));
    // Only the first address that getaddrinfo returns is used.
    m_remoteAddress = reinterpret_cast<const sockaddr_in*>(found->ai_addr)->sin_addr;
    freeaddrinfo(found);
}

void ReportUdpSender::CloseSocket()
{
    if (m_socket >= 0)
        close(m_socket);
    // -1 marks "no socket", so a second call does not close a descriptor again.
    m_socket = -1;
}

} // namespace zelmora
