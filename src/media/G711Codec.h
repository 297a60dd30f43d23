#pragma once

#include <cstdint>

namespace zelmora {

constexpr int G711_ULAW = 0;
constexpr int G711_ALAW = 1;

constexpr int G711_ERR_OUTPUT_TOO_SMALL = -10;
constexpr int G711_ERR_BAD_LENGTH = -20;

// Converts between 16-bit linear PCM and 8-bit G.711 codes through fixed
// tables: one look-up per sample and no allocation, since it runs on the
// capture callback and on every station leg's RTP receive thread.
// Lengths are in bytes. On an error the output length is set to 0 and
// nothing is written.
class G711Codec {
public:
    G711Codec() = default;
    virtual ~G711Codec() = default;

    // Input in whole 10 ms granules (160 bytes); output capacity at least half the input.
    int Encode(const int16_t* samples, int inputLength, uint8_t* codes, int& outputLength) const;
    // Input in multiples of 10 codes; output capacity at least twice the input.
    int Decode(const uint8_t* codes, int inputLength, int16_t* samples, int& outputLength) const;

    // G711_ALAW selects A-law; every other value selects mu-law.
    int Law = G711_ULAW;
};

} // namespace zelmora
