/*
 * While alive, swaps the event-log and debugger-output sinks for lambdas that record every call
 * under one mutex, so tests can read what each reporter sent. The event-log lambda returns
 * m_eventLogWorks, which BreakEventLog sets to false so the reporter sees the log as failing.
 */
#pragma once

#include "platform/DebugTrace.h"
#include "platform/EventLog.h"

#include <mutex>
#include <string>
#include <vector>

namespace zelmora {

// Catches what goes to the event log and the debugger output while it lives.
class ReportCapture {
public:
    struct Entry {
        EventLogType type;
        int category;
        std::string text;
    };

    ReportCapture()
    {
        SetEventLogSink([this](EventLogType type, int category, const std::string& text) {
            std::lock_guard guard(m_lock);
            m_events.push_back({type, category, text});
            return m_eventLogWorks;
        });
        SetDebugOutputSink([this](const std::string& text) {
            std::lock_guard guard(m_lock);
            m_debug.push_back(text);
        });
    }
    ~ReportCapture()
    {
        // Empty functions detach both lambdas, which capture this, before the vectors they write
        // to are destroyed.
        SetEventLogSink({});
        SetDebugOutputSink({});
    }

    void BreakEventLog()
    {
        std::lock_guard guard(m_lock);
        m_eventLogWorks = false;
    }
    std::vector<Entry> Events()
    {
        std::lock_guard guard(m_lock);
        return m_events;
    }
    std::vector<std::string> Debug()
    {
        std::lock_guard guard(m_lock);
        return m_debug;
    }

private:
    std::mutex m_lock;
    bool m_eventLogWorks = true;
    std::vector<Entry> m_events;
    std::vector<std::string> m_debug;
};

} // namespace zelmora
