#include "platform/SoxRunner.h"

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

extern char** environ;

namespace zelmora {
namespace {

// How often the waiting thread looks at the child: short against a
// conversion's length, long enough to cost nothing.
constexpr auto kPollInterval = std::chrono::milliseconds(5);

class FileActions {
public:
    FileActions()
    {
        posix_spawn_file_actions_init(&m_actions);
        // sox reads nothing from us and its chatter goes nowhere; no other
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
    kill(child, SIGKILL);
    while (waitpid(child, &status, 0) == -1 && errno == EINTR) {
    }
}

// Waits for the child up to the deadline or a stop request; kills it after that.
SoxRunner::Result WaitFor(pid_t child, std::chrono::milliseconds timeout, const std::stop_token& stop)
{
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    int status = 0;
    for (;;) {
        const pid_t done = waitpid(child, &status, WNOHANG);
        if (done == child)
            break;
        if (done == -1 && errno != EINTR)
            return {false, std::string("waiting for sox failed: ") + std::strerror(errno)};
        if (std::chrono::steady_clock::now() >= deadline) {
            KillAndReap(child);
            return {false, "sox took longer than " + std::to_string(timeout.count()) + " ms and was stopped"};
        }
        if (stop.stop_requested()) {
            KillAndReap(child);
            return {false, "sox was stopped"};
        }
        std::this_thread::sleep_for(kPollInterval);
    }
    if (WIFEXITED(status) && WEXITSTATUS(status) == 0)
        return {true, {}};
    if (WIFEXITED(status))
        return {false, "sox ended with status " + std::to_string(WEXITSTATUS(status))};
    return {false, "sox was ended by signal " + std::to_string(WTERMSIG(status))};
}

} // namespace

SoxRunner::SoxRunner(std::string program, std::chrono::milliseconds timeout)
    : m_program(std::move(program)), m_timeout(timeout)
{
}

std::string SoxRunner::AbsolutePath(const std::string& path)
{
    std::error_code error;
    const std::filesystem::path absolute = std::filesystem::absolute(path, error);
    return error ? std::string() : absolute.lexically_normal().string();
}

SoxRunner::Result SoxRunner::Run(const std::vector<std::string>& inputs, const std::vector<std::string>& outputOptions,
                                 const std::string& output, const std::vector<std::string>& effects) const
{
    return Run({}, inputs, outputOptions, output, effects);
}

SoxRunner::Result SoxRunner::Run(const std::vector<std::string>& globalOptions, const std::vector<std::string>& inputs,
                                 const std::vector<std::string>& outputOptions, const std::string& output,
                                 const std::vector<std::string>& effects) const
{
    std::vector<std::string> arguments{m_program, "--no-glob"};
    for (const std::string& option : globalOptions) {
        if (option.size() <= 2 || option.compare(0, 2, "--") != 0)
            return {false, "not a global option: " + option};
        arguments.push_back(option);
    }
    for (const std::string& input : inputs) {
        const std::string path = AbsolutePath(input);
        std::error_code error;
        if (path.empty() || !std::filesystem::is_regular_file(path, error))
            return {false, "not a sound file: " + input};
        arguments.push_back(path);
    }
    if (inputs.empty())
        return {false, "no input"};
    arguments.insert(arguments.end(), outputOptions.begin(), outputOptions.end());
    const std::string outputPath = AbsolutePath(output);
    if (outputPath.empty())
        return {false, "no output name: " + output};
    arguments.push_back(outputPath);
    arguments.insert(arguments.end(), effects.begin(), effects.end());

    Result result = Spawn(arguments);
    if (!result.Succeeded) {
        std::error_code ignored;
        std::filesystem::remove(outputPath, ignored);
    }
    return result;
}

SoxRunner::Result SoxRunner::Spawn(const std::vector<std::string>& arguments) const
{
    std::vector<char*> argv;
    argv.reserve(arguments.size() + 1);
    for (const std::string& argument : arguments)
        argv.push_back(const_cast<char*>(argument.c_str()));
    argv.push_back(nullptr);

    const FileActions actions;
    pid_t child = -1;
    const int error = posix_spawnp(&child, m_program.c_str(), actions.Get(), nullptr, argv.data(), environ);
    if (error != 0)
        return {false, "sox could not be started: " + std::string(std::strerror(error))};
    return WaitFor(child, m_timeout, m_stop);
}

} // namespace zelmora
