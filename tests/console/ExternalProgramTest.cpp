#include "console/ExternalProgram.h"

#include <gtest/gtest.h>

namespace zelmora {
namespace {

TEST(ExternalProgramTest, TheCommandLineIsSplitAtBlanksAndNeverGoesThroughAShell)
{
    EXPECT_EQ(ExternalProgram::SplitCommandLine("/opt/prestart.sh  --quiet 5"),
              (std::vector<std::string>{"/opt/prestart.sh", "--quiet", "5"}));
    EXPECT_EQ(ExternalProgram::SplitCommandLine("touch a;rm b"), (std::vector<std::string>{"touch", "a;rm", "b"}));
    EXPECT_TRUE(ExternalProgram::SplitCommandLine("   ").empty());
}

TEST(ExternalProgramTest, RunsAndWaitsWithinItsLimit)
{
    EXPECT_TRUE(ExternalProgram::RunAndWait("/bin/true"));
    EXPECT_FALSE(ExternalProgram::RunAndWait("/nonexistent/prestart"));
    EXPECT_FALSE(ExternalProgram::RunAndWait(""));

    // A program that outlives the limit does not hold the start up.
    const auto started = std::chrono::steady_clock::now();
    EXPECT_TRUE(ExternalProgram::RunAndWait("/bin/sleep 5", std::chrono::milliseconds(600)));
    EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::milliseconds(4500));
}

} // namespace
} // namespace zelmora
