#pragma once

#include "platform/EventLog.h"
#include "platform/RepeatLimiter.h"
#include "runtime/ReportInfo.h"
#include "runtime/ReportUdpSender.h"

#include <atomic>
#include <chrono>
#include <functional>
#include <mutex>
#include <string>

namespace zelmora {

// Event-log categories: report lines, and the reporter's own failures.
constexpr int CATEGORY_REPORT = 100;
constexpr int CATEGORY_DIRECTORY_FAILED = 700;
constexpr int CATEGORY_OPEN_FILE_FAILED = 701;
constexpr int CATEGORY_EXCEPTION = 999;

// What sets one of the four reporters apart from the others.
struct ReporterVariant {
    const char* className;   // "ReportErrorThread": names the reporter's operations in its own failures
    const char* channelWord; // "Error": WriteErrorToFile, SendErrorToRemoteServer, ...
    EventLogType eventType;
};

// The common body of the four reporters. A line is written at once, on the
// caller's thread and under the reporter's lock, to up to four channels in
// this order: a dated log file, a UDP datagram, the system event log and the
// debugger output. The reporter's own failures go to the event log and the
// debugger output; nothing ever reaches the caller.
class Reporter {
public:
    using WallClock = std::function<std::chrono::system_clock::time_point()>;

    Reporter(const Reporter&) = delete;
    Reporter& operator=(const Reporter&) = delete;

    // The log file for a line written now: LogFolder, the date folder, then
    // prefix, date, hour and size split. Creates the date folder when missing
    // (never LogFolder itself). Empty without settings or without LogFolder.
    std::string GetFileName();
    // Told, with the file's name and the notice, that a log file has reached
    // its size cap (the console writes the notice to the error log and a row
    // to the operator's system log); called once per file, on the thread that
    // wrote the refused line, after the reporter's lock is released.
    using FileCapHandler = std::function<void(const std::string& fileName, const std::string& notice)>;
    void SetOnFileCapReached(FileCapHandler onCapReached);

protected:
    Reporter(ReporterVariant variant, WallClock clock);
    ~Reporter() = default;

    void SetInfoRecord(ReportInfo* info) { m_info = info; }
    // Hands the finished line to the channels under the lock. `entryPoint`
    // names the caller's entry point in the trace of an escaped exception.
    void WriteLine(const char* entryPoint, const std::string& line);

private:
    // Returns the notice of a file that has just reached its cap, else "".
    std::string WriteToFile(const std::string& line);
    std::string StopAtCap(const std::string& fileName, int64_t cap);
    void SendToRemoteServer(const std::string& line);
    void SendToSystemEventLog(const std::string& line);
    void SendToDebugOutput(const std::string& line);
    void SendMessageToSysLog(const std::string& time, const std::string& function, int lineNumber,
                             const std::string& message, int category);
    // An own failure: to the event log, and to the debugger output whatever the event log did.
    void ReportOwnFailure(const std::string& function, int lineNumber, const std::string& message, int category);
    std::string OperationName(const std::string& operation) const;
    std::string ChannelName(const char* before, const char* after) const;
    std::string NowText() const;

    const ReporterVariant m_variant;
    const WallClock m_clock;
    std::mutex m_lock;
    std::atomic<ReportInfo*> m_info{nullptr};
    ReportUdpSender m_udpSender;
    // A send that fails for every line (no route to the log host) is
    // reported once, then with a count once a minute.
    RepeatLimiter m_udpFailures;
    FileCapHandler m_onFileCapReached;
    std::string m_cappedFile; // the file whose cap has been announced
};

} // namespace zelmora
