#include "console/pages/SaveChecks.h"

#include "config/ConfigDatabase.h"
#include "support/LocksHeld.h"
#include "support/NewConfigFileOnce.h"
#include "support/TempFolder.h"
#include "support/WaveBytes.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <fstream>
#include <string>
#include <vector>

namespace zelmora {
namespace {

using test::AppendChunk;
using test::FormatBody;
using test::PcmWave;
using test::RiffWave;
using test::WithStreamedSizes;
using test::WriteTempFile;

std::vector<uint8_t> ToneWave()
{
    std::vector<int16_t> samples;
    for (int i = 0; i < 1600; ++i)
        samples.push_back(static_cast<int16_t>((i % 40) * 400));
    return PcmWave(samples);
}

// A wave whose RIFF and data sizes are the "length unknown" values a program
// writes when it streams its output (sox and ffmpeg writing to a pipe): sox
// reads such a file to its end, so the broadcasts play it.
TEST(SoundFileCheck, AStreamedWaveThatSoxPlaysIsTaken)
{
    struct Case {
        const char* name;
        uint32_t riffSize;
        uint32_t dataSize;
    };
    const Case cases[] = {
        {"sox-to-pipe.wav", 0x7FFFF024u, 0x7FFFF000u},
        {"ffmpeg-to-pipe.wav", 0xFFFFFFFFu, 0xFFFFFFFFu},
        {"riff-size-zero.wav", 0u, 3200u},
    };
    for (const Case& c : cases) {
        const std::string path = WriteTempFile(c.name, WithStreamedSizes(ToneWave(), c.riffSize, c.dataSize));
        EXPECT_EQ(FailedSoundFileCheck({path}, 0), "") << c.name;
    }
    EXPECT_EQ(FailedSoundFileCheck({WriteTempFile("whole.wav", ToneWave())}, 0), "");
}

// What sox would play nothing of is still refused: a data size of 0 (sox
// reads no sample even with sound behind it), a data chunk with nothing
// after its header, a file without a format record.
TEST(SoundFileCheck, AWaveWithoutSoundIsStillRefused)
{
    std::vector<uint8_t> headerOnly = ToneWave();
    headerOnly.resize(44);
    std::vector<uint8_t> noFormat;
    AppendChunk(noFormat, "data", {1, 2, 3, 4});
    std::vector<uint8_t> emptyData;
    AppendChunk(emptyData, "fmt ", FormatBody(1, 1, 8000, 16));
    AppendChunk(emptyData, "data", {});

    const struct {
        const char* name;
        std::vector<uint8_t> bytes;
    } cases[] = {
        {"data-size-zero.wav", WithStreamedSizes(ToneWave(), 0xFFFFFFFFu, 0u)},
        {"header-only.wav", WithStreamedSizes(headerOnly, 0xFFFFFFFFu, 0xFFFFFFFFu)},
        {"no-format.wav", RiffWave(noFormat)},
        {"empty-data.wav", RiffWave(emptyData)},
    };
    for (const auto& c : cases) {
        const std::string path = WriteTempFile(c.name, c.bytes);
        EXPECT_EQ(FailedSoundFileCheck({path}, 0), "The sound file is not a wave file with sound: " + path) << c.name;
    }
}

// The database's own files are never opened to be looked at: the program
// holds them open, and closing a look at one drops SQLite's locks on it (an
// outside reader then takes the shared memory for abandoned and truncates it
// under the program). A wave file is looked at as before once nothing holds it.
TEST(SoundFileCheck, AFileTheProgramHoldsOpenIsRefusedUnread)
{
    test::TempFolder folder;
    ConfigDatabase database{folder.File("Config.a")};
    test::MakeNewConfigFileOnce(database.FilePath(), "admin-test");
    database.GetKeptConnection().Execute("UPDATE GroupInfo SET Name='Lobby' WHERE GroupID='01'");
    const std::string shm = database.FilePath() + "-shm";
    ASSERT_EQ(test::LocksHeldOn(shm).count("READ 128"), 1u) << "the kept connection uses the log";
    for (const std::string& path : {database.FilePath(), database.FilePath() + "-wal", shm})
        EXPECT_EQ(FailedSoundFileCheck({path}, 0), "The sound file cannot be read: " + path);
    EXPECT_EQ(test::LocksHeldOn(shm).count("READ 128"), 1u);

    const std::string wave = WriteTempFile("held.wav", ToneWave());
    {
        std::ifstream held(wave, std::ios::binary);
        EXPECT_EQ(FailedSoundFileCheck({wave}, 1), "音檔無法讀取: " + wave);
    }
    EXPECT_EQ(FailedSoundFileCheck({wave}, 0), "");
}

} // namespace
} // namespace zelmora
