/*
 * Loads hand-built RIFF wave files with RiffWaveFile and checks what Load accepts. Load is given a
 * path, so each byte image is first written to a temporary file. Afterwards Format() holds the
 * parsed format record and Data() holds the data chunk's bytes, while Error() explains a refusal.
 * A refused load leaves Data() empty and Error() non-empty.
 */
#include "platform/RiffWaveFile.h"

#include "support/WaveBytes.h"

#include <gtest/gtest.h>

using namespace zelmora;
using namespace zelmora::test;

TEST(RiffWaveFile, ReadsFormatAndDataPastOtherChunks)
{
    // An 18-byte format record and an odd-sized chunk with its pad byte
    // before the data, as editors write them.
    std::vector<uint8_t> format = FormatBody(1, 1, 8000, 16);
    // A zero extra-size field after the 16 PCM bytes gives the 18-byte record, so the loader must
    // accept format records longer than 16 bytes.
    AppendUint16(format, 0);
    std::vector<uint8_t> chunks;
    AppendChunk(chunks, "fmt ", format);
    AppendChunk(chunks, "LIST", {1, 2, 3});
    AppendChunk(chunks, "data", {10, 20, 30, 40});
    RiffWaveFile wave;
    ASSERT_TRUE(wave.Load(WriteTempFile("riff-good.wav", RiffWave(chunks)))) << wave.Error();

    EXPECT_EQ(wave.Format().FormatTag, 1);
    EXPECT_EQ(wave.Format().Channels, 1);
    EXPECT_EQ(wave.Format().SamplesPerSec, 8000u);
    // FormatBody was given no byte rate, so it is derived: 8000 samples per second × 1 channel × 2
    // bytes = 16000. The block is 1 × 16 / 8 = 2 bytes.
    EXPECT_EQ(wave.Format().AvgBytesPerSec, 16000u);
    EXPECT_EQ(wave.Format().BlockAlign, 2);
    EXPECT_EQ(wave.Format().BitsPerSample, 16);
    EXPECT_EQ(wave.Data(), (std::vector<uint8_t>{10, 20, 30, 40}));
}

TEST(RiffWaveFile, RefusesShortAndLyingFiles)
{
    const std::vector<uint8_t> format = FormatBody(1, 1, 8000, 16);
    const std::vector<uint8_t> good = PcmWave({1, 2, 3, 4});

    std::vector<uint8_t> dataTooLong;
    AppendChunk(dataTooLong, "fmt ", format);
    // The fourth argument is the size the chunk header claims: 400 bytes where only four follow.
    AppendChunk(dataTooLong, "data", {1, 2, 3, 4}, 400);

    std::vector<uint8_t> shortFormat;
    AppendChunk(shortFormat, "fmt ", std::vector<uint8_t>(format.begin(), format.begin() + 14));
    AppendChunk(shortFormat, "data", {1, 2, 3, 4});

    std::vector<uint8_t> noData;
    AppendChunk(noData, "fmt ", format);

    std::vector<uint8_t> dataFirst;
    AppendChunk(dataFirst, "data", {1, 2, 3, 4});
    AppendChunk(dataFirst, "fmt ", format);

    std::vector<uint8_t> hugeFormat;
    // A claimed size near 2^32, far past the end of the file.
    AppendChunk(hugeFormat, "fmt ", format, 0xFFFFFFF0);

    std::vector<uint8_t> riffTooLong = good;
    // Byte 4 is the lowest byte of the little-endian RIFF size field.
    riffTooLong[4] = 0xFF; // the RIFF size now claims far more than the file holds

    std::vector<uint8_t> notRiff = good;
    notRiff[0] = 'X';

    const struct {
        const char* name;
        std::vector<uint8_t> bytes;
    } cases[] = {
        {"empty", {}},
        {"header cut short", std::vector<uint8_t>(good.begin(), good.begin() + 10)},
        {"not RIFF", notRiff},
        {"RIFF size past the end", riffTooLong},
        {"file cut inside the data", std::vector<uint8_t>(good.begin(), good.end() - 2)},
        {"data size past the end", RiffWave(dataTooLong)},
        {"format record too short", RiffWave(shortFormat)},
        {"no data chunk", RiffWave(noData)},
        {"data before format", RiffWave(dataFirst)},
        {"format size past the end", RiffWave(hugeFormat)},
    };
    for (const auto& c : cases) {
        RiffWaveFile wave;
        EXPECT_FALSE(wave.Load(WriteTempFile("riff-bad.wav", c.bytes))) << c.name;
        EXPECT_FALSE(wave.Error().empty()) << c.name;
        EXPECT_TRUE(wave.Data().empty()) << c.name;
    }

    RiffWaveFile missing;
    EXPECT_FALSE(missing.Load(::testing::TempDir() + "no-such-file.wav"));
}
