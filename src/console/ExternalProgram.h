#pragma once

#include <chrono>
#include <string>
#include <vector>

namespace zelmora {

// The program named on the command line, which start-up runs before the
// engine and waits for. The text is split at blanks into the program and
// its arguments and started without a shell, so nothing in it is
// interpreted; the wait has a limit, so a program that never ends cannot
// keep the engine from starting.
class ExternalProgram {
public:
    static constexpr std::chrono::milliseconds kFirstWait{500};
    static constexpr std::chrono::milliseconds kPollWait{1000};
    static constexpr std::chrono::minutes kLongestWait{5};

    static std::vector<std::string> SplitCommandLine(const std::string& commandLine);

    // Starts the program and waits until it ends or the limit passes. False
    // when it could not be started; nothing is reported, as before.
    static bool RunAndWait(const std::string& commandLine,
                           std::chrono::milliseconds longestWait = kLongestWait);
};

} // namespace zelmora
