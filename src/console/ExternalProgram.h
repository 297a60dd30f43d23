#pragma once

#include "platform/LoopThread.h"

#include <sys/types.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <string>
#include <vector>

namespace zelmora {

// The program named on the command line, which start-up runs before the
// engine. The text is split at blanks into the program and its arguments and
// started without a shell, so nothing in it is interpreted.
//
// Nobody blocks on it: the object's own thread watches the program and calls
// `onWaitOver` once, when the program has ended or the limit has passed, so
// that a program which never ends cannot keep the engine from starting. A
// program that outlives the limit is still collected when it ends, so it
// leaves no zombie behind. The program runs in a process group of its own,
// which End ends with it at shutdown. Destroying the object stops the watch
// at once; a program still running then is left to run.
class ExternalProgram final : public LoopThread {
public:
    static constexpr std::chrono::milliseconds kFirstWait{500};
    static constexpr std::chrono::milliseconds kPollWait{1000};
    static constexpr std::chrono::minutes kLongestWait{5};

    explicit ExternalProgram(std::chrono::milliseconds longestWait = kLongestWait);
    ~ExternalProgram() override;

    static std::vector<std::string> SplitCommandLine(const std::string& commandLine);

    // Starts the program and its watch. False when it could not be started
    // (nothing is reported, as before); `onWaitOver` is then never called.
    // Called once, from the owner's thread; `onWaitOver` runs on the watch's thread.
    bool Start(const std::string& commandLine, std::function<void()> onWaitOver);
    // True while the start waits for the program: it runs and the limit has not passed.
    bool HoldsStart() const { return m_holdsStart; }
    // Stops the watch and, when the program still runs, ends its process
    // group (SIGTERM, then SIGKILL after kEndWait) and collects it. From the owner's thread.
    void End();
    static constexpr std::chrono::milliseconds kEndWait{1000};

protected:
    void RunPass() override;
    int NextWaitMs() const override;

private:
    void EndWait();

    const std::chrono::milliseconds m_longestWait;
    std::chrono::steady_clock::time_point m_deadline;
    std::function<void()> m_onWaitOver;
    pid_t m_child = -1;
    // Set by the watch once it has collected the program; read after the watch is joined.
    bool m_collected = false;
    std::atomic<bool> m_holdsStart{false};
    bool m_firstPass = true; // only the watch's thread touches it once started
};

} // namespace zelmora
