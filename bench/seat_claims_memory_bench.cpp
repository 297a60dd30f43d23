// What the receive routine's table of seat claims costs in memory when every
// address it keeps sent long values: each of `addresses` strangers takes its
// one seat with a Call-ID and a From tag of `value bytes` each. Reported as
// the heap in use (glibc's mallinfo2) before and after, in all and per
// address.
//
//   seat_claims_memory_bench [addresses] [value bytes]     (default 10000 30000)
//
// The claims are asked for as the table of the build takes them, with the
// caller's port or without it, so the same source measures builds made before
// the port was added and after.

#include "console/CallerSeatLimits.h"
#include "runtime/ZoneTimeData.h"

#include <malloc.h>

#include <cstdio>
#include <cstdlib>
#include <string>

using namespace zelmora;

namespace {

size_t HeapInUse()
{
    return mallinfo2().uordblks;
}

template <typename Limits>
bool Claim(Limits& limits, const std::string& address, const std::string& callID, const std::string& fromTag)
{
    const auto neverHeld = [](const auto&...) { return false; };
    if constexpr (requires { limits.MayTakeSeat(address, 5060, callID, fromTag, neverHeld); })
        return limits.MayTakeSeat(address, 5060, callID, fromTag, neverHeld);
    else
        return limits.MayTakeSeat(address, callID, fromTag, neverHeld);
}

// A distinct value of `bytes` bytes for each address, so that no two share a buffer.
std::string Value(char kind, int index, size_t bytes)
{
    std::string value = kind + std::to_string(index) + "-";
    value.resize(bytes, 'x');
    return value;
}

} // namespace

int main(int argc, char** argv)
{
    const int addresses = argc > 1 ? std::atoi(argv[1]) : static_cast<int>(CallerSeatLimits::DefaultCapacity);
    const size_t valueBytes = argc > 2 ? std::strtoul(argv[2], nullptr, 10) : 30'000;
    ZoneTimeData clock;
    CallerSeatLimits limits(clock);

    const size_t before = HeapInUse();
    for (int index = 0; index < addresses; ++index) {
        const std::string address =
            "10." + std::to_string(index / 65536) + "." + std::to_string(index / 256 % 256) + "." +
            std::to_string(index % 256);
        // The values are built and freed around each claim, as the receive routine's are.
        if (!Claim(limits, address, Value('c', index, valueBytes), Value('t', index, valueBytes))) {
            std::fprintf(stderr, "address %s was refused its seat\n", address.c_str());
            return 1;
        }
    }
    const size_t grown = HeapInUse() - before;
    std::printf("addresses kept: %zu, Call-ID and From tag of %zu bytes each\n", limits.GetCount(), valueBytes);
    std::printf("heap grew by %zu bytes: %.1f bytes per address\n", grown,
                static_cast<double>(grown) / static_cast<double>(limits.GetCount()));
    return 0;
}
