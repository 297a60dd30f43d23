/*
 * Both readings come from CLOCK_MONOTONIC; the tick count truncates milliseconds to 32 bits, which
 * causes its wrap.
 */
#include "platform/TickCount.h"

#include <ctime>

namespace zelmora {

int64_t MonotonicMicroseconds()
{
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return static_cast<int64_t>(now.tv_sec) * 1000000 + now.tv_nsec / 1000;
}

uint32_t GetTickCount()
{
    return static_cast<uint32_t>(MonotonicMicroseconds() / 1000);
}

} // namespace zelmora
