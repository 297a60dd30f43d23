#include "platform/EventLog.h"

#include <gtest/gtest.h>

using namespace zelmora;

// Log texts carry outside input: a conversion in them must be written as it
// stands, never read as a format.
TEST(EventLog, SyslogTakesTheTextAsData)
{
    EXPECT_TRUE(WriteEventLog(EventLogType::Information, 100, "zelmora test %s%n%s%n"));
}
