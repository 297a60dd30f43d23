#pragma once

#include <cstdint>

namespace zelmora {

// One RFC 2833 telephone-event payload: the DTMF digits a caller sends in RTP.
// Event codes 0-9 are the digits, 10 star, 11 hash, 12-15 A to D.
class RFC2833Packet {
public:
    // Fills the fields from a four-byte payload; any other length throws
    // std::runtime_error.
    void DecodeRTPPacket(const uint8_t* payload, int length);
    uint8_t GetEvent() const { return Event; }

    uint8_t Event = 0;
    bool End = false;
    // Bits 6-0 of the second byte: the reserved bit stays part of the volume.
    uint8_t Volume = 0;
    uint16_t Duration = 0;
};

} // namespace zelmora
