/*
 * Collects every text that reaches the system log's sink while the object lives, so tests can read
 * entries back. The constructor installs a sink that captures this, and the destructor removes it.
 * A mutex guards the list because entries may come from any thread.
 */
#pragma once

#include "platform/EventLog.h"

#include <algorithm>
#include <mutex>
#include <string>
#include <vector>

namespace zelmora::test {

// The system log's entries while it lives; written by any thread.
class SystemLogLines {
public:
    SystemLogLines()
    {
        SetEventLogSink([this](EventLogType, int, const std::string& text) {
            std::lock_guard guard(m_lock);
            m_lines.push_back(text);
            return true;
        });
    }
    // Clearing the sink first keeps later entries from reaching a destroyed object; copying is
    // deleted because the sink holds this.
    ~SystemLogLines() { SetEventLogSink({}); }
    SystemLogLines(const SystemLogLines&) = delete;
    SystemLogLines& operator=(const SystemLogLines&) = delete;

    std::vector<std::string> Lines() const
    {
        std::lock_guard guard(m_lock);
        return m_lines;
    }
    // How many entries hold the text.
    int Count(const std::string& text) const
    {
        const std::vector<std::string> lines = Lines();
        return static_cast<int>(std::count_if(lines.begin(), lines.end(), [&](const std::string& line) {
            return line.find(text) != std::string::npos;
        }));
    }

private:
    mutable std::mutex m_lock;
    std::vector<std::string> m_lines;
};

} // namespace zelmora::test
