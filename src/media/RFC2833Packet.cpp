/*
 * Fills the fields from a four-byte telephone event: byte 0 is Event, byte 1 holds End in its top
 * bit and Volume below it, and bytes 2-3 are a big-endian Duration.
 */
#include "media/RFC2833Packet.h"

#include <stdexcept>

namespace zelmora {

void RFC2833Packet::DecodeRTPPacket(const uint8_t* payload, int length)
{
    if (length != 4)
        throw std::runtime_error("RFC2833Packet::DecodeRTPPacket Buffer length is incorrect.");
    Event = payload[0];
    End = (payload[1] & 0x80) != 0;
    Volume = payload[1] & 0x7F;
    Duration = static_cast<uint16_t>((payload[2] << 8) | payload[3]);
}

} // namespace zelmora
