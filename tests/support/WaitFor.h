#pragma once

#include <chrono>
#include <thread>

namespace zelmora::test {

// Polls the condition until it holds or `limit` has passed; false when it
// never held. The default leaves room for a loaded machine under a sanitizer.
template <typename Condition>
bool WaitFor(Condition condition, std::chrono::milliseconds limit = std::chrono::seconds(20))
{
    const auto deadline = std::chrono::steady_clock::now() + limit;
    while (!condition()) {
        if (std::chrono::steady_clock::now() > deadline)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return true;
}

} // namespace zelmora::test
