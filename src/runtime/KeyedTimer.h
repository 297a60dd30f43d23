#pragma once

#include "platform/LoopThread.h"
#include "runtime/ReportErrorThread.h"
#include "runtime/TimerParameter.h"
#include "runtime/ZoneTimeData.h"

#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <string>

namespace zelmora {

// The expiry callback: the entry's owner index and key. Runs on the timer's
// thread, after the timer's lock is released, so it may add and delete entries.
using TOnTimeEvent = std::function<void(int32_t index, const std::string& key)>;

// What sets SipTimer, CommonTimerA and BillingTimer apart.
struct KeyedTimerRules {
    const char* className;
    bool countsSeconds;     // ExpireTime and now in seconds rather than milliseconds
    bool emptyKeyAlwaysNew; // an empty key adds a new entry and deletes nothing
    bool writesThreadId;    // "<class> Thread ID:<id>" to the debugger output at start
    int executeReportLine;
    int addTimerReportLine;
    int delTimerReportLine;
};

// A thread that keeps (index, key) entries and calls OnTime for each one that
// falls due, scanning its list once per interval. An entry fires between its
// due time and one interval later, however many fall due together.
class KeyedTimer : public LoopThread {
public:
    ~KeyedTimer() override;

    // One scan pass: takes the due entries off the list in list order, then
    // calls OnTime for each (none when OnTime is empty) and frees it. A
    // callback that throws is reported; its entry is freed all the same.
    // The thread runs it every interval; tests call it directly.
    void ScanOnce();

protected:
    // `errorReporter` may be null; `onTime` may be empty.
    KeyedTimer(const KeyedTimerRules& rules, int intervalMs, ZoneTimeData& zoneTime, ReportErrorThread* errorReporter,
               TOnTimeEvent onTime);

    // Arms (index, key) to fall due `delay` clock units from now: an entry
    // already there is re-armed and moved to the tail, else a new one is
    // appended. A no-op once the thread has been stopped.
    void AddTimer(int32_t index, const std::string& key, int64_t delay);
    // Removes the first entry (index, key); a no-op once stopped.
    void DelTimer(int32_t index, const std::string& key);

    void RunPass() override;
    void OnThreadStart() override;
    void OnPassException(const std::exception& error) override;

private:
    int64_t Now() const;
    bool KeyIsUnique(const std::string& key) const;
    // Takes the first entry (index, key) off the list, rotating the entries
    // passed over to the tail in their order; null when there is none.
    std::unique_ptr<TimerParameter> TakeEntry(int32_t index, const std::string& key);
    void Report(const char* method, int line, const std::string& message) const;

    const KeyedTimerRules m_rules;
    ZoneTimeData& ZoneTime;
    ReportErrorThread* const ErrorReporter;
    const TOnTimeEvent OnTime;
    std::mutex m_lock;
    std::deque<std::unique_ptr<TimerParameter>> m_entries;
};

} // namespace zelmora
