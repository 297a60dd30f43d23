#pragma once

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <map>
#include <string>
#include <thread>
#include <vector>

extern char** environ;

namespace zelmora::test {

// A program this test started: an argument vector, no shell, with the test's
// environment and `environment` over it. Its standard input is a pipe held
// open until CloseInput (or the end), so a program reading it to its end
// stops with the test; its output goes to `outputFile`, or, when that is "",
// to a pipe read by ReadLine. Only this process is ever signalled, and it is
// always gone when the object is.
class ChildProcess {
public:
    explicit ChildProcess(const std::vector<std::string>& arguments, const std::string& outputFile = "",
                          const std::map<std::string, std::string>& environment = {})
    {
        int input[2];
        int output[2] = {-1, -1};
        if (arguments.empty() || pipe2(input, O_CLOEXEC) != 0)
            return;
        if (outputFile.empty() && pipe2(output, O_CLOEXEC) != 0) {
            close(input[0]);
            close(input[1]);
            return;
        }
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_adddup2(&actions, input[0], STDIN_FILENO);
        if (outputFile.empty()) {
            posix_spawn_file_actions_adddup2(&actions, output[1], STDOUT_FILENO);
            posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
        } else {
            posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, outputFile.c_str(),
                                             O_WRONLY | O_CREAT | O_TRUNC, 0600);
            posix_spawn_file_actions_adddup2(&actions, STDOUT_FILENO, STDERR_FILENO);
        }
        std::vector<std::string> words = arguments;
        std::vector<std::string> variables = Environment(environment);
        std::vector<char*> argv = Pointers(words);
        std::vector<char*> envp = Pointers(variables);
        if (posix_spawnp(&m_pid, argv[0], &actions, nullptr, argv.data(), envp.data()) != 0)
            m_pid = -1;
        posix_spawn_file_actions_destroy(&actions);
        close(input[0]);
        m_input = input[1];
        if (output[1] >= 0)
            close(output[1]);
        m_output = output[0];
    }
    ~ChildProcess()
    {
        Kill();
        CloseInput();
        if (m_output >= 0)
            close(m_output);
    }
    ChildProcess(const ChildProcess&) = delete;
    ChildProcess& operator=(const ChildProcess&) = delete;

    // False when the program could not be started; also once it has been reaped.
    bool Started() const { return m_pid > 0; }

    // The next line of the output pipe, without its end; false when none
    // came within `limit` or the output ended.
    bool ReadLine(std::string& line, std::chrono::milliseconds limit)
    {
        const auto deadline = std::chrono::steady_clock::now() + limit;
        for (;;) {
            const size_t end = m_buffer.find('\n');
            if (end != std::string::npos) {
                line = m_buffer.substr(0, end);
                m_buffer.erase(0, end + 1);
                return true;
            }
            const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline -
                                                                                   std::chrono::steady_clock::now());
            pollfd ready{m_output, POLLIN, 0};
            if (m_output < 0 || left.count() <= 0 || poll(&ready, 1, static_cast<int>(left.count())) <= 0)
                return false;
            char chunk[256];
            const ssize_t count = read(m_output, chunk, sizeof chunk);
            if (count <= 0)
                return false;
            m_buffer.append(chunk, static_cast<size_t>(count));
        }
    }

    // True once the program has ended (or never started); its status is then kept for Wait.
    bool HasEnded()
    {
        if (m_pid > 0 && waitpid(m_pid, &m_status, WNOHANG) != 0)
            m_pid = -1;
        return m_pid <= 0;
    }

    // Waits for the program to end: its exit status, or -1 when it did not
    // start, a signal ended it or it had to be killed after `limit`.
    int Wait(std::chrono::milliseconds limit)
    {
        const auto deadline = std::chrono::steady_clock::now() + limit;
        while (!HasEnded()) {
            if (std::chrono::steady_clock::now() > deadline) {
                Kill();
                return -1;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        return WIFEXITED(m_status) ? WEXITSTATUS(m_status) : -1;
    }

    void Signal(int signalNumber)
    {
        if (m_pid > 0)
            kill(m_pid, signalNumber);
    }

    // SIGKILL, then reaps it.
    void Kill()
    {
        if (m_pid <= 0)
            return;
        kill(m_pid, SIGKILL);
        waitpid(m_pid, &m_status, 0);
        m_pid = -1;
    }

    void CloseInput()
    {
        if (m_input >= 0)
            close(m_input);
        m_input = -1;
    }

private:
    static std::vector<std::string> Environment(const std::map<std::string, std::string>& overrides)
    {
        std::vector<std::string> variables;
        for (char** entry = environ; *entry != nullptr; ++entry) {
            const std::string variable = *entry;
            if (overrides.count(variable.substr(0, variable.find('='))) == 0)
                variables.push_back(variable);
        }
        for (const auto& [name, value] : overrides)
            variables.push_back(name + "=" + value);
        return variables;
    }

    // Null-terminated pointers into `words`, which must outlive them.
    static std::vector<char*> Pointers(std::vector<std::string>& words)
    {
        std::vector<char*> pointers;
        for (std::string& word : words)
            pointers.push_back(word.data());
        pointers.push_back(nullptr);
        return pointers;
    }

    pid_t m_pid = -1;
    int m_status = -1; // -1 reads as "not exited": Wait on a program that never started gives -1
    int m_input = -1;
    int m_output = -1;
    std::string m_buffer;
};

} // namespace zelmora::test
