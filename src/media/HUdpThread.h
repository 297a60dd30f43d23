#pragma once

#include "media/UdpEvents.h"
#include "platform/RepeatLimiter.h"

#include <atomic>
#include <cstdint>
#include <string>
#include <thread>
#include <vector>

namespace zelmora {

// The largest datagram UDP can carry: a PBX's INVITE with a long SDP may well
// run past a few kilobytes.
constexpr int SIP_DATAGRAM_MAX = 65535;

// The SIP socket's receive thread: reads every datagram, blocking, and hands
// it to the callback on this thread. Owned and joined by UdpStack.
class HUdpThread {
public:
    explicit HUdpThread(TUdpRecvEvent onUdpRecv);
    ~HUdpThread();
    HUdpThread(const HUdpThread&) = delete;
    HUdpThread& operator=(const HUdpThread&) = delete;

    // The socket to read; set before Start.
    void SetSocket(int socket) { Socket = socket; }
    void Start();
    // Asks the loop to end. The owner then wakes the blocked read (see
    // WakeBlockedReceive) and calls WaitFor.
    void Terminate() { m_terminated = true; }
    void WaitFor();

    void SendErrorToSysLog(const std::string& time, const std::string& method, int line, const std::string& message,
                           int category) const;

private:
    void Execute();
    void ReceiveOne();

    int Socket = -1;
    const TUdpRecvEvent OnUdpRecv;
    std::atomic<bool> m_terminated{false};
    // One byte more than the largest datagram, so a zero byte always follows the data.
    std::vector<uint8_t> m_buffer = std::vector<uint8_t>(SIP_DATAGRAM_MAX + 1);
    std::thread m_thread;
    // Anyone can send these at will: the event log gets the first of each
    // kind and then a count once a minute.
    RepeatLimiter m_oversizeLimiter;
    RepeatLimiter m_exceptionLimiter;
};

} // namespace zelmora
