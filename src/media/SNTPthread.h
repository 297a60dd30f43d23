#pragma once

// Keeps the PC's clock in step with a time server. Once a second the thread
// looks at the console's clock-synchronisation settings; when
// synchronisation is on and the last success is older than the configured
// number of hours, it asks the primary server and corrects the clock, and
// when that fails, the secondary server.
//
// A failed attempt is not repeated every second: the next one waits at least
// 15 s, then twice as long after each further failure, up to an hour (a
// change of the server names ends the wait). The clock is set through one
// function handed in; when the system refuses the change, that is reported
// once.

#include "media/SntpClient.h"
#include "platform/LoopThread.h"

#include <chrono>
#include <functional>
#include <string>

namespace zelmora {

class ConsoleServices;
class ReportErrorThread;
struct SNTP_SETTINGS;

inline constexpr int SNTP_PORT = 123;
inline constexpr int SNTP_TIMEOUT_MS = 3000;

class SNTPthread final : public LoopThread {
public:
    using WallClock = std::function<std::chrono::system_clock::time_point()>;
    // Moves the wall clock by the offset: 0, or the errno of the refusal.
    using ClockSetter = std::function<int(std::chrono::nanoseconds offset)>;

    // What the thread uses of the rest of the system.
    struct Wiring {
        ConsoleServices* Console = nullptr;         // the settings and LastSyncTime; required
        ReportErrorThread* ErrorReporter = nullptr; // null: nothing is reported
        ClockSetter SetClock;                       // required
        WallClock Clock = std::chrono::system_clock::now;
        int ServerPort = SNTP_PORT;
        int TimeoutMs = SNTP_TIMEOUT_MS;
    };

    static constexpr int TickMs = 1000;
    // Waits after failed attempts, in ticks.
    static constexpr int kFirstRetryTicks = 15;
    static constexpr int kLongestRetryTicks = 3600;
    // A longer period than this means "once in a lifetime"; it keeps the due
    // time's arithmetic within the calendar.
    static constexpr int kLongestSyncHours = 100 * 8766;
    static constexpr int ExecuteReportLine = 71;
    static constexpr int ClockRefusedReportLine = 112;

    explicit SNTPthread(Wiring wiring);
    ~SNTPthread() override;

    // One tick's work. The thread runs it every second; tests call it directly.
    void SyncPass();

protected:
    void RunPass() override;
    void OnPassException(const std::exception& error) override;

private:
    enum class SyncResult { NothingToDo, Synchronised, Failed };

    SyncResult SyncWithPrimaryServer(const SNTP_SETTINGS& settings);
    SyncResult SyncWithSecondaryServer(const SNTP_SETTINGS& settings);
    SyncResult SyncWithServer(const std::string& server, const SNTP_SETTINGS& settings);
    bool IsDue(const SNTP_SETTINGS& settings) const;
    void ReportError(int line, const std::string& message) const;

    const Wiring m_wiring;
    const SntpClient m_client;
    // Only the thread's own pass touches these.
    int m_ticksToWait = 0;
    int m_retryTicks = kFirstRetryTicks;
    std::string m_failedServers;
    bool m_refusalReported = false;
};

} // namespace zelmora
