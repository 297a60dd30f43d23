/*
 * Runs the one SIP UDP socket from set-up to close. The setters fix the local address and port
 * while it is closed. Open creates, binds and sizes the socket, then hands it to a receive thread,
 * and SendTo writes datagrams from the sending threads. The destructor stops the reader before it
 * closes the descriptor. State moves from CLOSED through OPENING to OPENED, and on deletion
 * through CLOSING to CLOSED; a failed create or bind puts it back to CLOSED, and Socket is atomic
 * so that SendTo can read it without a lock.
 */
#include "media/UdpStack.h"

#include "media/SipSocketEventLog.h"
#include "platform/DateTimeText.h"
#include "platform/DebugTrace.h"
#include "platform/UdpSocket.h"
#include "runtime/Reporter.h"

#include <cerrno>
#include <exception>
#include <sys/socket.h>

namespace zelmora {

UdpStack::~UdpStack()
{
    // State is set to closing first, and the descriptor is read only once, so the same value is
    // woken, waited for and closed.
    State = UDPSTACK_CLOSING;
    const int socket = Socket;
    if (RecvThread) {
        RecvThread->Terminate();
        // Terminate alone does not return a reader that is blocked in a receive; waking the socket
        // lets WaitFor finish.
        if (socket != -1)
            WakeBlockedReceive(socket);
        RecvThread->WaitFor();
    }
    // Closed only after the reader has gone, so its descriptor cannot be reused under it.
    if (socket != -1)
        CloseSocket(socket);
    Socket = -1;
    State = UDPSTACK_CLOSED;
}

bool UdpStack::SetLocalPort(int port)
{
    // Refused in any state but CLOSED, so a bound socket always keeps the port it was opened with.
    if (State != UDPSTACK_CLOSED || port < 0 || port > 65535)
        return false;
    LocalPort = port;
    return true;
}

bool UdpStack::SetLocalIP(const std::string& localIP)
{
    if (State != UDPSTACK_CLOSED)
        return false;
    if (localIP.empty()) {
        LocalIP = "0.0.0.0";
        return false;
    }
    uint32_t address = 0;
    // A rejected non-empty text leaves the earlier LocalIP as it was; only the empty text changes
    // it on failure.
    if (!ParseIPv4Address(localIP, address))
        return false;
    LocalIP = localIP;
    return true;
}

bool UdpStack::Open()
{
    // A second Open while a descriptor exists is refused, so the first one is never lost.
    if (Socket != -1)
        return false;
    State = UDPSTACK_OPENING;
    OpenError = 0;
    try {
        const int socket = CreateUdpSocket();
        if (socket == -1) {
            // errno is copied at once, before the report's string building can change it.
            const int socketError = errno;
            OpenError = socketError;
            ReportSetUpFailure(__LINE__, "creates a socket Error CODE:" + std::to_string(socketError));
            State = UDPSTACK_CLOSED;
            return false;
        }
        Socket = socket;

        uint32_t address = 0;
        ParseIPv4Address(LocalIP, address); // LocalIP only ever holds an accepted address
        const int bindError = BindUdpSocket(socket, address, static_cast<uint16_t>(LocalPort));
        if (bindError != 0) {
            OpenError = bindError;
            ReportSetUpFailure(__LINE__, "bind a address Error CODE:" + std::to_string(bindError));
            // Closing here and resetting Socket to -1 lets a later Open try again.
            CloseSocket(socket);
            Socket = -1;
            State = UDPSTACK_CLOSED;
            return false;
        }

        // The system may cap the sizes (net.core.rmem_max); its own sizes then stay.
        SetSocketOption(socket, SOL_SOCKET, SO_RCVBUF, SIP_SOCKET_BUFFER_SIZE);
        SetSocketOption(socket, SOL_SOCKET, SO_SNDBUF, SIP_SOCKET_BUFFER_SIZE);

        RecvThread = std::make_unique<HUdpThread>(OnUdpRecv);
        RecvThread->SetSocket(socket);
        RecvThread->Start();
        // OPENED is set only after the receive thread has started.
        State = UDPSTACK_OPENED;
        return true;
    } catch (const std::exception& error) {
        SendErrorToSysLog(ReportTimeText(), "UdpStack::Open", __LINE__, error.what(), CATEGORY_EXCEPTION);
        return false;
    }
}

bool UdpStack::SendTo(const std::string& address, int port, const void* data, int length)
{
    try {
        // Socket is read once, so a close that races with this call still gives one consistent
        // descriptor.
        const int socket = Socket;
        uint32_t remote = 0;
        if (socket == -1 || !ParseIPv4Address(address, remote))
            return false;
        // A port outside the range would be cut to 16 bits and reach someone else.
        if (port < 1 || port > 65535 || length < 0)
            return false;
        const long sent = SendDatagram(socket, remote, static_cast<uint16_t>(port), data, static_cast<size_t>(length));
        // Any count but the full length returns false, and so does an error result.
        if (sent != length)
            return false;
        if (IsDebugOutputEnabled()) {
            WriteDebugOutput("Send To Addr: " + address + ":" + std::to_string(port));
            WriteDebugOutput("Data:");
            // The payload is echoed as raw text, as a SIP message is.
            WriteDebugOutput(std::string(static_cast<const char*>(data), static_cast<size_t>(length)));
        }
        return true;
    } catch (const std::exception& error) {
        SendErrorToSysLog(ReportTimeText(), "UdpStack::SendTo", __LINE__, error.what(), CATEGORY_EXCEPTION);
        return false;
    }
}

void UdpStack::SendErrorToSysLog(const std::string& time, const std::string& method, int line,
                                 const std::string& message, int category) const
{
    WriteSipSocketEventLog(EventLogType::Error, "UdpStack::SendErrorToSysLog", time, method, line, message, category);
}

void UdpStack::ReportSetUpFailure(int line, const std::string& message) const
{
    // Every set-up failure is logged under the name UdpStack::Open with CATEGORY_REPORT, whatever
    // line reported it.
    SendErrorToSysLog(ReportTimeText(), "UdpStack::Open", line, message, CATEGORY_REPORT);
}

} // namespace zelmora
