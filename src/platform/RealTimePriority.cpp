#include "platform/RealTimePriority.h"

#include <pthread.h>
#include <sched.h>

namespace zelmora {

bool RequestRealTimePriority(RealTimeRank rank)
{
    sched_param param{};
    // Below the kernel's own real-time helpers, so a runaway media thread
    // cannot lock the machine up.
    param.sched_priority = (sched_get_priority_min(SCHED_FIFO) + sched_get_priority_max(SCHED_FIFO)) / 2;
    if (rank == RealTimeRank::Timer)
        param.sched_priority += 1;
    return pthread_setschedparam(pthread_self(), SCHED_FIFO, &param) == 0;
}

} // namespace zelmora
