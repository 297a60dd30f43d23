#pragma once

// A caller dialling into a running server from one loopback address: SIPp
// plays its SIP side from there, and the test speaks for it (its RTP) and
// tells SIPp when to hang up from a socket on the same address.

#include "RtpBytes.h"

#include "media/SocketTestHelpers.h"
#include "registration/SippProcess.h"

#include "platform/UdpSocket.h"

#include <algorithm>
#include <chrono>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

namespace zelmora::test {

// A UDP socket on one loopback address: the caller's media end (its RTP to
// the session) and the sender of the test's word to the caller's SIPp.
class CallerSocket {
public:
    explicit CallerSocket(const std::string& address)
    {
        ParseIPv4Address(address, m_address);
        m_socket = CreateUdpSocket();
        if (m_socket < 0 || BindUdpSocket(m_socket, m_address, 0) != 0)
            throw std::runtime_error("no socket on " + address);
    }
    ~CallerSocket() { CloseSocket(m_socket); }
    CallerSocket(const CallerSocket&) = delete;
    CallerSocket& operator=(const CallerSocket&) = delete;

    void SendTo(const std::string& address, int port, const std::string& bytes) const
    {
        uint32_t to = 0;
        ParseIPv4Address(address, to);
        SendDatagram(m_socket, to, static_cast<uint16_t>(port), bytes.data(), bytes.size());
    }

private:
    uint32_t m_address = 0;
    int m_socket = -1;
};

class DialInCaller {
public:
    // SIPp's output goes to `log`.
    DialInCaller(std::string callerAddress, std::string log)
        : address(std::move(callerAddress)), socket(address), log(std::move(log))
    {
    }

    // SIPp calls `number` at the server's SIP address with this scenario; the
    // call's Call-ID is "dial-in-1@" + the caller's address. `more` goes on
    // SIPp's command line too.
    void Call(const std::string& serverAddress, int serverPort, const std::string& scenario, const std::string& number,
              const std::vector<std::string>& more = {})
    {
        sipPort = FreeLoopbackPort(address);
        std::vector<std::string> arguments{"sipp", serverAddress + ":" + std::to_string(serverPort), "-sf",
                                           std::string(ZELMORA_FIXTURES) + "/sipp/" + scenario, "-i", address, "-p",
                                           std::to_string(sipPort), "-mp", std::to_string(FreeLoopbackPort(address)),
                                           "-s", number, "-m", "1", "-cid_str", "dial-in-%u@%s", "-timeout", "60s",
                                           "-timeout_error", "-nostdin"};
        arguments.insert(arguments.end(), more.begin(), more.end());
        sipp = std::make_unique<SippProcess>(arguments, log);
        if (!sipp->Started())
            throw std::runtime_error("SIPp did not start");
    }

    // The caller speaks (A-law frames of its own pattern) to the session's RTP
    // port until every station has received one of its packets unchanged;
    // false after twenty seconds, room for a loaded machine under a sanitizer.
    bool ReachesEveryStation(const std::string& serverAddress, int rtpPort, const std::vector<LoopbackPeer*>& stations)
    {
        std::vector<std::string> sent;
        std::vector<bool> reached(stations.size(), false);
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        for (uint16_t frame = 0; std::chrono::steady_clock::now() < deadline; ++frame) {
            sent.push_back(RtpBytes(8, static_cast<uint16_t>(1000 + frame), 160u * frame,
                                    std::string(160, static_cast<char>(frame))));
            socket.SendTo(serverAddress, rtpPort, sent.back());
            for (size_t i = 0; i < stations.size(); ++i) {
                while (const auto datagram = stations[i]->Receive(reached[i] ? 0 : 20)) {
                    if (std::find(sent.begin(), sent.end(), *datagram) != sent.end())
                        reached[i] = true;
                }
            }
            if (std::all_of(reached.begin(), reached.end(), [](bool station) { return station; }))
                return true;
        }
        return false;
    }

    // The word to hang up: an OPTIONS in the call, to its SIPp.
    void HangUp()
    {
        const std::string callID = "dial-in-1@" + address;
        socket.SendTo(address, sipPort,
                      "OPTIONS sip:caller@" + address + ":" + std::to_string(sipPort) + " SIP/2.0\r\n"
                      "Via: SIP/2.0/UDP " + address + ":9;branch=z9hG4bK-hang-up\r\n"
                      "From: <sip:test@" + address + ">;tag=test\r\n"
                      "To: <sip:caller@" + address + ">\r\n"
                      "Call-ID: " + callID + "\r\n"
                      "CSeq: 1 OPTIONS\r\n"
                      "Content-Length: 0\r\n\r\n");
    }

    const std::string address;
    CallerSocket socket;
    const std::string log;
    std::unique_ptr<SippProcess> sipp;
    int sipPort = 0;
};

} // namespace zelmora::test
