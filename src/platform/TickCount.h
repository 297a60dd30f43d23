#pragma once

#include <cstdint>

namespace zelmora {

// Milliseconds since an arbitrary start, from the monotonic clock. Wraps
// after about 49.7 days like the 32-bit tick count it stands in for.
uint32_t GetTickCount();

// Microseconds from the same monotonic clock, for media pacing.
int64_t MonotonicMicroseconds();

} // namespace zelmora
