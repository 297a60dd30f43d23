#pragma once

#include "media/UdpEvents.h"
#include "platform/MediaThread.h"
#include "platform/UdpSocket.h"

#include <atomic>
#include <cstdint>
#include <memory>
#include <string>

namespace zelmora {

class ReportErrorThread;

constexpr int RTP_SOCKET_BUFFER_SIZE = 20480;
constexpr int RTP_DATAGRAM_MAX = 2048;
// The type-of-service byte the session's settings give (precedence 7, low
// delay 0x10) with the two ECN bits cleared: 0x17 would mark every packet
// congestion-experienced.
constexpr int RTP_IP_TOS = 0x14;

// UDPSource::SendTo's refusals, numbered as the socket errors they stand for.
constexpr int WSAEMSGSIZE = 10040;
constexpr int WSANO_DATA = 11004;

// The type-of-service value for a precedence and a type of service: their
// bitwise OR, neither shifted, without the ECN bits.
int RtpTypeOfService(uint8_t precedence, uint8_t typeOfService);

// One call leg's RTP socket and its receive thread. The session creates one
// per leg when its own thread starts, keeps it for its whole life and only
// switches delivery and sending per call.
//
// Usage: construct, write the plain fields, then Start(); the fields are not
// read again after that. Start opens the socket on the caller's thread, so
// Socket is settled (open, or -1 after a failed set-up) when it returns.
// When LocalPort is taken (another program holds it), the socket binds a
// free even port that the system hands out instead, and BoundPort says
// which: that is the port to offer in SDP. Each failure to bind LocalPort,
// and each set-up that ends without a socket, goes once to the error
// reporter and the system log, naming the port. A source left without a
// socket may be started again. The receive thread then reads
// every datagram and, while RecvEnabled, hands it to OnReadData and
// OnReadIndexedData on that thread; the callbacks must return quickly.
// Datagrams arriving while delivery is off are read and discarded.
//
// With OnSendError assigned before Start, the socket also hears of the sends
// that the network turns back (IP_RECVERR): the receive thread takes each
// from the socket's error queue and hands it to OnSendError, whatever
// RecvEnabled says, so the queue never fills the receive buffer.
//
// Senders may also send on Socket directly (wave-file and microphone audio)
// while the thread runs; Socket stays valid until Close(true) or destruction.
//
// The owner deletes the source, normally from another thread. A callback may
// close or delete its own source too: the receive thread is then released
// instead of joined, and it ends without touching the source again.
class UDPSource {
public:
    UDPSource() = default;
    // Close(true).
    ~UDPSource();
    UDPSource(const UDPSource&) = delete;
    UDPSource& operator=(const UDPSource&) = delete;

    void Start();
    void SetRecvEnabled(bool enabled) { RecvEnabled = enabled; }
    void SetSendEnabled(bool enabled) { SendEnabled = enabled; }
    bool GetSendEnabled() const { return SendEnabled; }

    // One datagram with no flags. Returns, checked in this order: WSAEMSGSIZE
    // for a length of 0 or less; -1 without a socket; WSANO_DATA for an
    // address that is no IPv4 address (255.255.255.255 included) or a port
    // outside 1 to 65535; 0 while sending is off (nothing sent); the length
    // when the whole datagram went out; else the errno of the failed send.
    int SendTo(const std::string& address, int port, const void* data, int length);
    // Ends the receive loop, waking a blocked read. With wait the call
    // returns after the thread has ended and the socket is closed; without,
    // the destructor finishes the job.
    void Close(bool wait);

    TUdpRecvEvent OnReadData;
    TUdpRecvIndexEvent OnReadIndexedData;
    TUdpSendErrorEvent OnSendError;
    std::atomic<int> Socket{-1};
    // The port Socket is bound to: LocalPort, or the system's choice when
    // LocalPort was taken; 0 while there is no socket.
    std::atomic<uint16_t> BoundPort{0};
    uint16_t LocalPort = 0;
    std::string LocalIP;
    uint8_t Precedence = 0;
    uint8_t TypeOfService = 0;
    int Index = -1;
    // Where caught exceptions are reported; nothing is reported while null.
    ReportErrorThread* ErrorReporter = nullptr;
    std::atomic<bool> RecvEnabled{false};
    std::atomic<bool> SendEnabled{false};

private:
    static constexpr int kReceiveBatch = 8;

    bool SetUp();
    int BindLocalPort(uint32_t address);
    void ReportSetUpFailure(int line, const std::string& message) const;
    void Execute(const std::atomic<bool>& terminated);
    void Deliver(const DatagramSlot& slot, const std::atomic<bool>& terminated);
    void DeliverSendErrors(const std::atomic<bool>& terminated);
    void ReportException(const char* method, int line, const char* message) const;

    // Shared with the receive thread, which may outlive the source.
    const std::shared_ptr<std::atomic<bool>> m_terminated = std::make_shared<std::atomic<bool>>(false);
    MediaThread m_thread;
};

} // namespace zelmora
