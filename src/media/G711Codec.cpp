/*
 * Converts between linear samples and G.711 codes through tables: one holds the A-law or mu-law
 * code for every 14-bit value, and the other holds the sample for every code byte. Encode scales
 * each sample down to a table index, and Decode indexes the table by the code. Law picks which
 * pair of tables is used. The length checks run first and set the output length to 0 on failure.
 */
#include "media/G711Codec.h"

#include <array>

namespace zelmora {
namespace {

// The encode tables are indexed by a 14-bit two's-complement value.
constexpr int kEncodeTableSize = 16384;

using EncodeTable = std::array<uint8_t, kEncodeTableSize>;
using DecodeTable = std::array<int16_t, 256>;

constexpr int SignedIndexValue(int index)
{
    return index < kEncodeTableSize / 2 ? index : index - kEncodeTableSize;
}

// The first segment whose end is not below the magnitude; 8 when none is.
constexpr int FindSegment(int magnitude, const std::array<int, 8>& segmentEnds)
{
    int segment = 0;
    while (segment < 8 && segmentEnds[segment] < magnitude)
        ++segment;
    return segment;
}

// Trace for 0: the magnitude 33 falls in segment 0, 33 >> 1 is 16 with low nibble 0, and 0 ^ 0xFF
// gives 0xFF. For 8191 the clamped magnitude 8192 passes every segment end, giving 0x7F ^ 0xFF,
// which is 0x80.
constexpr uint8_t EncodeMuLaw(int value)
{
    constexpr std::array<int, 8> segmentEnds{0x3F, 0x7F, 0xFF, 0x1FF, 0x3FF, 0x7FF, 0xFFF, 0x1FFF};
    const int mask = value >= 0 ? 0xFF : 0x7F;
    int magnitude = value >= 0 ? value : -value;
    if (magnitude > 8159)
        magnitude = 8159;
    magnitude += 33;
    const int segment = FindSegment(magnitude, segmentEnds);
    if (segment == 8)
        return static_cast<uint8_t>(0x7F ^ mask);
    return static_cast<uint8_t>(((segment << 4) | ((magnitude >> (segment + 1)) & 0xF)) ^ mask);
}

constexpr uint8_t EncodeALaw(int value)
{
    constexpr std::array<int, 8> segmentEnds{0x1F, 0x3F, 0x7F, 0xFF, 0x1FF, 0x3FF, 0x7FF, 0xFFF};
    const int mask = value >= 0 ? 0xD5 : 0x55;
    // The magnitude is taken before the shift, so -1 becomes 0 and not -1.
    const int magnitude = (value >= 0 ? value : -value) >> 1;
    const int segment = FindSegment(magnitude, segmentEnds);
    // Only -8192 reaches this line: its halved magnitude 4096 is past the last segment end, while
    // 8191 halves to 4095.
    if (segment == 8)
        return static_cast<uint8_t>(0x7F ^ mask);
    const int step = segment < 2 ? (magnitude >> 1) & 0xF : (magnitude >> segment) & 0xF;
    return static_cast<uint8_t>(((segment << 4) | step) ^ mask);
}

constexpr int16_t DecodeALaw(int code)
{
    // Trace: 0xD5 gives c 0x80, segment 0 and t 8, and the set top bit keeps the sample positive
    // at 8.
    const int c = code ^ 0x55;
    int t = (c & 0xF) << 4;
    const int segment = (c >> 4) & 7;
    if (segment == 0)
        t += 8;
    else if (segment == 1)
        t += 0x108;
    else
        t = (t + 0x108) << (segment - 1);
    return static_cast<int16_t>((c & 0x80) != 0 ? t : -t);
}

constexpr int16_t DecodeMuLaw(int code)
{
    // Trace: 0xFF inverts to 0, so t is 0x84, and the clear top bit gives 0x84 - 0x84, which is 0.
    // This matches EncodeMuLaw's code for 0.
    const int c = ~code & 0xFF;
    const int t = (((c & 0xF) << 3) + 0x84) << ((c >> 4) & 7);
    return static_cast<int16_t>((c & 0x80) != 0 ? 0x84 - t : t - 0x84);
}

constexpr EncodeTable MakeEncodeTable(uint8_t (*encode)(int))
{
    EncodeTable table{};
    for (int index = 0; index < kEncodeTableSize; ++index)
        table[index] = encode(SignedIndexValue(index));
    return table;
}

constexpr DecodeTable MakeDecodeTable(int16_t (*decode)(int))
{
    DecodeTable table{};
    for (int code = 0; code < 256; ++code)
        table[code] = decode(code);
    return table;
}

// These are constexpr variables, so all four tables are built during compilation and nothing is
// computed at run time.
constexpr EncodeTable kALawEncode = MakeEncodeTable(EncodeALaw);
constexpr EncodeTable kMuLawEncode = MakeEncodeTable(EncodeMuLaw);
constexpr DecodeTable kALawDecode = MakeDecodeTable(DecodeALaw);
constexpr DecodeTable kMuLawDecode = MakeDecodeTable(DecodeMuLaw);

constexpr int kEncodeGranuleBytes = 160;
constexpr int kDecodeGranuleBytes = 10;

} // namespace

int G711Codec::Encode(const int16_t* samples, int inputLength, uint8_t* codes, int& outputLength) const
{
    const int capacity = outputLength;
    outputLength = 0;
    // Capacity counts codes and the input counts bytes, with one code per two bytes; doubling in
    // 64 bits cannot overflow. A buffer that is too small is reported before a bad length.
    if (2 * static_cast<int64_t>(capacity) < inputLength)
        return G711_ERR_OUTPUT_TOO_SMALL;
    // A negative length is no whole number of granules either.
    if (inputLength < 0 || inputLength % kEncodeGranuleBytes != 0)
        return G711_ERR_BAD_LENGTH;

    const EncodeTable& table = Law == G711_ALAW ? kALawEncode : kMuLawEncode;
    const int sampleCount = inputLength / 2;
    for (int i = 0; i < sampleCount; ++i) {
        // Division rounds toward zero, so -1 to -3 encode as 0; the mask is the modulo.
        const int value = samples[i] / 4;
        // Trace: -5 / 4 is -1, and -1 & 16383 is 16383, which SignedIndexValue maps back to -1.
        codes[i] = table[value & (kEncodeTableSize - 1)];
    }
    outputLength = sampleCount;
    return 0;
}

int G711Codec::Decode(const uint8_t* codes, int inputLength, int16_t* samples, int& outputLength) const
{
    const int capacity = outputLength;
    outputLength = 0;
    // Each code becomes a two-byte sample, so 10 codes need a capacity of 20 bytes.
    if (capacity < 2 * static_cast<int64_t>(inputLength))
        return G711_ERR_OUTPUT_TOO_SMALL;
    if (inputLength < 0 || inputLength % kDecodeGranuleBytes != 0)
        return G711_ERR_BAD_LENGTH;

    const DecodeTable& table = Law == G711_ALAW ? kALawDecode : kMuLawDecode;
    for (int i = 0; i < inputLength; ++i)
        samples[i] = table[codes[i]];
    outputLength = inputLength * 2;
    return 0;
}

} // namespace zelmora
