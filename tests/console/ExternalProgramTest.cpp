#include "console/ExternalProgram.h"

#include <dirent.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <condition_variable>
#include <fstream>
#include <mutex>
#include <sstream>
#include <thread>

namespace zelmora {
namespace {

using namespace std::chrono_literals;

// Children of this process that have ended and were never waited for.
int ZombieChildren()
{
    int zombies = 0;
    DIR* proc = opendir("/proc");
    for (dirent* entry = proc != nullptr ? readdir(proc) : nullptr; entry != nullptr; entry = readdir(proc)) {
        std::ifstream stat(std::string("/proc/") + entry->d_name + "/stat");
        std::string text;
        if (!std::getline(stat, text) || text.rfind(')') == std::string::npos)
            continue;
        std::istringstream rest(text.substr(text.rfind(')') + 2));
        char state = 0;
        int parent = 0;
        rest >> state >> parent;
        zombies += parent == getpid() && state == 'Z';
    }
    if (proc != nullptr)
        closedir(proc);
    return zombies;
}

// Counts the calls that say the start need not wait any longer.
class WaitOver {
public:
    std::function<void()> Callback()
    {
        return [this] {
            std::lock_guard guard(m_lock);
            ++m_calls;
            m_changed.notify_all();
        };
    }
    // The calls once at least one came or the limit passed.
    int WaitFor(std::chrono::milliseconds limit)
    {
        std::unique_lock guard(m_lock);
        m_changed.wait_for(guard, limit, [this] { return m_calls > 0; });
        return m_calls;
    }

private:
    std::mutex m_lock;
    std::condition_variable m_changed;
    int m_calls = 0;
};

TEST(ExternalProgramTest, TheCommandLineIsSplitAtBlanksAndNeverGoesThroughAShell)
{
    EXPECT_EQ(ExternalProgram::SplitCommandLine("/opt/prestart.sh  --quiet 5"),
              (std::vector<std::string>{"/opt/prestart.sh", "--quiet", "5"}));
    EXPECT_EQ(ExternalProgram::SplitCommandLine("touch a;rm b"), (std::vector<std::string>{"touch", "a;rm", "b"}));
    EXPECT_TRUE(ExternalProgram::SplitCommandLine("   ").empty());
}

TEST(ExternalProgramTest, TheStartWaitsUntilTheProgramEndsOnce)
{
    ExternalProgram program;
    WaitOver over;
    ASSERT_TRUE(program.Start("/bin/true", over.Callback()));
    EXPECT_EQ(over.WaitFor(10s), 1);
    EXPECT_FALSE(program.HoldsStart());
    std::this_thread::sleep_for(1500ms);
    EXPECT_EQ(over.WaitFor(0ms), 1);
}

TEST(ExternalProgramTest, AProgramThatDoesNotStartHoldsNothing)
{
    for (const char* commandLine : {"/nonexistent/prestart", "", "   "}) {
        SCOPED_TRACE(commandLine);
        ExternalProgram program;
        WaitOver over;
        EXPECT_FALSE(program.Start(commandLine, over.Callback()));
        EXPECT_FALSE(program.HoldsStart());
        EXPECT_EQ(over.WaitFor(700ms), 0);
    }
}

// The start goes on when the program outlives the limit; when the program
// ends later, its exit is still collected.
TEST(ExternalProgramTest, AProgramThatOutlivesTheLimitReleasesTheStartAndLeavesNoZombie)
{
    ASSERT_EQ(ZombieChildren(), 0);
    ExternalProgram program(100ms);
    WaitOver over;
    ASSERT_TRUE(program.Start("/bin/sleep 2", over.Callback()));
    EXPECT_TRUE(program.HoldsStart());
    EXPECT_EQ(over.WaitFor(1500ms), 1);
    EXPECT_FALSE(program.HoldsStart());
    std::this_thread::sleep_for(3500ms);
    EXPECT_EQ(ZombieChildren(), 0);
    EXPECT_EQ(over.WaitFor(0ms), 1);
}

// The program's end of the run does not wait for the program: its watch
// stops and is joined at once, and the program is left to run.
TEST(ExternalProgramTest, TheWatchStopsWhileTheProgramRuns)
{
    WaitOver over;
    {
        ExternalProgram program;
        ASSERT_TRUE(program.Start("/bin/sleep 1", over.Callback()));
        EXPECT_TRUE(program.HoldsStart());
    }
    EXPECT_EQ(over.WaitFor(0ms), 0);
}

} // namespace
} // namespace zelmora
