/*
 * Runs a command line as a child process in its own process group and watches it from the
 * LoopThread's passes. Start spawns the child, sets the deadline and starts the loop. Each RunPass
 * polls with a non-blocking waitpid and calls EndWait when the child has ended or the deadline has
 * passed. EndWait's atomic flag lets the callback fire once. End stops the loop before signalling
 * the group, so the watch and the owner never reap at the same time.
 */
#include "console/ExternalProgram.h"

#include <spawn.h>
#include <cerrno>
#include <csignal>
#include <sys/wait.h>

#include <sstream>
#include <thread>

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

// Splits at whitespace through `>>`, and quotes are not honoured. For example, "  run  -x " gives
// {"run","-x"}, and an all-blank line gives nothing, which Start refuses.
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
    // argv points into `words`, so `words` must live until posix_spawnp returns. The closing null
    // is required by exec.
    std::vector<char*> argv;
    for (std::string& word : words)
        argv.push_back(word.data());
    argv.push_back(nullptr);

    // A group of its own, so that End reaches whatever the program started too.
    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETPGROUP);
    // Process group 0 makes the child's group id equal its pid, which is what `kill(-m_child, …)`
    // relies on.
    posix_spawnattr_setpgroup(&attributes, 0);
    const int spawned = posix_spawnp(&m_child, argv[0], nullptr, &attributes, argv.data(), environ);
    posix_spawnattr_destroy(&attributes);
    if (spawned != 0)
        return false;
    m_onWaitOver = std::move(onWaitOver);
    m_deadline = std::chrono::steady_clock::now() + m_longestWait;
    // Set only after a successful spawn, so a failed Start never fires the callback.
    m_holdsStart = true;
    LoopThread::Start();
    return true;
}

// The first look comes after a short wait, as most such programs end at once.
int ExternalProgram::NextWaitMs() const
{
    // For example, with longestWait 300 ms the first look comes after min(500, 300) = 300 ms.
    return static_cast<int>(std::min(m_firstPass ? kFirstWait : kPollWait, m_longestWait).count());
}

void ExternalProgram::RunPass()
{
    m_firstPass = false;
    int status = 0;
    const pid_t done = waitpid(m_child, &status, WNOHANG);
    // EINTR is retried on the next pass. Any other error is taken as the child being gone.
    if (done == m_child || (done < 0 && errno != EINTR)) {
        m_collected = true;
        EndWait();
        Stop(); // collected: nothing is left to watch
        return;
    }
    if (std::chrono::steady_clock::now() >= m_deadline)
        EndWait(); // still running: the engine starts all the same, and the watch goes on until it ends
}

void ExternalProgram::End()
{
    Stop();
    // With m_child still -1 there is nothing to signal; the check also keeps `kill(-0)` from
    // reaching this process's own group.
    if (m_child <= 0 || m_collected)
        return;
    int status = 0;
    if (waitpid(m_child, &status, WNOHANG) != 0) {
        m_collected = true;
        return;
    }
    // The wait below polls every 10 ms, about 100 times within kEndWait, before SIGKILL and a
    // blocking reap.
    kill(-m_child, SIGTERM);
    const auto deadline = std::chrono::steady_clock::now() + kEndWait;
    while (waitpid(m_child, &status, WNOHANG) == 0) {
        if (std::chrono::steady_clock::now() >= deadline) {
            kill(-m_child, SIGKILL);
            waitpid(m_child, &status, 0);
            break;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    m_collected = true;
}

void ExternalProgram::EndWait()
{
    // exchange clears the flag and reads its old value in one step, so the callback runs at most
    // once.
    if (m_holdsStart.exchange(false) && m_onWaitOver)
        m_onWaitOver();
}

} // namespace zelmora
