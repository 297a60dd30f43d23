#pragma once

#include <chrono>
#include <memory>
#include <mutex>
#include <thread>
#include <utility>

namespace zelmora {

// Holds the sink of a process-wide output channel (debugger output, event
// log). Writers take a reference to the current sink under a short lock and
// call it without any lock, so a slow sink stalls only its own caller and a
// sink may write to a channel itself.
template <typename Sink>
class SinkSlot {
public:
    // The current sink; null when none is installed.
    std::shared_ptr<const Sink> Current() const
    {
        std::lock_guard guard(m_lock);
        return m_sink;
    }

    // Installs `sink` (none when empty) and returns the previous one after
    // every call of it that was running has returned.
    Sink Replace(Sink sink)
    {
        std::shared_ptr<const Sink> previous;
        {
            std::lock_guard guard(m_lock);
            previous = std::exchange(m_sink, sink ? std::make_shared<const Sink>(std::move(sink)) : nullptr);
        }
        if (!previous)
            return Sink();
        while (previous.use_count() > 1)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        return *previous;
    }

private:
    mutable std::mutex m_lock;
    std::shared_ptr<const Sink> m_sink;
};

} // namespace zelmora
