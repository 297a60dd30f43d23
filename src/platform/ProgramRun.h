#pragma once

#include <chrono>
#include <stop_token>
#include <string>
#include <vector>

namespace zelmora {

struct ProgramRunResult {
    bool Succeeded = false; // the program ran and exited with status 0
    std::string Error;      // why not, for the caller's report; "" on success
};

// Starts `arguments[0]` (looked up on PATH) with the argument vector as it is,
// never through a shell, and waits for it. The program reads nothing and its
// output goes nowhere; none of our descriptors leak into it. A run that
// outlasts the time-out, or is still going when a stop is requested, is
// killed and counts as failed. `name` names the program in the error texts.
//
// The caller's thread waits for the run; hold no shared lock while calling.
ProgramRunResult RunProgram(const std::string& name, const std::vector<std::string>& arguments,
                            std::chrono::milliseconds timeout, const std::stop_token& stop = {});

} // namespace zelmora
