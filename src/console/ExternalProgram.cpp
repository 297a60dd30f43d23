#include "console/ExternalProgram.h"

#include <spawn.h>
#include <cerrno>
#include <sys/wait.h>

#include <algorithm>
#include <sstream>
#include <thread>

extern char** environ;

namespace zelmora {

std::vector<std::string> ExternalProgram::SplitCommandLine(const std::string& commandLine)
{
    std::vector<std::string> words;
    std::istringstream stream(commandLine);
    for (std::string word; stream >> word;)
        words.push_back(word);
    return words;
}

bool ExternalProgram::RunAndWait(const std::string& commandLine, std::chrono::milliseconds longestWait)
{
    std::vector<std::string> words = SplitCommandLine(commandLine);
    if (words.empty())
        return false;
    std::vector<char*> argv;
    for (std::string& word : words)
        argv.push_back(word.data());
    argv.push_back(nullptr);

    pid_t child = 0;
    if (posix_spawnp(&child, argv[0], nullptr, nullptr, argv.data(), environ) != 0)
        return false;

    const auto deadline = std::chrono::steady_clock::now() + longestWait;
    std::this_thread::sleep_for(std::min<std::chrono::milliseconds>(kFirstWait, longestWait));
    for (;;) {
        int status = 0;
        const pid_t done = waitpid(child, &status, WNOHANG);
        if (done == child || (done < 0 && errno != EINTR))
            return true;
        if (std::chrono::steady_clock::now() >= deadline)
            return true; // still running: the engine starts all the same
        std::this_thread::sleep_for(kPollWait);
    }
}

} // namespace zelmora
