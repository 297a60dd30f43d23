// Arbitrary datagrams through the RTP and telephone-event decoders: every
// input gives a result code (or the fixed length exception), never a crash
// or a read past the datagram.
#include "media/RFC2833Packet.h"
#include "media/RTPPacket.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <stdexcept>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // A copy of exactly the datagram's size, so AddressSanitizer sees any read past it.
    const std::vector<uint8_t> datagram(data, data + size);
    const int length = static_cast<int>(size);

    auto packet = std::make_unique<zelmora::RTPPacket>();
    const int result = packet->DecodeRTPPacket(datagram.data(), length);
    if (result < zelmora::RTP_ERR_PAYLOAD_TOO_LONG || result > zelmora::RTP_DECODE_OK)
        std::abort();
    if (result != zelmora::RTP_DECODE_OK)
        return 0;
    if (packet->GetPayloadLength() < 1 || packet->GetPayloadLength() > zelmora::RTP_MAX_PAYLOAD)
        std::abort();

    zelmora::RFC2833Packet event;
    try {
        event.DecodeRTPPacket(packet->GetPayload(), packet->GetPayloadLength());
    } catch (const std::runtime_error&) {
        // Any payload but four bytes is refused with the fixed text.
    }

    // A decoded packet encodes again without complaint.
    packet->EncodeRTPPacket();
    return 0;
}
