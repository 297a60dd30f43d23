#pragma once

#include "platform/UdpSocket.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <memory>
#include <string>
#include <thread>
#include <vector>

extern char** environ;

namespace zelmora::test {

// SIPp running beside the test, for scenarios in which SIPp waits for the
// test's side to begin (SIPp as the server). Started with an argument
// vector, its output going to a log file; the process started here is always
// gone when the object goes.
class SippProcess {
public:
    SippProcess() = default;
    SippProcess(const SippProcess&) = delete;
    SippProcess& operator=(const SippProcess&) = delete;
    ~SippProcess()
    {
        if (m_child > 0) {
            kill(m_child, SIGKILL);
            waitpid(m_child, nullptr, 0);
        }
    }

    // False when SIPp could not be started.
    bool Start(const std::vector<std::string>& arguments, const std::string& logFile)
    {
        std::vector<std::string> copies = arguments;
        std::string program = "sipp";
        std::vector<char*> argv{program.data()};
        for (std::string& argument : copies)
            argv.push_back(argument.data());
        argv.push_back(nullptr);

        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
        posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, logFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                         0600);
        posix_spawn_file_actions_adddup2(&actions, STDOUT_FILENO, STDERR_FILENO);
        const int started = posix_spawnp(&m_child, "sipp", &actions, nullptr, argv.data(), environ);
        posix_spawn_file_actions_destroy(&actions);
        if (started != 0)
            m_child = -1;
        return started == 0;
    }

    // True once SIPp has ended (or was never started); its status is then kept for Wait.
    bool HasEnded()
    {
        if (m_child > 0 && waitpid(m_child, &m_status, WNOHANG) == m_child)
            m_child = -1;
        return m_child <= 0;
    }

    // Waits at most `limit` for SIPp to end: its exit status (0: every call
    // succeeded), or -1 when it did not start, died of a signal or had to be killed.
    int Wait(std::chrono::seconds limit)
    {
        const auto deadline = std::chrono::steady_clock::now() + limit;
        while (!HasEnded()) {
            if (std::chrono::steady_clock::now() > deadline) {
                kill(m_child, SIGKILL);
                waitpid(m_child, nullptr, 0);
                m_child = -1;
                return -1;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        return WIFEXITED(m_status) ? WEXITSTATUS(m_status) : -1;
    }

private:
    pid_t m_child = -1;
    int m_status = -1;
};

// A UDP port on 127.0.0.1 that was free a moment ago.
inline int FreeLoopbackPort()
{
    uint32_t address = 0;
    ParseIPv4Address("127.0.0.1", address);
    const int socket = CreateUdpSocket();
    const int port = BindUdpSocket(socket, address, 0) == 0 ? GetBoundPort(socket) : 0;
    CloseSocket(socket);
    return port;
}

// True while something is bound to the UDP port on 127.0.0.1.
inline bool LoopbackPortInUse(int port)
{
    uint32_t address = 0;
    ParseIPv4Address("127.0.0.1", address);
    const int socket = CreateUdpSocket();
    const bool inUse = BindUdpSocket(socket, address, static_cast<uint16_t>(port)) == EADDRINUSE;
    CloseSocket(socket);
    return inUse;
}

// SIPp as a server on 127.0.0.1 at a port that was free, with the arguments
// given besides its address and port, started again when another program
// took the port first. Returns once SIPp listens, with `port` set; null (and
// port 0) when it never came up. `logFile` holds the last attempt's output.
inline std::unique_ptr<SippProcess> StartSippServer(const std::vector<std::string>& arguments,
                                                    const std::string& logFile, int& port)
{
    for (int attempt = 0; attempt < 5; ++attempt) {
        port = FreeLoopbackPort();
        std::vector<std::string> all = {"-i", "127.0.0.1", "-p", std::to_string(port)};
        all.insert(all.end(), arguments.begin(), arguments.end());
        auto sipp = std::make_unique<SippProcess>();
        if (!sipp->Start(all, logFile))
            break;
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (!sipp->HasEnded() && std::chrono::steady_clock::now() < deadline) {
            if (LoopbackPortInUse(port))
                return sipp;
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
    }
    port = 0;
    return nullptr;
}

} // namespace zelmora::test
