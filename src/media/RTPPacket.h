#pragma once

#include <cstdint>

namespace zelmora {

constexpr int RTP_HEADER_SIZE = 12;
constexpr int RTP_MAX_PACKET = 2048;
constexpr int RTP_MAX_PAYLOAD = 1024;

constexpr int RTP_DECODE_OK = 0;
constexpr int RTP_ERR_TOO_SHORT = -1;
constexpr int RTP_ERR_TOO_LONG = -2;
constexpr int RTP_ERR_EXTENSION = -3;
constexpr int RTP_ERR_VERSION = -4;
constexpr int RTP_ERR_CSRC = -5;
constexpr int RTP_ERR_PADDING = -6;
constexpr int RTP_ERR_NO_PAYLOAD = -7;
constexpr int RTP_ERR_PAYLOAD_TOO_LONG = -8;

// One RTP packet (RFC 3550 fixed header): the parsed header fields, the
// payload and the raw bytes. A fixed-size record that the session reuses for
// every packet, so decoding and encoding never allocate. Packets are built
// with version 2 and no padding, extension or CSRC list; received packets with
// a header extension are refused.
//
// Decoding never throws: a refusal is one of the RTP_ERR_ codes and the
// caller drops the datagram. SetPayload and EncodeRTPPacket throw
// std::runtime_error with a fixed text.
class RTPPacket {
public:
    // Clears the record and draws a fresh SSRC, timestamp and sequence number
    // from the kernel's random bytes. Returns the sequence number.
    uint16_t InitRTPPacket();
    // Clears the record and parses one received datagram. Header fields read
    // before a failing test keep their values.
    int DecodeRTPPacket(const uint8_t* data, int length);
    // Builds Packet and PacketLength from the fields.
    void EncodeRTPPacket();
    void SetPayload(const uint8_t* data, unsigned length);
    // Steps the header for the next packet; the timestamp advances by the
    // samples the current payload covers (PCMU, PCMA, G.723 and G.729).
    void IncreaseSeqAndTimestamp(bool advanceSequence, bool advanceTimestamp);

    void SetMarker(uint8_t marker) { Marker = marker; }
    void SetPayloadType(uint8_t payloadType) { PayloadType = payloadType; }
    void SetTimestamp(uint32_t timestamp) { Timestamp = timestamp; }

    uint8_t GetPayloadType() const { return PayloadType; }
    uint32_t GetTimestamp() const { return Timestamp; }
    int GetPayloadLength() const { return PayloadLength; }
    const uint8_t* GetPayload() const { return Payload; }
    const uint8_t* GetPacket() const { return Packet; }
    int GetPacketLength() const { return PacketLength; }

    uint8_t Extension = 0;
    uint8_t CsrcCount = 0;
    uint8_t Marker = 0;
    uint8_t PayloadType = 0;
    uint16_t SequenceNumber = 0;
    uint32_t Timestamp = 0;
    uint32_t Ssrc = 0;
    int PayloadLength = 0;
    uint8_t Payload[RTP_MAX_PAYLOAD] = {};
    uint8_t Version = 0;
    int HeaderLength = 0;
    int PacketLength = 0;
    uint8_t Packet[RTP_MAX_PACKET] = {};
    // The packet's last byte when the P bit is set: the padding bytes, itself included.
    int PaddingLength = 0;
};

} // namespace zelmora
