#pragma once

#include "console/WindowSink.h"

#include <mutex>
#include <string>
#include <vector>

namespace zelmora::test {

// A window that only records what the core posts to it; safe from any thread.
class RecordingWindowSink : public WindowSink {
public:
    void PostWindowMessage(int message, int seat) override
    {
        std::lock_guard guard(m_lock);
        m_posted.push_back(message);
        m_postedSeats.push_back(seat);
    }
    void ShowInformation(const std::string& text) override
    {
        std::lock_guard guard(m_lock);
        m_information.push_back(text);
    }
    void ResetBroadcastPages() override
    {
        std::lock_guard guard(m_lock);
        ++m_pageResets;
    }
    std::vector<int> Posted() const
    {
        std::lock_guard guard(m_lock);
        return m_posted;
    }
    std::vector<int> PostedSeats() const
    {
        std::lock_guard guard(m_lock);
        return m_postedSeats;
    }
    std::vector<std::string> Information() const
    {
        std::lock_guard guard(m_lock);
        return m_information;
    }
    int PageResets() const
    {
        std::lock_guard guard(m_lock);
        return m_pageResets;
    }

private:
    mutable std::mutex m_lock;
    std::vector<int> m_posted;
    std::vector<int> m_postedSeats;
    std::vector<std::string> m_information;
    int m_pageResets = 0;
};

} // namespace zelmora::test
