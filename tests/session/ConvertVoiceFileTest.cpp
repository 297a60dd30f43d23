#include "SessionHarness.h"

#include "platform/RiffWaveFile.h"
#include "support/WaveBytes.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

using namespace zelmora;
using namespace zelmora::test;

namespace {

// A 16 kHz stereo file of the given length, so every conversion has work to do;
// `streamed`: with the "unknown" sizes ffmpeg writes to a pipe.
std::string WriteSound(const TempFolder& folder, const std::string& name, int milliseconds, bool streamed = false)
{
    std::vector<int16_t> samples(static_cast<size_t>(2 * 16 * milliseconds));
    for (size_t i = 0; i < samples.size(); ++i)
        samples[i] = static_cast<int16_t>((i % 40) * 300);
    std::vector<uint8_t> bytes = PcmWave(samples, FormatBody(1, 2, 16000, 16));
    if (streamed)
        bytes = WithStreamedSizes(bytes, 0xFFFFFFFFu, 0xFFFFFFFFu);
    std::ofstream file(folder.File(name), std::ios::binary);
    file.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    return folder.File(name);
}

std::vector<std::string> FilesIn(const std::string& folder)
{
    std::vector<std::string> names;
    std::error_code ignored;
    for (const auto& entry : std::filesystem::directory_iterator(folder, ignored))
        names.push_back(entry.path().filename().string());
    return names;
}

double SecondsOf(const std::string& path)
{
    RiffWaveFile wave;
    if (!wave.Load(path))
        return -1;
    EXPECT_EQ(wave.Format().Channels, 1);
    EXPECT_EQ(wave.Format().SamplesPerSec, 8000u);
    EXPECT_EQ(wave.Format().BitsPerSample, 16);
    return static_cast<double>(wave.Data().size()) / 16000.0;
}

} // namespace

TEST(ConvertVoiceFile, OneFileBecomesANarrowbandCopyInTemp)
{
    SessionHarness h;
    const std::string source = WriteSound(h.folder, "prompt.wav", 500);

    const std::string copy = CallSessionProbe::ConvertVoiceFile(*h.session, source, "", "", 0, 0);

    EXPECT_EQ(std::filesystem::path(copy).parent_path().string(), h.folder.File("temp"));
    EXPECT_EQ(std::filesystem::path(copy).extension(), ".wav");
    EXPECT_EQ(std::filesystem::path(copy).stem().string().size(), 32u);
    // 0.1 s of silence before the sound.
    EXPECT_NEAR(SecondsOf(copy), 0.6, 0.01);
    // The copies and parts made on the way are gone.
    EXPECT_EQ(FilesIn(h.folder.File("temp")), std::vector<std::string>{std::filesystem::path(copy).filename()});
}

// A wave streamed to a pipe (its sizes unknown) is played to its end.
TEST(ConvertVoiceFile, AStreamedWaveIsConvertedWhole)
{
    SessionHarness h;
    const std::string source = WriteSound(h.folder, "streamed.wav", 500, true);

    const std::string copy = CallSessionProbe::ConvertVoiceFile(*h.session, source, "", "", 0, 0);

    EXPECT_NEAR(SecondsOf(copy), 0.6, 0.01);
}

TEST(ConvertVoiceFile, JoinsTheNamedFilesWithSilenceAndRepeats)
{
    struct Case {
        int delay;
        int repeat;
        double seconds; // two 0.5 s files joined
    };
    for (const Case& c : {Case{5, 2, (1.0 + 5.1) * 3}, Case{0, 2, 1.0 * 3 + 0.1}, Case{2, 0, 1.0 + 2.1},
                          Case{0, 0, 1.1}}) {
        SCOPED_TRACE(std::to_string(c.delay) + "/" + std::to_string(c.repeat));
        SessionHarness h;
        const std::string one = WriteSound(h.folder, "one.wav", 500);
        const std::string three = WriteSound(h.folder, "three.wav", 500);

        const std::string joined = CallSessionProbe::ConvertVoiceFile(*h.session, one, "", three, c.delay, c.repeat);

        EXPECT_NEAR(SecondsOf(joined), c.seconds, 0.02);
    }
}

TEST(ConvertVoiceFile, NoNameRunsNothing)
{
    SessionHarness h;
    EXPECT_EQ(CallSessionProbe::ConvertVoiceFile(*h.session, "", "", "", 3, 3), "");
    EXPECT_FALSE(std::filesystem::exists(h.folder.File("temp")));
}

// A music name from a schedule or a page row reaches sox only as a copy under
// a name of our own: a name that sox would run as a command creates nothing.
TEST(ConvertVoiceFile, AShellLikeOrMissingNameCreatesNothingAndIsReported)
{
    SessionHarness h;
    const std::string good = WriteSound(h.folder, "good.wav", 500);

    const std::string copy = CallSessionProbe::ConvertVoiceFile(*h.session, "|touch x", "", "", 0, 0);

    EXPECT_FALSE(std::filesystem::exists(copy));
    EXPECT_FALSE(std::filesystem::exists("x"));
    EXPECT_TRUE(h.reports.HasMessage("convert File Failed. File: |touch x"));
    EXPECT_TRUE(FilesIn(h.folder.File("temp")).empty());

    // One missing file among several leaves the others playing.
    const std::string joined =
        CallSessionProbe::ConvertVoiceFile(*h.session, good, h.folder.File("gone.wav"), "|touch x", 0, 0);
    EXPECT_NEAR(SecondsOf(joined), 0.6, 0.01);
    EXPECT_FALSE(std::filesystem::exists("x"));
}
