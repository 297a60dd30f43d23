/*
 * Keeps a deque of (index, key) entries with expiry times, guarded by m_lock. AddTimer and
 * DelTimer edit it from any thread. On the timer's own thread, RunPass calls ScanOnce, which
 * removes the due entries under the lock and then calls OnTime for each of them without the lock.
 * KeyedTimerRules decide whether the clock counts seconds or milliseconds, how an empty key is
 * treated, whether the thread id is logged, and which line numbers go into the reports.
 */
#include "runtime/KeyedTimer.h"

#include "platform/DateTimeText.h"
#include "platform/DebugTrace.h"
#include "platform/ThreadIdText.h"

#include <vector>

namespace zelmora {

// m_rules is a copy, but className is copied only as a pointer, so its text must outlive the
// timer.
KeyedTimer::KeyedTimer(const KeyedTimerRules& rules, int intervalMs, ZoneTimeData& zoneTime,
                       ReportErrorThread* errorReporter, TOnTimeEvent onTime)
    : LoopThread(intervalMs), m_rules(rules), ZoneTime(zoneTime), ErrorReporter(errorReporter),
      OnTime(std::move(onTime))
{
}

KeyedTimer::~KeyedTimer()
{
    // Stopped before the members that RunPass uses are destroyed.
    Stop();
}

void KeyedTimer::ScanOnce()
{
    std::vector<std::unique_ptr<TimerParameter>> due;
    {
        std::lock_guard guard(m_lock);
        // Every entry is compared against the same instant. For example, with now 1000, entries
        // expiring at 990, 1005 and 1000 give 990 and 1000 as due, since only a time above now
        // stays.
        const int64_t now = Now();
        // Every entry is examined once, due or not, so all that are due go in
        // this pass and the ones left keep their order.
        const size_t count = m_entries.size();
        for (size_t i = 0; i < count; ++i) {
            std::unique_ptr<TimerParameter> entry = std::move(m_entries.front());
            m_entries.pop_front();
            if (entry->GetExpireTime() > now)
                m_entries.push_back(std::move(entry));
            else
                due.push_back(std::move(entry));
        }
    }
    // With no callback, the due entries are still removed and are freed when `due` goes out of
    // scope.
    if (!OnTime)
        return;
    // The lock is already released here. m_lock is a plain std::mutex, so a callback that calls
    // AddTimer or DelTimer would deadlock if the lock were still held.
    for (const auto& entry : due) {
        try {
            OnTime(entry->GetIndex(), entry->GetKey());
        } catch (const std::exception& error) {
            Report("Execute", m_rules.executeReportLine, error.what());
        } catch (...) {
            Report("Execute", m_rules.executeReportLine, "unknown exception");
        }
    }
}

void KeyedTimer::AddTimer(int32_t index, const std::string& key, int64_t delay)
{
    if (StopRequested())
        return;
    try {
        std::lock_guard guard(m_lock);
        // When the key does not count as unique (an empty key under emptyKeyAlwaysNew), the lookup
        // is skipped and a new entry is always added. For example, AddTimer(1, "x", 500) on
        // [A(1,"x"), B] takes out A, re-arms it and appends it, giving [B, A].
        std::unique_ptr<TimerParameter> entry = KeyIsUnique(key) ? TakeEntry(index, key) : nullptr;
        if (!entry) {
            entry = std::make_unique<TimerParameter>();
            entry->SetIndex(index);
            entry->SetKey(key);
        }
        // `delay` is in the unit of Now(): seconds when countsSeconds is set, milliseconds
        // otherwise.
        entry->SetExpireTime(Now() + delay);
        m_entries.push_back(std::move(entry));
    } catch (const std::exception& error) {
        Report("AddTimer", m_rules.addTimerReportLine, error.what());
    }
}

void KeyedTimer::DelTimer(int32_t index, const std::string& key)
{
    // An empty key under emptyKeyAlwaysNew deletes nothing, because such entries are never looked
    // up.
    if (StopRequested() || !KeyIsUnique(key))
        return;
    try {
        std::lock_guard guard(m_lock);
        // The entry that is taken out is discarded and freed. When nothing matches, the list is
        // unchanged.
        TakeEntry(index, key);
    } catch (const std::exception& error) {
        Report("DelTimer", m_rules.delTimerReportLine, error.what());
    }
}

void KeyedTimer::RunPass()
{
    ScanOnce();
}

void KeyedTimer::OnThreadStart()
{
    if (m_rules.writesThreadId)
        WriteDebugOutput(std::string(m_rules.className) + " Thread ID:" + CurrentThreadIdText());
}

void KeyedTimer::OnPassException(const std::exception& error)
{
    // Exceptions that escape a whole pass are reported under the same Execute line as the callback
    // failures.
    Report("Execute", m_rules.executeReportLine, error.what());
}

int64_t KeyedTimer::Now() const
{
    return m_rules.countsSeconds ? ZoneTime.GetSeconds() : ZoneTime.GetMilliseconds();
}

// False only for an empty key when the rules say an empty key is always new.
bool KeyedTimer::KeyIsUnique(const std::string& key) const
{
    return !(key.empty() && m_rules.emptyKeyAlwaysNew);
}

std::unique_ptr<TimerParameter> KeyedTimer::TakeEntry(int32_t index, const std::string& key)
{
    // Each miss pops one entry and pushes it back, keeping the size, so every entry is looked at
    // once. Taking B from [A, B, C] leaves [C, A].
    for (size_t i = 0; i < m_entries.size(); ++i) {
        std::unique_ptr<TimerParameter> entry = std::move(m_entries.front());
        m_entries.pop_front();
        if (entry->GetIndex() == index && entry->GetKey() == key)
            return entry;
        m_entries.push_back(std::move(entry));
    }
    return nullptr;
}

// The method is reported as "<className>::<method>" with a time stamp. With a null reporter the
// message is dropped.
void KeyedTimer::Report(const char* method, int line, const std::string& message) const
{
    if (ErrorReporter != nullptr)
        ErrorReporter->ReportErrorThreadSafe(ReportTimeText(), std::string(m_rules.className) + "::" + method, line,
                                             message);
}

} // namespace zelmora
