#include "media/UDPSource.h"

#include "platform/DateTimeText.h"
#include "platform/DebugTrace.h"
#include "platform/EventLog.h"
#include "platform/UdpSocket.h"
#include "runtime/ReportErrorThread.h"
#include "runtime/Reporter.h"
#include "runtime/TextHelpers.h"

#include <cerrno>
#include <cstring>
#include <exception>
#include <netinet/in.h>
#include <sys/socket.h>

namespace zelmora {
namespace {

// Attempts at an even port from the system. RTP takes the even port of a
// pair: a station may take an odd one for the RTCP port of the pair below.
constexpr int kFreePortAttempts = 16;

void WriteSocketFailure(const char* operation, int error)
{
    WriteDebugOutput(std::string(operation) + std::strerror(error));
}

std::string PortText(uint16_t port)
{
    return "RTP port " + std::to_string(port);
}

// A socket bound to a free even port that the system hands out; -1, with
// `error` set, when no socket or no such port can be had.
int BindFreeEvenPort(uint32_t address, int& error)
{
    for (int attempt = 0; attempt < kFreePortAttempts; ++attempt) {
        const int socket = CreateUdpSocket();
        if (socket == -1) {
            error = errno;
            return -1;
        }
        error = BindUdpSocket(socket, address, 0);
        if (error == 0 && GetBoundPort(socket) % 2 == 0)
            return socket;
        CloseSocket(socket);
        if (error != 0)
            return -1;
    }
    error = EADDRINUSE;
    return -1;
}

} // namespace

int RtpTypeOfService(uint8_t precedence, uint8_t typeOfService)
{
    constexpr int kEcnBits = 0x03;
    return (precedence | typeOfService) & ~kEcnBits;
}

UDPSource::~UDPSource()
{
    Close(true);
}

void UDPSource::Start()
{
    if (Socket != -1)
        return;
    try {
        if (SetUp() && !m_thread.Start([this, terminated = m_terminated] { Execute(*terminated); }))
            WriteDebugOutput("UDPSource: the receive thread could not be started.");
    } catch (const std::exception& error) {
        ReportException("UDPSource::Execute", __LINE__, error.what());
    }
}

bool UDPSource::SetUp()
{
    uint32_t address = 0;
    if (!ParseIPv4Address(LocalIP, address)) {
        ReportSetUpFailure(__LINE__, PortText(LocalPort) + ": no address '" + LocalIP + "' to bind to");
        return false;
    }
    const int socket = BindLocalPort(address);
    if (socket == -1)
        return false;
    if (const int error = SetSocketOption(socket, SOL_SOCKET, SO_RCVBUF, RTP_SOCKET_BUFFER_SIZE); error != 0)
        WriteSocketFailure("setsockopt SO_RCVBUF err:", error);
    if (const int error = SetSocketOption(socket, SOL_SOCKET, SO_SNDBUF, RTP_SOCKET_BUFFER_SIZE); error != 0)
        WriteSocketFailure("setsockopt SO_SNDBUF err:", error);
    if (Precedence != 0 || TypeOfService != 0) {
        const int typeOfService = RtpTypeOfService(Precedence, TypeOfService);
        if (const int error = SetSocketOption(socket, IPPROTO_IP, IP_TOS, typeOfService); error != 0)
            WriteSocketFailure("setsockopt IP_TOS err:", error);
    }
    if (OnSendError) {
        if (const int error = EnableSendErrors(socket); error != 0)
            WriteSocketFailure("setsockopt IP_RECVERR err:", error);
    }
    BoundPort = GetBoundPort(socket);
    Socket = socket;
    return true;
}

// A socket on LocalPort or, when another socket holds it, on a free port of
// the system's choosing; -1 when neither can be had.
int UDPSource::BindLocalPort(uint32_t address)
{
    const int socket = CreateUdpSocket();
    if (socket == -1) {
        ReportSetUpFailure(__LINE__, PortText(LocalPort) + ": no socket: " + std::strerror(errno));
        return -1;
    }
    const int error = BindUdpSocket(socket, address, LocalPort);
    if (error == 0)
        return socket;
    CloseSocket(socket);
    const std::string failure = PortText(LocalPort) + " could not be bound: " + std::strerror(error);
    int otherError = 0;
    const int other = BindFreeEvenPort(address, otherError);
    if (other == -1) {
        ReportSetUpFailure(__LINE__, failure + "; no other port either: " + std::strerror(otherError));
        return -1;
    }
    ReportSetUpFailure(__LINE__, failure + "; port " + std::to_string(GetBoundPort(other)) + " is used instead.");
    return other;
}

void UDPSource::Execute(const std::atomic<bool>& terminated)
{
    // On this thread's own stack, so that a source deleted by its callback
    // leaves nothing behind that the loop still reads. A batch, so that a
    // flood at this port costs one read call per burst rather than one per
    // datagram.
    uint8_t buffers[kReceiveBatch][RTP_DATAGRAM_MAX];
    DatagramSlot slots[kReceiveBatch];
    for (int i = 0; i < kReceiveBatch; ++i) {
        slots[i].buffer = buffers[i];
        slots[i].capacity = RTP_DATAGRAM_MAX;
    }
    while (!terminated) {
        int count = 0;
        try {
            count = ReceiveDatagrams(Socket, slots, kReceiveBatch);
            // A send error that came back ends the wait once (ECONNREFUSED and
            // the like); the report itself waits in the error queue.
            if (count < 0 && OnSendError)
                DeliverSendErrors(terminated);
        } catch (const std::exception& error) {
            if (!terminated)
                ReportException("UDPSource::Execute", __LINE__, error.what());
        }
        // One datagram's failure costs that datagram only.
        for (int i = 0; i < count && !terminated; ++i) {
            try {
                Deliver(slots[i], terminated);
            } catch (const std::exception& error) {
                if (!terminated)
                    ReportException("UDPSource::Execute", __LINE__, error.what());
            }
        }
    }
}

void UDPSource::Deliver(const DatagramSlot& slot, const std::atomic<bool>& terminated)
{
    // A datagram longer than the buffer arrived cut short: dropped.
    if (slot.length <= 0 || slot.length > RTP_DATAGRAM_MAX || !RecvEnabled)
        return;
    const int count = static_cast<int>(slot.length);
    if (OnReadData) {
        OnReadData(slot.sender.address, slot.sender.port, slot.buffer, count);
        // The callback may have closed or deleted this source.
        if (terminated)
            return;
    }
    if (OnReadIndexedData)
        OnReadIndexedData(Index, slot.sender.address, slot.sender.port, slot.buffer, count);
}

// Every queued send error. The queue is short: the kernel lets it grow only
// as far as the receive buffer, and a sender that met the error on its own
// next send leaves the report here for the next wake-up.
void UDPSource::DeliverSendErrors(const std::atomic<bool>& terminated)
{
    DatagramSender destination;
    int error = 0;
    while (!terminated && TakeSendError(Socket, destination, error)) {
        if (error != 0)
            OnSendError(Index, destination.address, destination.port, error);
    }
}

int UDPSource::SendTo(const std::string& address, int port, const void* data, int length)
{
    int result = 0;
    try {
        if (length <= 0)
            return WSAEMSGSIZE;
        const int socket = Socket;
        if (socket == -1)
            return -1;
        uint32_t remote = 0;
        if (!ParseIPv4Address(address, remote) || port < 1 || port > 65535)
            return WSANO_DATA;
        if (!SendEnabled)
            return 0;
        const long sent = SendDatagram(socket, remote, static_cast<uint16_t>(port), data, static_cast<size_t>(length));
        result = sent == length ? length : errno;
    } catch (const std::exception& error) {
        ReportException("UDPSource::SendTo", __LINE__, error.what());
    }
    return result;
}

void UDPSource::Close(bool wait)
{
    *m_terminated = true;
    const int socket = Socket;
    if (socket != -1)
        WakeBlockedReceive(socket);
    if (!wait)
        return;
    m_thread.Join();
    // Closed only after the reader has gone, so its descriptor cannot be reused under it.
    if (Socket.exchange(-1) != -1)
        CloseSocket(socket);
    BoundPort = 0;
}

// To the system log as well, whatever the reporter's own channels: a leg
// that lost its port is a station that may hear nothing.
void UDPSource::ReportSetUpFailure(int line, const std::string& message) const
{
    static const char* const method = "UDPSource::Execute";
    const std::string time = ReportTimeText();
    if (ErrorReporter != nullptr)
        ErrorReporter->ReportErrorThreadSafe(time, method, line, message);
    WriteEventLog(EventLogType::Error, CATEGORY_REPORT, FunctionLineText(time, method, line, message));
}

void UDPSource::ReportException(const char* method, int line, const char* message) const
{
    if (ErrorReporter != nullptr)
        ErrorReporter->ReportErrorThreadSafe(ReportTimeText(), method, line, message);
}

} // namespace zelmora
