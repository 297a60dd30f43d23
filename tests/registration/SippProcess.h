#pragma once

#include "platform/UdpSocket.h"
#include "support/ChildProcess.h"
#include "support/PortProbe.h"

#include <chrono>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace zelmora::test {

// SIPp running beside the test, for scenarios in which SIPp waits for the
// test's side to begin (SIPp as the server).
using SippProcess = ChildProcess;

// A UDP port on the loopback address (any of 127.0.0.0/8) that was free a moment ago.
inline int FreeLoopbackPort(const std::string& loopbackAddress = "127.0.0.1")
{
    uint32_t address = 0;
    ParseIPv4Address(loopbackAddress, address);
    const int socket = CreateUdpSocket();
    const int port = BindUdpSocket(socket, address, 0) == 0 ? GetBoundPort(socket) : 0;
    CloseSocket(socket);
    return port;
}

// SIPp as a server on `address` (127.0.0.1 unless another loopback address
// is given) at a port that was free, with the arguments
// given besides its address and port, started again when another program
// took the port first. Returns once SIPp listens, with `port` set; null (and
// port 0) when it never came up. `logFile` holds the last attempt's output.
inline std::unique_ptr<SippProcess> StartSippServer(const std::vector<std::string>& arguments,
                                                    const std::string& logFile, int& port,
                                                    const std::string& address = "127.0.0.1")
{
    for (int attempt = 0; attempt < 5; ++attempt) {
        port = FreeLoopbackPort(address);
        std::vector<std::string> all = {"sipp", "-i", address, "-p", std::to_string(port)};
        all.insert(all.end(), arguments.begin(), arguments.end());
        auto sipp = std::make_unique<SippProcess>(all, logFile);
        if (!sipp->Started())
            break;
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (!sipp->HasEnded() && std::chrono::steady_clock::now() < deadline) {
            if (!CanBind(port))
                return sipp;
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
    }
    port = 0;
    return nullptr;
}

} // namespace zelmora::test
