#pragma once

#include "runtime/CallSessionEventData.h"

#include <deque>
#include <utility>
#include <memory>
#include <mutex>

namespace zelmora {

// A thread's FIFO of event records. Enqueue takes ownership; once the queue
// is closed (its thread told to terminate) a record is refused and freed.
class EventQueue {
public:
    // False when the queue is closed or the record is null.
    bool Enqueue(std::unique_ptr<CallSessionEventData> record);
    // Everything queued so far, oldest first.
    std::deque<std::unique_ptr<CallSessionEventData>> TakeAll();
    void Close();
    size_t Size() const;

private:
    mutable std::mutex m_lock;
    std::deque<std::unique_ptr<CallSessionEventData>> m_records;
    bool m_closed = false;
};

} // namespace zelmora
