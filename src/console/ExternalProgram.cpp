#include "console/ExternalProgram.h"

#include <spawn.h>
#include <cerrno>
#include <sys/wait.h>

#include <sstream>

extern char** environ;

namespace zelmora {

ExternalProgram::ExternalProgram(std::chrono::milliseconds longestWait)
    : LoopThread(static_cast<int>(kPollWait.count())), m_longestWait(longestWait)
{
}

ExternalProgram::~ExternalProgram()
{
    Stop();
}

std::vector<std::string> ExternalProgram::SplitCommandLine(const std::string& commandLine)
{
    std::vector<std::string> words;
    std::istringstream stream(commandLine);
    for (std::string word; stream >> word;)
        words.push_back(word);
    return words;
}

bool ExternalProgram::Start(const std::string& commandLine, std::function<void()> onWaitOver)
{
    std::vector<std::string> words = SplitCommandLine(commandLine);
    if (words.empty())
        return false;
    std::vector<char*> argv;
    for (std::string& word : words)
        argv.push_back(word.data());
    argv.push_back(nullptr);

    if (posix_spawnp(&m_child, argv[0], nullptr, nullptr, argv.data(), environ) != 0)
        return false;
    m_onWaitOver = std::move(onWaitOver);
    m_deadline = std::chrono::steady_clock::now() + m_longestWait;
    m_holdsStart = true;
    LoopThread::Start();
    return true;
}

// The first look comes after a short wait, as most such programs end at once.
int ExternalProgram::NextWaitMs() const
{
    return static_cast<int>(std::min(m_firstPass ? kFirstWait : kPollWait, m_longestWait).count());
}

void ExternalProgram::RunPass()
{
    m_firstPass = false;
    int status = 0;
    const pid_t done = waitpid(m_child, &status, WNOHANG);
    if (done == m_child || (done < 0 && errno != EINTR)) {
        EndWait();
        Stop(); // collected: nothing is left to watch
        return;
    }
    if (std::chrono::steady_clock::now() >= m_deadline)
        EndWait(); // still running: the engine starts all the same, and the watch goes on until it ends
}

void ExternalProgram::EndWait()
{
    if (m_holdsStart.exchange(false) && m_onWaitOver)
        m_onWaitOver();
}

} // namespace zelmora
