/*
 * Synthesises the go-ahead tone once, at static initialisation. ToneSample computes each 16-bit
 * sample of two edge-ramped 840 Hz bursts, MakePcm fills the PCM table, and MakeAlaw passes 6400
 * bytes of it (the first 3200 samples) to G711Codec for A-law.
 */
#include "session/BeepTones.h"

#include "media/G711Codec.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace zelmora {
namespace {

constexpr int kSampleRate = 8000;
constexpr double kToneHz = 840.0;
constexpr int kBurstSamples = kSampleRate / 10; // 100 ms
constexpr double kAmplitude = 12000.0;           // about -8.7 dBFS: clear, not harsh
// A short rise and fall keeps each burst from clicking.
constexpr int kEdgeSamples = 32;

int16_t ToneSample(int index)
{
    const int period = 2 * kBurstSamples;
    // With a period of 1600 samples, samples 0 to 799 and 1600 to 2399 are tone. Everything from
    // 3200 on is silence, which fills the 16 extra PCM samples.
    const int inBurst = index % period;
    if (index >= 2 * period || inBurst >= kBurstSamples)
        return 0;
    // The envelope ramps linearly over a burst's first and last 32 samples: samples 0 and 799 are
    // silent and sample 16 is at half amplitude.
    const int edge = std::min({inBurst, kBurstSamples - 1 - inBurst, kEdgeSamples});
    const double envelope = static_cast<double>(edge) / kEdgeSamples;
    // The phase counts from each burst's start, so both bursts are identical.
    const double phase = 2.0 * std::numbers::pi * kToneHz * inBurst / kSampleRate;
    return static_cast<int16_t>(std::lround(kAmplitude * envelope * std::sin(phase)));
}

std::array<int16_t, BEEP_TONE_PCM_SIZE / 2> MakePcm()
{
    std::array<int16_t, BEEP_TONE_PCM_SIZE / 2> samples{};
    for (size_t i = 0; i < samples.size(); ++i)
        samples[i] = ToneSample(static_cast<int>(i));
    return samples;
}

std::array<uint8_t, BEEP_TONE_ALAW_SIZE> MakeAlaw()
{
    const std::array<int16_t, BEEP_TONE_PCM_SIZE / 2> samples = MakePcm();
    std::array<uint8_t, BEEP_TONE_ALAW_SIZE> codes{};
    G711Codec codec;
    codec.Law = G711_ALAW;
    int length = BEEP_TONE_ALAW_SIZE;
    codec.Encode(samples.data(), BEEP_TONE_ALAW_SIZE * 2, codes.data(), length);
    return codes;
}

} // namespace

const std::array<int16_t, BEEP_TONE_PCM_SIZE / 2> BEEP_TONE_PCM = MakePcm();
const std::array<uint8_t, BEEP_TONE_ALAW_SIZE> BEEP_TONE_ALAW = MakeAlaw();

} // namespace zelmora
