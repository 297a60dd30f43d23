#pragma once

#include "platform/UdpSocket.h"

#include <poll.h>

#include <cstdint>
#include <map>
#include <stdexcept>
#include <string>
#include <vector>

namespace zelmora::test {

// A station's socket on loopback that sends REGISTERs and collects the
// status line of each answer by its Call-ID.
class StormStation {
public:
    explicit StormStation(int serverPort) : m_serverPort(serverPort)
    {
        uint32_t loopback = 0;
        ParseIPv4Address("127.0.0.1", loopback);
        m_socket = CreateUdpSocket();
        if (m_socket < 0 || BindUdpSocket(m_socket, loopback, 0) != 0)
            throw std::runtime_error("storm station: no socket");
        m_port = GetBoundPort(m_socket);
    }
    ~StormStation() { CloseSocket(m_socket); }

    std::string ServerUri() const { return "sip:127.0.0.1:" + std::to_string(m_serverPort); }

    void SendRegister(const std::string& callID, const std::string& authorization)
    {
        Send(RegisterText(callID, 1, authorization));
    }

    // Station 1001's REGISTER from this socket; each CSeq is a transaction of its own.
    // `contactParameters` (";name=value...") follow the Contact's address.
    std::string RegisterText(const std::string& callID, int cseq, const std::string& authorization,
                             const std::string& contactParameters = "") const
    {
        std::string text = "REGISTER " + ServerUri() + " SIP/2.0\r\n" + "Via: SIP/2.0/UDP 127.0.0.1:" +
                           std::to_string(m_port) + ";branch=z9hG4bK-" + callID + "-" + std::to_string(cseq) +
                           "\r\nFrom: <sip:1001@127.0.0.1>;tag=from-" + callID +
                           "\r\nTo: <sip:1001@127.0.0.1>\r\nCall-ID: " + callID + "\r\nCSeq: " +
                           std::to_string(cseq) + " REGISTER\r\n" + "Contact: <sip:1001@" + ContactAddress() +
                           ">" + contactParameters + "\r\nExpires: 600\r\n";
        if (!authorization.empty())
            text += authorization + "\r\n";
        return text + "Content-Length: 0\r\n\r\n";
    }

    int Port() const { return m_port; }

    // The Contact's host and port from now on ("127.0.0.1:0", "127.0.0.1");
    // "" names this socket, as a station does.
    void SetContactAddress(const std::string& address) { m_contactAddress = address; }

    void Send(const std::string& text)
    {
        uint32_t loopback = 0;
        ParseIPv4Address("127.0.0.1", loopback);
        SendDatagram(m_socket, loopback, static_cast<uint16_t>(m_serverPort), text.data(), text.size());
    }

    // Waits up to `milliseconds` for a datagram; true when one is there to read.
    bool WaitForDatagram(int milliseconds)
    {
        pollfd ready{m_socket, POLLIN, 0};
        return poll(&ready, 1, milliseconds) > 0;
    }

    // The datagrams that arrive within `quiet` of each other, in the order they came.
    std::vector<std::string> Received(int quietMilliseconds)
    {
        std::vector<std::string> received;
        pollfd ready{m_socket, POLLIN, 0};
        while (poll(&ready, 1, quietMilliseconds) > 0) {
            uint8_t buffer[4096];
            DatagramSender sender;
            const long length = ReceiveDatagram(m_socket, buffer, sizeof buffer - 1, sender);
            if (length > 0)
                received.emplace_back(reinterpret_cast<const char*>(buffer), static_cast<size_t>(length));
        }
        return received;
    }

    // Status lines by Call-ID of the answers that arrive within `quiet` of each other.
    std::map<std::string, std::string> Answers(int quietMilliseconds)
    {
        std::map<std::string, std::string> statusByCallID;
        for (const std::string& message : Received(quietMilliseconds)) {
            const size_t callID = message.find("Call-ID: ");
            if (callID != std::string::npos) {
                const size_t end = message.find("\r\n", callID);
                statusByCallID[message.substr(callID + 9, end - callID - 9)] = message.substr(0, message.find("\r\n"));
            }
        }
        return statusByCallID;
    }

private:
    std::string ContactAddress() const
    {
        return m_contactAddress.empty() ? "127.0.0.1:" + std::to_string(m_port) : m_contactAddress;
    }

    int m_serverPort;
    int m_socket = -1;
    uint16_t m_port = 0;
    std::string m_contactAddress;
};

} // namespace zelmora::test
