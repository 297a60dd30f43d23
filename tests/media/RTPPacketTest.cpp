/*
 * Tests the RTP packet class and its RFC 2833 event subclass: decoding a datagram into header
 * fields and payload, encoding a packet from its fields, the length limits and their exact
 * exception messages, the sequence and timestamp step per payload type, initialisation, and the
 * four-byte event decode. Decode cases come from a table of lengths and first bytes. Each datagram
 * is built by a helper that fills every other byte with 0x33, so one flag bit, count or length
 * reaches each result code. Exceptions are checked through a helper that fails the test when
 * nothing is thrown.
 */
#include "media/RFC2833Packet.h"
#include "media/RTPPacket.h"

#include <gtest/gtest.h>

#include <functional>
#include <set>
#include <stdexcept>
#include <string>
#include <vector>

using namespace zelmora;

namespace {

// A version-2 header with the given first byte (flags and CC), then payload
// bytes up to the total length.
std::vector<uint8_t> Datagram(int length, uint8_t firstByte = 0x80)
{
    // Every byte but the first is 0x33, so the second byte gives marker 0 and payload type 0x33.
    // The last byte, read as the padding count when the P bit is set, stays 0x33 unless a case
    // overwrites it.
    std::vector<uint8_t> bytes(static_cast<size_t>(length), 0x33);
    // A zero length gives an empty vector, where writing bytes[0] would be out of range.
    if (length > 0)
        bytes[0] = firstByte;
    return bytes;
}

// Only std::runtime_error and its subclasses are caught. Any other exception escapes to gtest,
// which fails the test on its own.
void ExpectThrows(const std::function<void()>& action, const std::string& message)
{
    try {
        action();
        // Reached only when the action returned normally.
        ADD_FAILURE() << "no exception, expected: " << message;
    } catch (const std::runtime_error& error) {
        // The whole what() text is compared with the expected message, so any change of wording
        // fails the test.
        EXPECT_EQ(error.what(), message);
    }
}

} // namespace

TEST(RTPPacket, DecodeResultCodes)
{
    // lastByte -1 keeps the 0x33 filler; any other value replaces the final byte, which is the
    // padding count when the first byte has the P bit (0x20).
    struct Case {
        const char* what;
        int length;
        uint8_t firstByte;
        int lastByte;
        int expected;
    };
    // Worked limits: 0x82 declares two CSRCs, so the header needs 12 + 8 = 20 bytes (19 fails, 20
    // has no payload). With 255 padding bytes, 12 + 255 = 267: 266 bytes fails, 267 leaves no
    // payload, 268 leaves one byte. 0x50 (version 1 with X set) yields the extension error, so the
    // extension test runs before the version test. 2048 bytes is the largest accepted datagram,
    // but its 2036-byte payload is over 1024.
    const Case cases[] = {
        {"too short", 11, 0x80, -1, RTP_ERR_TOO_SHORT},
        {"empty", 0, 0x80, -1, RTP_ERR_TOO_SHORT},
        {"too long", 2049, 0x80, -1, RTP_ERR_TOO_LONG},
        {"header only", 12, 0x80, -1, RTP_ERR_NO_PAYLOAD},
        {"extension", 100, 0x90, -1, RTP_ERR_EXTENSION},
        {"extension before version", 100, 0x50, -1, RTP_ERR_EXTENSION},
        {"version 1", 100, 0x40, -1, RTP_ERR_VERSION},
        {"two CSRC in 19 bytes", 19, 0x82, -1, RTP_ERR_CSRC},
        {"two CSRC in 20 bytes", 20, 0x82, -1, RTP_ERR_NO_PAYLOAD},
        {"padding past the header", 100, 0xA0, 200, RTP_ERR_PADDING},
        {"padding 255 in 266 bytes", 266, 0xA0, 255, RTP_ERR_PADDING},
        {"padding 255 in 267 bytes", 267, 0xA0, 255, RTP_ERR_NO_PAYLOAD},
        {"padding 255 in 268 bytes", 268, 0xA0, 255, RTP_DECODE_OK},
        {"padding count 0", 20, 0xA0, 0, RTP_DECODE_OK},
        {"payload 1024", 12 + 1024, 0x80, -1, RTP_DECODE_OK},
        {"payload 1025", 12 + 1025, 0x80, -1, RTP_ERR_PAYLOAD_TOO_LONG},
        {"largest datagram", 2048, 0x80, -1, RTP_ERR_PAYLOAD_TOO_LONG},
    };
    // A fresh packet for each case, so nothing decoded earlier affects the result.
    for (const Case& c : cases) {
        std::vector<uint8_t> bytes = Datagram(c.length, c.firstByte);
        if (c.lastByte >= 0)
            bytes.back() = static_cast<uint8_t>(c.lastByte);
        RTPPacket packet;
        // The streamed case name labels any failure.
        EXPECT_EQ(packet.DecodeRTPPacket(bytes.data(), c.length), c.expected) << c.what;
    }

    RTPPacket packet;
    const uint8_t header[12] = {0x80};
    // A negative length is reported like an empty datagram, as too short.
    EXPECT_EQ(packet.DecodeRTPPacket(header, -5), RTP_ERR_TOO_SHORT);
}

