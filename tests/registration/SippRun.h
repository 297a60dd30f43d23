#pragma once

#include "support/ChildProcess.h"

#include <chrono>
#include <string>
#include <vector>

namespace zelmora::test {

// Runs the SIPp program with the arguments given, its output going to
// `logFile`, and waits for it. Returns its exit status (0: every call
// succeeded), or -1 when it could not start or had to be killed after
// `limit`; the process started here is always gone when this returns.
inline int RunSipp(const std::vector<std::string>& arguments, const std::string& logFile,
                   std::chrono::seconds limit = std::chrono::seconds(30))
{
    std::vector<std::string> argv = {"sipp"};
    argv.insert(argv.end(), arguments.begin(), arguments.end());
    ChildProcess sipp(argv, logFile);
    return sipp.Started() ? sipp.Wait(limit) : -1;
}

} // namespace zelmora::test
