/*
 * Runs an external program with posix_spawnp and blocks until it ends. FileActions gives the child
 * /dev/null for its three standard streams and closes every other descriptor it would inherit.
 * WaitFor then polls the child until it exits, the time-out passes or a stop is requested; in the
 * last two cases it kills and reaps the child. The result is a success flag and a text saying why
 * the run failed.
 */
#include "platform/ProgramRun.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

extern char** environ;

namespace zelmora {
namespace {

// How often the waiting thread looks at the child: short against a run's
// length, long enough to cost nothing.
constexpr auto kPollInterval = std::chrono::milliseconds(5);

// Owns the spawn file actions, so they are destroyed on every return path of RunProgram.
class FileActions {
public:
    FileActions()
    {
        posix_spawn_file_actions_init(&m_actions);
        // The program reads nothing from us and its chatter goes nowhere; no other
        // descriptor of ours (sockets, the database, sound devices) leaks into it.
        posix_spawn_file_actions_addopen(&m_actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
        posix_spawn_file_actions_addopen(&m_actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
        posix_spawn_file_actions_addopen(&m_actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
        posix_spawn_file_actions_addclosefrom_np(&m_actions, STDERR_FILENO + 1);
    }
    ~FileActions() { posix_spawn_file_actions_destroy(&m_actions); }
    FileActions(const FileActions&) = delete;
    FileActions& operator=(const FileActions&) = delete;
    const posix_spawn_file_actions_t* Get() const { return &m_actions; }

private:
    posix_spawn_file_actions_t m_actions{};
};

void KillAndReap(pid_t child)
{
    int status = 0;
    // SIGKILL cannot be caught, so the blocking wait that follows ends, and reaping the child
    // leaves no zombie behind.
    kill(child, SIGKILL);
    while (waitpid(child, &status, 0) == -1 && errno == EINTR) {
    }
}

// Waits for the child up to the deadline or a stop request; kills it after that.
ProgramRunResult WaitFor(const std::string& name, pid_t child, std::chrono::milliseconds timeout,
                         const std::stop_token& stop)
{
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    int status = 0;
    for (;;) {
        // With WNOHANG, waitpid returns 0 while the child still runs, so the loop can check the
        // deadline and the stop token between looks.
        const pid_t done = waitpid(child, &status, WNOHANG);
        if (done == child)
            break;
        if (done == -1 && errno != EINTR)
            return {false, "waiting for " + name + " failed: " + std::strerror(errno)};
        // The deadline is checked before the stop request, so a run past both reports the
        // time-out.
        if (std::chrono::steady_clock::now() >= deadline) {
            KillAndReap(child);
            return {false, name + " took longer than " + std::to_string(timeout.count()) + " ms and was stopped"};
        }
        if (stop.stop_requested()) {
            KillAndReap(child);
            return {false, name + " was stopped"};
        }
        std::this_thread::sleep_for(kPollInterval);
    }
    if (WIFEXITED(status) && WEXITSTATUS(status) == 0)
        return {true, {}};
    if (WIFEXITED(status))
        return {false, name + " ended with status " + std::to_string(WEXITSTATUS(status))};
    return {false, name + " was ended by signal " + std::to_string(WTERMSIG(status))};
}

} // namespace

ProgramRunResult RunProgram(const std::string& name, const std::vector<std::string>& arguments,
                            std::chrono::milliseconds timeout, const std::stop_token& stop)
{
    if (arguments.empty())
        return {false, "no program to run"};
    std::vector<char*> argv;
    argv.reserve(arguments.size() + 1);
    // argv borrows the strings of `arguments`, which stay alive until posix_spawnp returns; the
    // list must end with a null pointer.
    for (const std::string& argument : arguments)
        argv.push_back(const_cast<char*>(argument.c_str()));
    argv.push_back(nullptr);

    const FileActions actions;
    pid_t child = -1;
    // argv[0] is searched for on PATH, and posix_spawnp returns an error number rather than
    // setting errno.
    const int error = posix_spawnp(&child, argv[0], actions.Get(), nullptr, argv.data(), environ);
    if (error != 0)
        return {false, name + " could not be started: " + std::string(std::strerror(error))};
    return WaitFor(name, child, timeout, stop);
}

} // namespace zelmora
