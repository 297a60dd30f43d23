#pragma once

#include <cstdint>
#include <functional>

namespace zelmora {

// Receives one packet or capture frame; the bytes are valid only during the call.
using TWaveDataEvent = std::function<void(const uint8_t* data, int length)>;
// The payload has been played to its end without looping, or there was nothing to play.
using TWavePlayDoneEvent = std::function<void()>;

} // namespace zelmora
