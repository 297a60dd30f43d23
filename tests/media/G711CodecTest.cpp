/*
 * Checks the G711 codec through Encode and Decode, which take an input length and an in-out output
 * length. Encoding works on whole 80-sample granules given in bytes, and both calls check lengths
 * before writing: on a bad length or too small an output they set the length to 0 and leave the
 * output as it was. The known-value tables cover A-law and mu-law; the round trip covers every
 * code of both.
 */
#include "media/G711Codec.h"

#include <gtest/gtest.h>

#include <vector>

using namespace zelmora;

namespace {

uint8_t EncodeOne(int law, int16_t sample)
{
    // Encoding works on whole 80-sample granules; the first code is the one asked for.
    std::vector<int16_t> samples(80, sample);
    std::vector<uint8_t> codes(80);
    // Output capacity is in codes going in, and holds the count written coming out.
    int length = 80;
    G711Codec codec;
    codec.Law = law;
    // The input length is in bytes: 80 samples are 160.
    EXPECT_EQ(codec.Encode(samples.data(), 160, codes.data(), length), 0);
    return codes[0];
}

int16_t DecodeOne(int law, uint8_t code)
{
    std::vector<uint8_t> codes(10, code);
    std::vector<int16_t> samples(10);
    // Decode's capacity is in bytes, two for each of the ten samples.
    int length = 20;
    G711Codec codec;
    codec.Law = law;
    EXPECT_EQ(codec.Decode(codes.data(), 10, samples.data(), length), 0);
    return samples[0];
}

} // namespace

TEST(G711Codec, EncodesKnownSamples)
{
    struct Case {
        int law;
        int16_t sample;
        uint8_t code;
    };
    const Case cases[] = {
        {G711_ALAW, 0, 0xD5},      {G711_ALAW, -1, 0xD5},     {G711_ALAW, -3, 0xD5},
        {G711_ALAW, -4, 0x55},     {G711_ALAW, 32767, 0xAA},  {G711_ALAW, -32768, 0x2A},
        {G711_ULAW, 0, 0xFF},      {G711_ULAW, 32767, 0x80},  {G711_ULAW, -32768, 0x00},
        // Any law other than A-law is mu-law.
        {2, 0, 0xFF},              {-1, 32767, 0x80},
    };
    for (const Case& c : cases)
        EXPECT_EQ(EncodeOne(c.law, c.sample), c.code) << "law " << c.law << " sample " << c.sample;
}

TEST(G711Codec, DecodesKnownCodes)
{
    struct Case {
        int law;
        uint8_t code;
        int16_t sample;
    };
    // A law of 2 decodes as mu-law too.
    const Case cases[] = {
        {G711_ALAW, 0xD5, 8},      {G711_ALAW, 0x55, -8},     {G711_ALAW, 0xAA, 32256},
        {G711_ULAW, 0xFF, 0},      {G711_ULAW, 0x7F, 0},      {G711_ULAW, 0x80, 32124},
        {G711_ULAW, 0x00, -32124}, {2, 0x80, 32124},
    };
    for (const Case& c : cases)
        EXPECT_EQ(DecodeOne(c.law, c.code), c.sample) << "law " << c.law << " code " << int(c.code);
}

TEST(G711Codec, EveryCodeSurvivesDecodeAndEncode)
{
    // Each code is decoded and encoded again, so every code must map back to itself.
    for (int law : {G711_ALAW, G711_ULAW}) {
        for (int code = 0; code < 256; ++code) {
            // Mu-law has two codes for silence; 0x7F (negative zero) comes back as 0xFF.
            const int expected = (law == G711_ULAW && code == 0x7F) ? 0xFF : code;
            EXPECT_EQ(EncodeOne(law, DecodeOne(law, static_cast<uint8_t>(code))), expected)
                << "law " << law << " code " << code;
        }
    }
}

TEST(G711Codec, LengthChecksComeBeforeAnyWrite)
{
    G711Codec codec;
    codec.Law = G711_ALAW;
    std::vector<int16_t> samples(800, 1000);
    std::vector<uint8_t> codes(800, 0x11);

    int length = 160;
    // 320 bytes are two granules, so 160 codes come out and the length says so.
    EXPECT_EQ(codec.Encode(samples.data(), 320, codes.data(), length), 0);
    EXPECT_EQ(length, 160);

    codes.assign(800, 0x11);
    length = 159;
    // One code short of the 160 needed is refused as too small, and nothing is written.
    EXPECT_EQ(codec.Encode(samples.data(), 320, codes.data(), length), G711_ERR_OUTPUT_TOO_SMALL);
    EXPECT_EQ(length, 0);
    EXPECT_EQ(codes[0], 0x11);

    length = 800;
    // 100 bytes are not a whole number of 160-byte granules.
    EXPECT_EQ(codec.Encode(samples.data(), 100, codes.data(), length), G711_ERR_BAD_LENGTH);
    EXPECT_EQ(length, 0);
    EXPECT_EQ(codes[0], 0x11);

    // The capacity test comes first: too small and not whole granules gives -10.
    length = 10;
    EXPECT_EQ(codec.Encode(samples.data(), 100, codes.data(), length), G711_ERR_OUTPUT_TOO_SMALL);

    length = 800;
    // A negative length is a bad length, not an empty input.
    EXPECT_EQ(codec.Encode(samples.data(), -160, codes.data(), length), G711_ERR_BAD_LENGTH);
    EXPECT_EQ(length, 0);

    length = 0;
    // Zero input is accepted and writes nothing.
    EXPECT_EQ(codec.Encode(samples.data(), 0, codes.data(), length), 0);
    EXPECT_EQ(length, 0);

    std::vector<int16_t> decoded(40, 7);
    length = 80;
    // Fifteen codes are refused as a bad length, where ten and twenty are accepted.
    EXPECT_EQ(codec.Decode(codes.data(), 15, decoded.data(), length), G711_ERR_BAD_LENGTH);
    EXPECT_EQ(length, 0);
    EXPECT_EQ(decoded[0], 7);

    length = 39;
    // Twenty codes need 40 bytes of output, one more than given.
    EXPECT_EQ(codec.Decode(codes.data(), 20, decoded.data(), length), G711_ERR_OUTPUT_TOO_SMALL);
    EXPECT_EQ(length, 0);

    length = 40;
    EXPECT_EQ(codec.Decode(codes.data(), 20, decoded.data(), length), 0);
    EXPECT_EQ(length, 40);

    length = 80;
    // A negative code count is refused like a negative sample length.
    EXPECT_EQ(codec.Decode(codes.data(), -10, decoded.data(), length), G711_ERR_BAD_LENGTH);
    EXPECT_EQ(length, 0);
}
