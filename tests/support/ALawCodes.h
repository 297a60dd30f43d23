#pragma once

// The A-law codes of 16-bit samples and the samples back from codes, through
// the codec the program sends with, to compare what a station receives with
// what was played or captured.

#include "media/G711Codec.h"

#include <cstdint>
#include <stdexcept>
#include <vector>

namespace zelmora::test {

// `samples` in whole 10 ms granules (80 samples).
inline std::vector<uint8_t> EncodeALaw(const std::vector<int16_t>& samples)
{
    G711Codec codec;
    codec.Law = G711_ALAW;
    std::vector<uint8_t> codes(samples.size());
    int length = static_cast<int>(codes.size());
    if (codec.Encode(samples.data(), static_cast<int>(samples.size() * 2), codes.data(), length) != 0 ||
        static_cast<size_t>(length) != codes.size())
        throw std::runtime_error("the samples did not encode");
    return codes;
}

// `codes` in multiples of 10.
inline std::vector<int16_t> DecodeALaw(const std::vector<uint8_t>& codes)
{
    G711Codec codec;
    codec.Law = G711_ALAW;
    std::vector<int16_t> samples(codes.size());
    int length = static_cast<int>(samples.size() * 2);
    if (codec.Decode(codes.data(), static_cast<int>(codes.size()), samples.data(), length) != 0 ||
        static_cast<size_t>(length) != samples.size() * 2)
        throw std::runtime_error("the codes did not decode");
    return samples;
}

} // namespace zelmora::test