TEST(RTPPacket, DecodeReadsTheHeaderAndPayload)
{
    // 0xA1 is version 2 with P set and one CSRC; 0x88 is marker 1 with payload type 8. The last
    // byte, 2, is the padding count, so 21 − 16 − 2 = 3 payload bytes remain.
    std::vector<uint8_t> bytes = {0xA1, 0x88, 0x12, 0x34, 0xDE, 0xAD, 0xBE, 0xEF, 0x01, 0x02, 0x03, 0x04,
                                  0xCC, 0xCC, 0xCC, 0xCC, // one CSRC, skipped
                                  0x10, 0x20, 0x30, 0x00, 0x02};
    RTPPacket packet;
    ASSERT_EQ(packet.DecodeRTPPacket(bytes.data(), static_cast<int>(bytes.size())), RTP_DECODE_OK);
    EXPECT_EQ(packet.Version, 2);
    EXPECT_EQ(packet.CsrcCount, 1);
    EXPECT_EQ(packet.Marker, 1);
    EXPECT_EQ(packet.PayloadType, 8);
    EXPECT_EQ(packet.SequenceNumber, 0x1234);
    EXPECT_EQ(packet.GetTimestamp(), 0xDEADBEEFu);
    EXPECT_EQ(packet.Ssrc, 0x01020304u);
    // 12 fixed bytes plus 4 for the one CSRC.
    EXPECT_EQ(packet.HeaderLength, 16);
    EXPECT_EQ(packet.PaddingLength, 2);
    ASSERT_EQ(packet.GetPayloadLength(), 3);
    EXPECT_EQ(packet.GetPayload()[0], 0x10);
    EXPECT_EQ(packet.GetPayload()[2], 0x30);
    EXPECT_EQ(packet.GetPacketLength(), 21);

    // A refused packet keeps what was decoded before the failing test, and
    // nothing of the packet decoded before it.
    bytes[0] = 0x40;
    ASSERT_EQ(packet.DecodeRTPPacket(bytes.data(), static_cast<int>(bytes.size())), RTP_ERR_VERSION);
    // Only byte 0 was changed, so 0x1234 is the same in both decodes.
    EXPECT_EQ(packet.SequenceNumber, 0x1234);
    EXPECT_EQ(packet.Version, 1);
    EXPECT_EQ(packet.GetPayloadLength(), 0);
    EXPECT_EQ(packet.HeaderLength, 0);
}

TEST(RTPPacket, EncodeBuildsAPlainVersionTwoHeader)
{
    RTPPacket packet;
    // Fields set after InitRTPPacket are what EncodeRTPPacket writes.
    packet.InitRTPPacket();
    packet.Extension = 1;
    packet.CsrcCount = 3;
    packet.PaddingLength = 9;
    packet.SetMarker(1);
    packet.SetPayloadType(8);
    packet.SequenceNumber = 0xABCD;
    packet.SetTimestamp(0x01020304);
    packet.Ssrc = 0x0A0B0C0D;
    const uint8_t payload[] = {1, 2, 3};
    packet.SetPayload(payload, 3);
    packet.EncodeRTPPacket();

    // The first byte is 0x80 although Extension, CsrcCount and PaddingLength were set, so encoding
    // writes a bare 12-byte version-2 header without X, P or CSRCs. Then come 0x88 (marker and
    // type 8), then sequence, timestamp and SSRC in network byte order, then the payload.
    const std::vector<uint8_t> expected = {0x80, 0x88, 0xAB, 0xCD, 1, 2, 3, 4, 0x0A, 0x0B, 0x0C, 0x0D, 1, 2, 3};
    // 12 + 3 = 15: the padding length of 9 adds nothing.
    ASSERT_EQ(packet.GetPacketLength(), 15);
    EXPECT_EQ(std::vector<uint8_t>(packet.GetPacket(), packet.GetPacket() + 15), expected);

    // The encoded bytes must decode again.
    RTPPacket decoded;
    ASSERT_EQ(decoded.DecodeRTPPacket(packet.GetPacket(), packet.GetPacketLength()), RTP_DECODE_OK);
    EXPECT_EQ(decoded.SequenceNumber, 0xABCD);
    EXPECT_EQ(decoded.GetPayloadLength(), 3);
}

