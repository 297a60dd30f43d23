#pragma once

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <future>
#include <string>
#include <thread>

namespace zelmora::test {

// Runs `work` on a thread of its own and waits for it at most `limit`. Work
// that does not finish in time is stuck (a deadlock, a lock held too long):
// it cannot be joined or safely left behind, so the test program ends at
// once with a message saying what hung, instead of waiting for the test
// runner's time-out.
inline void RunWithin(std::chrono::seconds limit, const std::string& what, std::function<void()> work)
{
    std::packaged_task<void()> task(std::move(work));
    std::future<void> done = task.get_future();
    std::thread runner(std::move(task));
    if (done.wait_for(limit) != std::future_status::ready) {
        std::fprintf(stderr, "FAILED: %s did not finish within %lld s\n", what.c_str(),
                     static_cast<long long>(limit.count()));
        std::fflush(stderr);
        std::_Exit(1);
    }
    runner.join();
    done.get(); // an exception of the work surfaces here
}

} // namespace zelmora::test
