#pragma once

#include <cstdint>

namespace zelmora {

// Seconds since the epoch, from one to another, both included.
struct SecondSpan {
    int64_t From = 0;
    int64_t To = 0;
};

} // namespace zelmora
