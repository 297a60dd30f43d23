#include "media/G711Codec.h"
#include "session/BeepTones.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>

using namespace zelmora;

namespace {

// Sign changes within one 100 ms window: twice the frequency over ten.
int ZeroCrossings(const int16_t* samples, int count)
{
    int crossings = 0;
    for (int i = 1; i < count; ++i) {
        if ((samples[i - 1] < 0) != (samples[i] < 0))
            ++crossings;
    }
    return crossings;
}

double Rms(const int16_t* samples, int count)
{
    double sum = 0;
    for (int i = 0; i < count; ++i)
        sum += static_cast<double>(samples[i]) * samples[i];
    return std::sqrt(sum / count);
}

} // namespace

TEST(BeepTones, TwoBurstsOf840HzWithSilenceBetweenAndAfter)
{
    static_assert(sizeof BEEP_TONE_PCM == 6432);
    static_assert(sizeof BEEP_TONE_ALAW == 3200);
    const int16_t* pcm = BEEP_TONE_PCM.data();
    constexpr int kWindow = 800; // 100 ms
    for (int window = 0; window < 4; ++window) {
        SCOPED_TRACE(window);
        const int16_t* part = pcm + window * kWindow;
        if (window % 2 == 0) {
            EXPECT_GT(Rms(part, kWindow), 5000.0);
            EXPECT_NEAR(ZeroCrossings(part, kWindow), 2 * 84, 3);
        } else {
            EXPECT_EQ(Rms(part, kWindow), 0.0);
        }
    }
    EXPECT_EQ(Rms(pcm + 4 * kWindow, 16), 0.0);
}

TEST(BeepTones, TheALawToneIsThePcmToneEncoded)
{
    G711Codec codec;
    codec.Law = G711_ALAW;
    std::vector<int16_t> decoded(BEEP_TONE_ALAW.size());
    int length = static_cast<int>(decoded.size() * 2);
    codec.Decode(BEEP_TONE_ALAW.data(), static_cast<int>(BEEP_TONE_ALAW.size()), decoded.data(), length);
    ASSERT_EQ(length, 6400);
    for (size_t i = 0; i < decoded.size(); ++i) {
        // A-law keeps about 4 % of the magnitude, and small values exactly enough.
        EXPECT_LE(std::abs(decoded[i] - BEEP_TONE_PCM[i]), std::abs(BEEP_TONE_PCM[i]) / 16 + 16) << i;
    }
}
