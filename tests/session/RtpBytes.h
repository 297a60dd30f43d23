#pragma once

#include <cstdint>
#include <string>

namespace zelmora::test {

// One RTP datagram as a far end sends it: version 2, no marker, the given
// payload type, sequence number and timestamp, SSRC 0x00000042.
inline std::string RtpBytes(uint8_t payloadType, uint16_t sequence, uint32_t timestamp, const std::string& payload)
{
    std::string bytes(12, '\0');
    bytes[0] = static_cast<char>(0x80);
    bytes[1] = static_cast<char>(payloadType);
    bytes[2] = static_cast<char>(sequence >> 8);
    bytes[3] = static_cast<char>(sequence);
    for (int i = 0; i < 4; ++i)
        bytes[4 + i] = static_cast<char>(timestamp >> (24 - 8 * i));
    bytes[11] = 0x42;
    return bytes + payload;
}

} // namespace zelmora::test
