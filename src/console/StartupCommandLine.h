#pragma once

#include <string>
#include <vector>

namespace zelmora {

// What the command line asks of start-up: a program to run before the
// engine starts, and delays (count-down windows) before it starts.
//
// An argument that holds ':', '.' or '/' names the program (a later one
// replaces an earlier one); any other argument is a delay in milliseconds,
// kept as whole seconds, truncated. A delay that is not a whole number, or
// is negative, counts as 0. With no delay argument the engine starts at
// once, also when the command line names only a program.
struct StartupCommandLine {
    std::string ExternalProgram;
    std::vector<long long> DelaySeconds; // one count-down window each, in order

    bool StartsAtOnce() const { return DelaySeconds.empty(); }

    static StartupCommandLine Parse(const std::vector<std::string>& arguments);
};

} // namespace zelmora
