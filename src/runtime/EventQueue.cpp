/*
 * A mutex-guarded FIFO of owned event records. Enqueue appends and TakeAll drains everything at
 * once. Close empties the queue and makes every later Enqueue fail, and Size reports the current
 * count.
 */
#include "runtime/EventQueue.h"

namespace zelmora {

bool EventQueue::Enqueue(std::unique_ptr<CallSessionEventData> record)
{
    std::lock_guard guard(m_lock);
    if (m_closed || !record)
        return false;
    m_records.push_back(std::move(record));
    return true;
}

std::deque<std::unique_ptr<CallSessionEventData>> EventQueue::TakeAll()
{
    std::lock_guard guard(m_lock);
    // std::exchange moves the whole deque out and leaves an empty one, so the caller gets every
    // record in one step and the lock is held only for the swap.
    return std::exchange(m_records, {});
}

void EventQueue::Close()
{
    std::lock_guard guard(m_lock);
    m_closed = true;
    // Records still queued at Close are freed here, because the deque owns them through
    // unique_ptr.
    m_records.clear();
}

size_t EventQueue::Size() const
{
    std::lock_guard guard(m_lock);
    return m_records.size();
}

} // namespace zelmora