TEST(RTPPacket, PayloadLengthFailures)
{
    RTPPacket packet;
    packet.InitRTPPacket();
    std::vector<uint8_t> big(2100, 0);

    ExpectThrows([&] { packet.SetPayload(big.data(), 1025); }, "RTPPacket::SetPayload Buffer length is greater than 1024.");
    // static_cast<unsigned>(-1) is the largest unsigned value, so it is refused as too long, not
    // as negative.
    ExpectThrows([&] { packet.SetPayload(big.data(), static_cast<unsigned>(-1)); },
                 "RTPPacket::SetPayload Buffer length is greater than 1024.");
    // A zero length is refused with the message shown.
    ExpectThrows([&] { packet.SetPayload(big.data(), 0); }, "RTPPacket::SetPayload Buffer length is less than 0.");
    // Exactly 1024 is accepted; encoded, it makes 1024 + 12 = 1036 bytes.
    packet.SetPayload(big.data(), 1024);
    EXPECT_EQ(packet.GetPayloadLength(), 1024);
    packet.EncodeRTPPacket();
    EXPECT_EQ(packet.GetPacketLength(), 1036);

    // The fields are public; encoding checks what they hold in this order.
    const std::pair<int, const char*> encodeCases[] = {
        {1025, "RTPPacket::EncodeRTPPacket Buffer length is greater than 1024."},
        {2037, "RTPPacket::EncodeRTPPacket Buffer length is greater than 2048."},
        {0, "RTPPacket::EncodeRTPPacket Buffer length is less than 0."},
        {-20, "RTPPacket::EncodeRTPPacket Buffer length is less than 0."},
    };
    for (const auto& [length, message] : encodeCases) {
        packet.PayloadLength = length;
        ExpectThrows([&] { packet.EncodeRTPPacket(); }, message);
        // Even after a throw the packet length reads payload + 12 (−20 gives −8), so it is stored
        // before the checks throw.
        EXPECT_EQ(packet.GetPacketLength(), length + 12) << length;
    }
}

TEST(RTPPacket, IncreaseSeqAndTimestampFollowsTheCodec)
{
    struct Case {
        uint8_t payloadType;
        unsigned payloadLength;
        uint32_t samples;
    };
    // Traced steps: types 0 and 8 advance 160 even for 165 bytes. Type 4 advances 240 for 24 bytes
    // and 480 for both 40 and 48 bytes. Type 18 advances 160 for both 20 and 25 bytes. Type 96
    // leaves the timestamp as it was.
    const Case cases[] = {
        {8, 160, 160}, {8, 165, 160}, {0, 160, 160}, {4, 24, 240}, {4, 40, 480},
        {4, 48, 480},  {18, 20, 160}, {18, 25, 160}, {96, 160, 0},
    };
    const std::vector<uint8_t> payload(200, 0);
    for (const Case& c : cases) {
        RTPPacket packet;
        packet.InitRTPPacket();
        packet.SetPayloadType(c.payloadType);
        packet.SetPayload(payload.data(), c.payloadLength);
        // Starting 256 below the 32-bit limit makes steps of 240 and 480 wrap. The expected sum
        // wraps the same way in uint32_t.
        packet.SetTimestamp(0xFFFFFF00u);
        packet.SequenceNumber = 100;
        packet.IncreaseSeqAndTimestamp(true, true);
        EXPECT_EQ(packet.GetTimestamp(), 0xFFFFFF00u + c.samples) << int(c.payloadType) << "/" << c.payloadLength;
        EXPECT_EQ(packet.SequenceNumber, 101);
    }

    RTPPacket packet;
    packet.InitRTPPacket();
    packet.SetPayloadType(8);
    packet.SetPayload(payload.data(), 160);
    // 65535 + 1 wraps to 0.
    packet.SequenceNumber = 65535;
    packet.SetTimestamp(0xFFFFFFF0u);
    packet.IncreaseSeqAndTimestamp(true, false);
    EXPECT_EQ(packet.SequenceNumber, 0);
    EXPECT_EQ(packet.GetTimestamp(), 0xFFFFFFF0u);
    // Only the timestamp moves: 0xFFFFFFF0 + 160 (0xA0) wraps to 0x90.
    packet.IncreaseSeqAndTimestamp(false, true);
    EXPECT_EQ(packet.SequenceNumber, 0);
    EXPECT_EQ(packet.GetTimestamp(), 0x90u);
}

