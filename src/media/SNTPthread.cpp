/*
 * Runs one clock-synchronisation pass per tick: it reads the console's SNTP settings once, asks
 * the primary server and, only when that fails, the secondary, then moves the clock by the
 * measured offset. A failed pass records the server names and starts a wait counted in ticks,
 * doubled after each further failure up to a limit; a success resets the wait length. Each success
 * stores the formatted clock time in the console, which IsDue compares against on later passes.
 */
#include "media/SNTPthread.h"

#include "config/ConsoleServices.h"
#include "platform/DateTimeText.h"
#include "runtime/ReportErrorThread.h"

#include <algorithm>
#include <cstring>

namespace zelmora {
namespace {

constexpr const char* kSyncTimeFormat = "yyyy/mm/dd hh:nn:ss";

std::string ServerNames(const SNTP_SETTINGS& settings)
{
    // The newline keeps the two names apart, so a change to either one changes the text the
    // back-off compares.
    return settings.Server1 + "\n" + settings.Server2;
}

} // namespace

SNTPthread::SNTPthread(Wiring wiring)
    : LoopThread(TickMs), m_wiring(std::move(wiring)), m_client(m_wiring.Clock, [this] { return StopRequested(); })
{
}

SNTPthread::~SNTPthread()
{
    Stop();
}

void SNTPthread::RunPass()
{
    SyncPass();
}

void SNTPthread::OnPassException(const std::exception& error)
{
    ReportError(ExecuteReportLine, error.what());
}

void SNTPthread::SyncPass()
{
    // One reading of the settings serves the whole pass.
    const SNTP_SETTINGS settings = m_wiring.Console->GetSntpSettings();
    if (m_ticksToWait > 0) {
        // Only the same servers keep waiting; new names end the wait and reset the back-off at
        // once.
        if (ServerNames(settings) == m_failedServers) {
            --m_ticksToWait;
            return;
        }
        m_ticksToWait = 0;
        m_retryTicks = kFirstRetryTicks;
    }
    // The secondary server stands in for a primary that failed; it is never asked alone.
    SyncResult result = SyncWithPrimaryServer(settings);
    if (result == SyncResult::Failed && SyncWithSecondaryServer(settings) == SyncResult::Synchronised)
        result = SyncResult::Synchronised;
    if (result == SyncResult::Failed) {
        m_failedServers = ServerNames(settings);
        m_ticksToWait = m_retryTicks;
        // With 15 and 3600, the waits run 15, 30, 60 and so on up to 1920, then 3600 from then on.
        m_retryTicks = std::min(m_retryTicks * 2, kLongestRetryTicks);
    } else if (result == SyncResult::Synchronised) {
        m_retryTicks = kFirstRetryTicks;
    }
}

SNTPthread::SyncResult SNTPthread::SyncWithPrimaryServer(const SNTP_SETTINGS& settings)
{
    return SyncWithServer(settings.Server1, settings);
}

SNTPthread::SyncResult SNTPthread::SyncWithSecondaryServer(const SNTP_SETTINGS& settings)
{
    return SyncWithServer(settings.Server2, settings);
}

SNTPthread::SyncResult SNTPthread::SyncWithServer(const std::string& server, const SNTP_SETTINGS& settings)
{
    // NothingToDo from the primary also keeps the secondary from being asked.
    if (!settings.Active || settings.Sync <= 0 || server.empty() || !IsDue(settings))
        return SyncResult::NothingToDo;
    const auto offset = m_client.QueryOffset(server, m_wiring.ServerPort, m_wiring.TimeoutMs);
    if (!offset)
        return SyncResult::Failed;
    if (const int refusal = m_wiring.SetClock(*offset); refusal != 0) {
        if (!m_refusalReported)
            ReportError(ClockRefusedReportLine, std::string("The system clock could not be set: ") +
                                                    std::strerror(refusal));
        // Never cleared, so a refusal is reported only once for the life of this thread object.
        m_refusalReported = true;
        return SyncResult::Failed;
    }
    // Read after the clock was set, so the stored time is already the corrected one.
    m_wiring.Console->SetSntpLastSyncTime(FormatDateTime(kSyncTimeFormat, m_wiring.Clock()));
    return SyncResult::Synchronised;
}

// The fixed-width text compares in time order.
bool SNTPthread::IsDue(const SNTP_SETTINGS& settings) const
{
    if (settings.LastSyncTime.empty())
        return true;
    const auto period = std::chrono::hours(std::min(settings.Sync, kLongestSyncHours));
    return settings.LastSyncTime < FormatDateTime(kSyncTimeFormat, m_wiring.Clock() - period);
}

void SNTPthread::ReportError(int line, const std::string& message) const
{
    if (m_wiring.ErrorReporter != nullptr)
        m_wiring.ErrorReporter->ReportErrorThreadSafe(ReportTimeText(m_wiring.Clock()), "SNTPthread::Execute", line,
                                                      message);
}

} // namespace zelmora
