#pragma once

#include "media/HUdpThread.h"
#include "media/UdpEvents.h"

#include <atomic>
#include <cstdint>
#include <memory>
#include <string>

namespace zelmora {

constexpr uint8_t UDPSTACK_CLOSED = 0;
constexpr uint8_t UDPSTACK_OPENING = 1;
constexpr uint8_t UDPSTACK_OPENED = 2;
constexpr uint8_t UDPSTACK_CLOSING = 3;

constexpr int SIP_SOCKET_BUFFER_SIZE = 2048000;

// The server's one SIP socket: bound to the configured address and port, with
// one receive thread that hands every datagram to OnUdpRecv. Opened and
// deleted by the console on its window thread; SendTo runs on the sending
// threads, one at a time under the console's send lock.
//
// Set-up failures and caught exceptions go straight to the system event log
// (category 100 and 999), not to the reporters.
class UdpStack {
public:
    UdpStack() = default;
    // Stops and joins the receive thread, even while it is blocked in a read.
    ~UdpStack();
    UdpStack(const UdpStack&) = delete;
    UdpStack& operator=(const UdpStack&) = delete;

    // Only while closed; false for a port outside 0 to 65535 (0: the kernel chooses).
    bool SetLocalPort(int port);
    // Only while closed. An empty text stores "0.0.0.0" and still returns false.
    bool SetLocalIP(const std::string& localIP);
    void SetName(const std::string& name) { Name = name; }
    uint8_t GetState() const { return State; }
    // The socket descriptor, -1 when there is none.
    int GetSocket() const { return Socket; }

    // Opens the socket and starts the receive thread; true only on success.
    bool Open();
    // The errno of the step that made the last Open fail; 0 after a successful one.
    int GetOpenError() const { return OpenError; }
    // True only when the whole datagram went out.
    bool SendTo(const std::string& address, int port, const void* data, int length);
    void SendErrorToSysLog(const std::string& time, const std::string& method, int line, const std::string& message,
                           int category) const;

    // Where received datagrams go; set before Open. Unassigned: read and discarded.
    TUdpRecvEvent OnUdpRecv;

private:
    void ReportSetUpFailure(int line, const std::string& message) const;

    std::atomic<uint8_t> State{UDPSTACK_CLOSED};
    std::unique_ptr<HUdpThread> RecvThread;
    std::atomic<int> Socket{-1};
    std::string LocalIP = "0.0.0.0";
    int LocalPort = 0;
    int OpenError = 0;
    std::string Name;
};

} // namespace zelmora
