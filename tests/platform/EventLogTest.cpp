#include "platform/DebugTrace.h"
#include "platform/EventLog.h"

#include "support/BoundedRun.h"

#include <gtest/gtest.h>

#include <cstdarg>
#include <future>
#include <string>
#include <syslog.h>
#include <thread>
#include <vector>

using namespace zelmora;
using zelmora::test::RunWithin;

namespace {

std::string g_format;
std::string g_argument;
int g_priority = -1;

void RecordSyslogCall(int priority, const char* format, ...)
{
    g_priority = priority;
    g_format = format;
    va_list arguments;
    va_start(arguments, format);
    g_argument = va_arg(arguments, const char*);
    va_end(arguments);
}

} // namespace

// Log texts carry outside input: a conversion in them must be written as it
// stands, never read as a format.
TEST(EventLog, SyslogTakesTheTextAsData)
{
    EXPECT_TRUE(WriteSyslogEntry(EventLogType::Warning, 100, "zelmora test %s%n%s%n", &RecordSyslogCall));
    EXPECT_EQ(g_priority, LOG_WARNING);
    EXPECT_EQ(g_format, "%s");
    EXPECT_EQ(g_argument, "[100] zelmora test %s%n%s%n");
}

// Both process-wide channels: a sink that writes to a channel itself does not
// deadlock, and a sink that is slow for one thread does not stall another.
TEST(EventLog, SinksRunWithoutTheChannelsLock)
{
    std::vector<std::string> entries;
    std::mutex entriesLock;
    std::promise<void> blocking;
    std::promise<void> release;
    std::shared_future<void> released = release.get_future().share();
    SetEventLogSink([&](EventLogType, int, const std::string& text) {
        if (text == "slow") {
            blocking.set_value();
            released.wait();
        }
        if (text == "nested")
            WriteEventLog(EventLogType::Information, 1, "inner");
        std::lock_guard guard(entriesLock);
        entries.push_back(text);
        return true;
    });
    SetDebugOutputSink([&](const std::string& text) {
        if (text == "nested")
            WriteDebugOutput("inner");
    });

    RunWithin(std::chrono::seconds(10), "a sink writing to its own channel", [] {
        WriteEventLog(EventLogType::Information, 1, "nested");
        WriteDebugOutput("nested");
    });
    std::thread slowWriter([] { WriteEventLog(EventLogType::Information, 1, "slow"); });
    blocking.get_future().wait();
    RunWithin(std::chrono::seconds(10), "a write beside a slow sink",
              [] { WriteEventLog(EventLogType::Information, 1, "quick"); });
    release.set_value();
    slowWriter.join();

    SetEventLogSink({});
    SetDebugOutputSink({});
    EXPECT_EQ(entries, (std::vector<std::string>{"inner", "nested", "quick", "slow"}));
}
