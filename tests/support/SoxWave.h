#pragma once

#include "support/ChildProcess.h"
#include "support/TextFile.h"

#include <chrono>
#include <filesystem>
#include <stdexcept>
#include <string>
#include <vector>

namespace zelmora::test {

// Makes the 8 kHz mono 16-bit wave file `path` with sox from nothing and the
// effects given ("synth 1 sine 440", "trim 0 2"); throws, with sox's output
// from `logFile`, when sox fails or leaves no file.
inline void MakeSoxWave(const std::string& path, const std::vector<std::string>& effects, const std::string& logFile)
{
    std::vector<std::string> arguments = {"sox", "-n", "-r", "8000", "-c", "1", "-b", "16", path};
    arguments.insert(arguments.end(), effects.begin(), effects.end());
    ChildProcess sox(arguments, logFile);
    if (!sox.Started() || sox.Wait(std::chrono::seconds(30)) != 0 || !std::filesystem::exists(path))
        throw std::runtime_error("sox did not make " + path + ":\n" + ReadFile(logFile));
}

} // namespace zelmora::test
