/*
 * Steps the wall clock by adding the offset in 64-bit nanoseconds; returns 0 or errno.
 */
#include "platform/SystemClock.h"

#include <cerrno>
#include <ctime>

namespace zelmora {

int StepSystemClock(std::chrono::nanoseconds offset)
{
    constexpr int64_t kNanosecondsPerSecond = 1000000000;
    timespec now{};
    if (clock_gettime(CLOCK_REALTIME, &now) != 0)
        return errno;
    const int64_t nanoseconds = now.tv_sec * kNanosecondsPerSecond + now.tv_nsec + offset.count();
    timespec corrected{};
    corrected.tv_sec = static_cast<time_t>(nanoseconds / kNanosecondsPerSecond);
    corrected.tv_nsec = static_cast<long>(nanoseconds % kNanosecondsPerSecond);
    // Division truncates toward zero, so a total of -1.5 s gives -1 s and -0.5 s; borrowing a
    // second makes it -2 s and 0.5 s.
    if (corrected.tv_nsec < 0) {
        corrected.tv_nsec += kNanosecondsPerSecond;
        --corrected.tv_sec;
    }
    return clock_settime(CLOCK_REALTIME, &corrected) == 0 ? 0 : errno;
}

} // namespace zelmora