TEST(RTPPacket, InitStartsAFreshVersionTwoPacket)
{
    RTPPacket packet;
    packet.PayloadLength = 77;
    packet.Marker = 1;
    // InitRTPPacket returns the sequence number it stores, and it clears the payload length and
    // marker left from before.
    const uint16_t sequence = packet.InitRTPPacket();
    EXPECT_EQ(sequence, packet.SequenceNumber);
    EXPECT_EQ(packet.Version, 2);
    EXPECT_EQ(packet.HeaderLength, 12);
    EXPECT_EQ(packet.GetPayloadLength(), 0);
    EXPECT_EQ(packet.Marker, 0);
}

// Legs set up in the same millisecond must not share their identifiers, and
// an outsider must not be able to guess them (RFC 3550 5.1, 8.1).
TEST(RTPPacket, InitDrawsUnpredictableIdentifiers)
{
    constexpr int kLegs = 64;
    std::set<uint32_t> ssrcs;
    std::set<uint32_t> timestamps;
    bool wideSsrc = false;
    bool wideTimestamp = false;
    for (int leg = 0; leg < kLegs; ++leg) {
        RTPPacket packet;
        packet.InitRTPPacket();
        ssrcs.insert(packet.Ssrc);
        timestamps.insert(packet.GetTimestamp());
        // Passes once any one draw exceeds 16 bits; it fails only when all 64 fit in the low 16
        // bits.
        wideSsrc = wideSsrc || packet.Ssrc > 0xFFFF;
        wideTimestamp = wideTimestamp || packet.GetTimestamp() > 0xFFFF;
    }
    // For 64 values drawn uniformly over 32 bits, a repeat has a chance of about 64² / 2 / 2³² ≈ 5
    // in ten million.
    EXPECT_EQ(ssrcs.size(), static_cast<size_t>(kLegs));
    EXPECT_EQ(timestamps.size(), static_cast<size_t>(kLegs));
    EXPECT_TRUE(wideSsrc) << "SSRCs use only the low 16 bits";
    EXPECT_TRUE(wideTimestamp) << "timestamps use only the low 16 bits";
}

TEST(RFC2833Packet, DecodesTheFourByteEvent)
{
    // 0x8A sets the E bit with volume 10, and 0x01 0x40 is a duration of 320.
    const uint8_t digitFive[] = {0x05, 0x8A, 0x01, 0x40};
    RFC2833Packet event;
    event.DecodeRTPPacket(digitFive, 4);
    EXPECT_EQ(event.GetEvent(), 5);
    EXPECT_TRUE(event.End);
    EXPECT_EQ(event.Volume, 10);
    EXPECT_EQ(event.Duration, 320);

    // 0x40 is the reserved bit alone. Volume keeps the low seven bits, so the reserved bit shows
    // as 0x40 while End stays false. 0xFFFF reads as 65535, unsigned.
    const uint8_t reservedBit[] = {0x0B, 0x40, 0xFF, 0xFF};
    event.DecodeRTPPacket(reservedBit, 4);
    EXPECT_EQ(event.GetEvent(), 11);
    EXPECT_FALSE(event.End);
    EXPECT_EQ(event.Volume, 0x40);
    EXPECT_EQ(event.Duration, 65535);

    const uint8_t five[] = {1, 2, 3, 4, 5};
    // Any length but 4 throws, whether longer, shorter, zero or negative.
    for (int length : {5, 3, 0, -4})
        ExpectThrows([&] { event.DecodeRTPPacket(five, length); },
                     "RFC2833Packet::DecodeRTPPacket Buffer length is incorrect.");
}
