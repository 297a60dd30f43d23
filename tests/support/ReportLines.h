#pragma once

#include "platform/DebugTrace.h"

#include <algorithm>
#include <mutex>
#include <string>
#include <vector>

namespace zelmora::test {

// What reaches the debugger-output channel while it lives: the event
// reporter's lines and the error reporter's lines.
class ReportLines {
public:
    ReportLines()
    {
        SetDebugOutputSink([this](const std::string& text) {
            std::lock_guard guard(m_lock);
            m_lines.push_back(text);
        });
    }
    ~ReportLines() { SetDebugOutputSink({}); }

    std::vector<std::string> All() const
    {
        std::lock_guard guard(m_lock);
        return m_lines;
    }

    // Event lines from "Seat:" on (the time of day in front is dropped).
    std::vector<std::string> Events() const
    {
        std::vector<std::string> events;
        for (const std::string& line : All()) {
            const size_t seat = line.find("Seat:");
            if (seat != std::string::npos && line.find(" fn:") == std::string::npos)
                events.push_back(line.substr(seat));
        }
        return events;
    }
    // The messages of the event lines (after "Msg:").
    std::vector<std::string> Messages() const
    {
        std::vector<std::string> messages;
        for (const std::string& event : Events())
            messages.push_back(event.substr(event.find(" Msg:") + 5));
        return messages;
    }
    std::vector<std::string> Errors() const
    {
        std::vector<std::string> errors;
        for (const std::string& line : All()) {
            if (line.find(" fn:") != std::string::npos)
                errors.push_back(line);
        }
        return errors;
    }
    bool HasMessage(const std::string& message) const
    {
        for (const std::string& text : Messages()) {
            if (text == message)
                return true;
        }
        return false;
    }
    // How many lines contain the text.
    int Count(const std::string& part) const
    {
        const std::vector<std::string> lines = All();
        return static_cast<int>(std::count_if(lines.begin(), lines.end(), [&](const std::string& line) {
            return line.find(part) != std::string::npos;
        }));
    }
    void Clear()
    {
        std::lock_guard guard(m_lock);
        m_lines.clear();
    }

private:
    mutable std::mutex m_lock;
    std::vector<std::string> m_lines;
};

} // namespace zelmora::test
