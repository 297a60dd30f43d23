#include "platform/RealTimePriority.h"

#include <pthread.h>
#include <sched.h>

namespace zelmora {

bool RequestRealTimePriority(RealTimeRank rank)
{
    sched_param param{};
    int policy = SCHED_RR;
    if (rank == RealTimeRank::Pacing) {
        // Below the kernel's own real-time helpers, so a runaway media thread
        // cannot lock the machine up.
        policy = SCHED_FIFO;
        param.sched_priority = (sched_get_priority_min(SCHED_FIFO) + sched_get_priority_max(SCHED_FIFO)) / 2;
    } else {
        param.sched_priority = sched_get_priority_min(SCHED_RR);
    }
    return pthread_setschedparam(pthread_self(), policy, &param) == 0;
}

} // namespace zelmora
