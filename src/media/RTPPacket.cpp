/*
 * Builds, parses and advances RTP packets in one RTPPacket's Packet and Payload buffers.
 * InitRTPPacket starts an outgoing stream, SetPayload fills Payload, EncodeRTPPacket writes the
 * header and payload into Packet, and IncreaseSeqAndTimestamp steps to the next packet.
 * DecodeRTPPacket does the reverse and returns error codes, while the encode side throws
 * std::runtime_error.
 */
#include "media/RTPPacket.h"

#include "platform/RandomBytes.h"

#include <algorithm>
#include <cstring>
#include <stdexcept>
#include <string>

namespace zelmora {
namespace {

constexpr uint8_t kPayloadPCMU = 0;
constexpr uint8_t kPayloadG723 = 4;
constexpr uint8_t kPayloadPCMA = 8;
constexpr uint8_t kPayloadG729 = 18;

uint16_t ReadUInt16(const uint8_t* bytes)
{
    return static_cast<uint16_t>((bytes[0] << 8) | bytes[1]);
}

uint32_t ReadUInt32(const uint8_t* bytes)
{
    return (uint32_t{bytes[0]} << 24) | (uint32_t{bytes[1]} << 16) | (uint32_t{bytes[2]} << 8) | bytes[3];
}

void WriteUInt16(uint8_t* bytes, uint16_t value)
{
    bytes[0] = static_cast<uint8_t>(value >> 8);
    bytes[1] = static_cast<uint8_t>(value);
}

void WriteUInt32(uint8_t* bytes, uint32_t value)
{
    bytes[0] = static_cast<uint8_t>(value >> 24);
    bytes[1] = static_cast<uint8_t>(value >> 16);
    bytes[2] = static_cast<uint8_t>(value >> 8);
    bytes[3] = static_cast<uint8_t>(value);
}

// The timestamp step one payload stands for. PCMU and PCMA count one sample per byte, rounded down
// to a multiple of 8, so 165 bytes give 160. G.729 gives 80 per 10 bytes, and unknown types give
// 0.
uint32_t SamplesInPayload(uint8_t payloadType, int payloadLength)
{
    const int length = std::max(payloadLength, 0);
    switch (payloadType) {
    case kPayloadPCMU:
    case kPayloadPCMA:
        return static_cast<uint32_t>(length / 8 * 8);
    case kPayloadG723: {
        // 240 samples a frame; a frame is 20 bytes at 5.3 kbit/s, else 24.
        const int frameBytes = length % 20 == 0 ? 20 : 24;
        return static_cast<uint32_t>(length / frameBytes * 240);
    }
    case kPayloadG729:
        return static_cast<uint32_t>(length / 10 * 80);
    default:
        return 0;
    }
}

[[noreturn]] void ThrowFailure(const char* method, const char* text)
{
    throw std::runtime_error(std::string(method) + text);
}

} // namespace

uint16_t RTPPacket::InitRTPPacket()
{
    *this = RTPPacket{};
    // From the kernel, not a generator seeded with the clock: legs set up in
    // the same millisecond must differ, and since a leg accepts RTP by the
    // sender's address alone, guessable values would make injecting easy.
    const std::string random = RandomBytes(10);
    // Bytes 0-3 become Ssrc, bytes 4-7 Timestamp and bytes 8-9 SequenceNumber, each read
    // big-endian.
    const auto* bytes = reinterpret_cast<const uint8_t*>(random.data());
    Ssrc = ReadUInt32(bytes);
    Timestamp = ReadUInt32(bytes + 4);
    SequenceNumber = ReadUInt16(bytes + 8);
    Version = 2;
    HeaderLength = RTP_HEADER_SIZE;
    return SequenceNumber;
}

int RTPPacket::DecodeRTPPacket(const uint8_t* data, int length)
{
    *this = RTPPacket{};
    // After the reset, no field from an earlier packet survives; an error return keeps only the
    // fields set before it.
    if (length < RTP_HEADER_SIZE)
        return RTP_ERR_TOO_SHORT;
    if (length > RTP_MAX_PACKET)
        return RTP_ERR_TOO_LONG;

    std::memcpy(Packet, data, static_cast<size_t>(length));
    PacketLength = length;
    const bool padded = (Packet[0] & 0x20) != 0;
    // With the padding bit set, the last byte gives how many padding bytes to strip from the end.
    PaddingLength = padded ? Packet[length - 1] : 0;

    Extension = (Packet[0] >> 4) & 1;
    // A header extension is refused even before the version is checked.
    if (Extension != 0)
        return RTP_ERR_EXTENSION;

    CsrcCount = Packet[0] & 0x0F;
    Marker = Packet[1] >> 7;
    PayloadType = Packet[1] & 0x7F;
    SequenceNumber = ReadUInt16(Packet + 2);
    Timestamp = ReadUInt32(Packet + 4);
    Ssrc = ReadUInt32(Packet + 8);

    Version = Packet[0] >> 6;
    if (Version != 2)
        return RTP_ERR_VERSION;

    // Each CSRC adds 4 header bytes; the payload is what remains after the header and the padding.
    HeaderLength = RTP_HEADER_SIZE + 4 * CsrcCount;
    if (PacketLength < HeaderLength)
        return RTP_ERR_CSRC;
    if (PacketLength < HeaderLength + PaddingLength)
        return RTP_ERR_PADDING;

    PayloadLength = PacketLength - HeaderLength - PaddingLength;
    if (PayloadLength == 0)
        return RTP_ERR_NO_PAYLOAD;
    if (PayloadLength > RTP_MAX_PAYLOAD)
        return RTP_ERR_PAYLOAD_TOO_LONG;

    std::memcpy(Payload, Packet + HeaderLength, static_cast<size_t>(PayloadLength));
    return RTP_DECODE_OK;
}

void RTPPacket::EncodeRTPPacket()
{
    // Decode reads 0x80 as version 2 with no padding, extension or CSRC, so the payload starts
    // right after RTP_HEADER_SIZE bytes.
    Packet[0] = 0x80;
    Packet[1] = static_cast<uint8_t>(PayloadType | (Marker != 0 ? 0x80 : 0));
    WriteUInt16(Packet + 2, SequenceNumber);
    WriteUInt32(Packet + 4, Timestamp);
    WriteUInt32(Packet + 8, Ssrc);

    // The header and PacketLength are written before the checks, so a throw leaves them changed
    // but copies no payload.
    PacketLength = PayloadLength + RTP_HEADER_SIZE;
    if (PacketLength > RTP_MAX_PACKET)
        ThrowFailure("RTPPacket::EncodeRTPPacket", " Buffer length is greater than 2048.");
    // A negative length (the field is public) is refused here too, never copied.
    if (PayloadLength <= 0)
        ThrowFailure("RTPPacket::EncodeRTPPacket", " Buffer length is less than 0.");
    if (PayloadLength > RTP_MAX_PAYLOAD)
        ThrowFailure("RTPPacket::EncodeRTPPacket", " Buffer length is greater than 1024.");

    std::memcpy(Packet + RTP_HEADER_SIZE, Payload, static_cast<size_t>(PayloadLength));
}

void RTPPacket::SetPayload(const uint8_t* data, unsigned length)
{
    if (length > RTP_MAX_PAYLOAD)
        ThrowFailure("RTPPacket::SetPayload", " Buffer length is greater than 1024.");
    // An empty payload throws as well; on a throw, PayloadLength keeps its previous value.
    if (length == 0)
        ThrowFailure("RTPPacket::SetPayload", " Buffer length is less than 0.");
    std::memcpy(Payload, data, length);
    PayloadLength = static_cast<int>(length);
}

void RTPPacket::IncreaseSeqAndTimestamp(bool advanceSequence, bool advanceTimestamp)
{
    if (advanceSequence)
        ++SequenceNumber;
    // The step is derived from the payload type and length now held, so set the payload before
    // calling this.
    if (advanceTimestamp)
        Timestamp += SamplesInPayload(PayloadType, PayloadLength);
}

} // namespace zelmora
