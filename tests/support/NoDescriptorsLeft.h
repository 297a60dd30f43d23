#pragma once

// While it lives, the test process can open `room` more descriptors and no
// more: its soft limit of open files is lowered and every other number below
// it is taken, so that socket() then fails with EMFILE as it does for a
// program that ran out.
// Only this process is touched; the limit and the numbers come back when
// it goes. Nothing else in the process may need a new descriptor meanwhile.

#include "support/Sanitizers.h"

#include <fcntl.h>
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <stdexcept>
#include <vector>


namespace zelmora::test {

// AddressSanitizer's run-time (with UndefinedBehaviorSanitizer's type checks)
// opens files of its own while it checks a call, so it reports false faults in
// a process without descriptors; the tests that take them all skip that tree.
#ifdef ZELMORA_TEST_ADDRESS_SANITIZER
inline constexpr bool kSanitizerNeedsDescriptors = true;
#else
inline constexpr bool kSanitizerNeedsDescriptors = false;
#endif

class NoDescriptorsLeft {
public:
    explicit NoDescriptorsLeft(int room = 0)
    {
        if (getrlimit(RLIMIT_NOFILE, &m_saved) != 0)
            throw std::runtime_error("no limit of open files to lower");
        const int next = dup(0);
        if (next < 0)
            throw std::runtime_error("no descriptor to start from");
        close(next);
        constexpr rlim_t kRoom = 64;
        rlimit lowered = m_saved;
        lowered.rlim_cur = std::min<rlim_t>(m_saved.rlim_cur, static_cast<rlim_t>(next) + kRoom);
        setrlimit(RLIMIT_NOFILE, &lowered);
        for (int taken = open("/dev/null", O_RDONLY | O_CLOEXEC); taken >= 0;
             taken = open("/dev/null", O_RDONLY | O_CLOEXEC))
            m_taken.push_back(taken);
        for (; room > 0 && !m_taken.empty(); --room) {
            close(m_taken.back());
            m_taken.pop_back();
        }
    }
    ~NoDescriptorsLeft()
    {
        for (int taken : m_taken)
            close(taken);
        setrlimit(RLIMIT_NOFILE, &m_saved);
    }
    NoDescriptorsLeft(const NoDescriptorsLeft&) = delete;
    NoDescriptorsLeft& operator=(const NoDescriptorsLeft&) = delete;

private:
    rlimit m_saved{};
    std::vector<int> m_taken;
};

} // namespace zelmora::test
