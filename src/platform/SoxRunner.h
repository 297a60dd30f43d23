#pragma once

#include "platform/ProgramRun.h"

#include <chrono>
#include <stop_token>
#include <string>
#include <vector>

namespace zelmora {

// The one way the system runs the sound converter `sox`. sox is started from
// an argument vector (never a shell line), yet sox itself would still run a
// file name that begins with '|' as a shell command, fetch a name that looks
// like a URL, read "-" as standard input and expand wildcards. So every path
// is made absolute (it then begins with '/'), every input must exist as a
// regular file, and "--no-glob" comes first. A run that outlasts the time-out
// is killed and counts as failed.
//
// The caller's thread waits for the run; hold no shared lock while calling.
class SoxRunner {
public:
    using Result = ProgramRunResult; // Succeeded: sox ran and exited with status 0

    explicit SoxRunner(std::string program = "sox",
                       std::chrono::milliseconds timeout = std::chrono::seconds(120));

    // Runs: sox --no-glob <inputs...> <outputOptions...> <output> <effects...>.
    // On failure a partly written output is removed.
    Result Run(const std::vector<std::string>& inputs, const std::vector<std::string>& outputOptions,
               const std::string& output, const std::vector<std::string>& effects) const;
    // The same with sox's global options first (e.g. "--norm=-1"):
    // sox --no-glob <globalOptions...> <inputs...> ... Each global option must
    // begin with "--", so none can be read as a file.
    Result Run(const std::vector<std::string>& globalOptions, const std::vector<std::string>& inputs,
               const std::vector<std::string>& outputOptions, const std::string& output,
               const std::vector<std::string>& effects) const;

    // Makes a sound from nothing, with sox's generating effects ("synth ..."):
    // sox --no-glob -n <outputOptions...> <output> <effects...>.
    Result Synthesize(const std::vector<std::string>& outputOptions, const std::string& output,
                      const std::vector<std::string>& effects) const;

    // A run still going when a stop is requested is killed and counts as
    // failed, so a thread that waits for sox can be stopped and joined.
    void SetStopToken(std::stop_token stop) { m_stop = std::move(stop); }

    // The absolute form of a path, relative names taken from the current folder.
    static std::string AbsolutePath(const std::string& path);

private:
    Result Write(std::vector<std::string> arguments, const std::string& output,
                 const std::vector<std::string>& effects) const;

    std::string m_program;
    std::chrono::milliseconds m_timeout;
    std::stop_token m_stop;
};

} // namespace zelmora
