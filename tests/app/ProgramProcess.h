#pragma once

#include "support/ChildProcess.h"
#include "support/TextFile.h"

#include <chrono>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace zelmora::test {

// A program started by the test with an argument vector and extra
// environment variables, its output going to a log file. The process is
// always gone when the object goes.
class ProgramProcess {
public:
    bool Start(const std::string& program, const std::vector<std::string>& arguments,
               const std::map<std::string, std::string>& environment, const std::string& logFile)
    {
        m_logFile = logFile;
        std::vector<std::string> words{program};
        words.insert(words.end(), arguments.begin(), arguments.end());
        m_process.emplace(words, logFile, environment);
        return m_process->Started();
    }

    void Signal(int signalNumber)
    {
        if (m_process)
            m_process->Signal(signalNumber);
    }

    // The exit status once it ended within `limit`; -1 when it did not start, died of a signal or had to be killed.
    int Wait(std::chrono::milliseconds limit) { return m_process ? m_process->Wait(limit) : -1; }

    std::string Output() const { return ReadFile(m_logFile); }

private:
    std::optional<ChildProcess> m_process;
    std::string m_logFile;
};

} // namespace zelmora::test
