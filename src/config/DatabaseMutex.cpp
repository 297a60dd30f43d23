/*
 * Wraps a recursive mutex and records which thread holds it and how many times; both are changed
 * only while the mutex is held.
 */
#include "config/DatabaseMutex.h"

namespace zelmora {

void DatabaseMutex::lock()
{
    m_mutex.lock();
    Entered();
}

bool DatabaseMutex::try_lock()
{
    if (!m_mutex.try_lock())
        return false;
    Entered();
    return true;
}

void DatabaseMutex::Entered()
{
    if (m_depth++ == 0)
        m_holder.store(std::this_thread::get_id());
}

void DatabaseMutex::unlock()
{
    if (--m_depth == 0)
        m_holder.store(std::thread::id());
    m_mutex.unlock();
}

bool DatabaseMutex::HeldOnceByThisThread() const
{
    // Checking m_holder first means only the holding thread goes on to read m_depth.
    return m_holder.load() == std::this_thread::get_id() && m_depth == 1;
}

} // namespace zelmora
