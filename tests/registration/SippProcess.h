#pragma once

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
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

} // namespace zelmora::test
