/*
 * Lifts the soft open-file limit to the hard limit and reports the soft limit then in force.
 */
#include "platform/OpenFileLimit.h"

#include <sys/resource.h>

#include <limits>

namespace zelmora {

uint64_t RaiseOpenFileLimit()
{
    rlimit limit{};
    if (getrlimit(RLIMIT_NOFILE, &limit) != 0)
        return std::numeric_limits<uint64_t>::max();
    if (limit.rlim_cur < limit.rlim_max) {
        rlimit raised = limit;
        raised.rlim_cur = limit.rlim_max;
        // If raising fails, the old soft limit is reported; if the limit cannot be read at all,
        // the maximum is reported.
        if (setrlimit(RLIMIT_NOFILE, &raised) == 0)
            limit = raised;
    }
    return limit.rlim_cur == RLIM_INFINITY ? std::numeric_limits<uint64_t>::max()
                                           : static_cast<uint64_t>(limit.rlim_cur);
}

} // namespace zelmora
