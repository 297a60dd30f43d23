/*
 * Runs the sox program through SoxRunner on files in a temporary folder. It checks the converted
 * wave, read back with RiffWaveFile, and the refusals. Run takes the inputs, the output format
 * options, the output path and the effects, and an overload puts global options first; the
 * Result's Succeeded and Error say how it went. A runner can be given another program and a
 * time-out, and SetStopToken lets another thread end a run. The failed runs check that no output
 * file is left, even one written beforehand.
 */
#include "platform/RiffWaveFile.h"
#include "platform/SoxRunner.h"

#include "support/TempFolder.h"
#include "support/WaveBytes.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sys/stat.h>
#include <thread>

using namespace zelmora;
using namespace zelmora::test;

namespace {

// Truncates any file already at the path, so a test can replace an input or plant a stale output.
void WriteBytes(const std::string& path, const std::vector<uint8_t>& bytes)
{
    std::ofstream file(path, std::ios::binary | std::ios::trunc);
    file.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

// One second of 16 kHz stereo: a format the system must bring down to 8 kHz mono.
std::vector<uint8_t> WideStereoSecond()
{
    // Interleaved stereo: two values per frame, 16000 frames.
    std::vector<int16_t> samples(2 * 16000);
    for (size_t i = 0; i < samples.size(); ++i)
        samples[i] = static_cast<int16_t>((i % 64) * 200);
    return PcmWave(samples, FormatBody(1, 2, 16000, 16));
}

// A stand-in for sox that runs far longer than any test waits.
std::string MakeSlowSox(const TempFolder& folder)
{
    const std::string program = folder.File("slow-sox");
    {
        std::ofstream script(program);
        // exec makes the shell become sleep, so stopping the started process stops the sleep
        // itself rather than leaving it behind as a child.
        script << "#!/bin/sh\nexec sleep 30\n";
    }
    ::chmod(program.c_str(), 0700);
    return program;
}

// The sox output option for 16 bits per sample; it stands before the output path.
const std::vector<std::string> kFormat{"-b", "16"};
// sox effects, placed after the output path: one channel, then a rate of 8 kHz.
const std::vector<std::string> kNarrow{"channels", "1", "rate", "8k"};

} // namespace

TEST(SoxRunner, ConvertsToNarrowbandMonoWave)
{
    TempFolder folder;
    WriteBytes(folder.File("in.wav"), WideStereoSecond());
    const SoxRunner sox;

    const SoxRunner::Result result = sox.Run({folder.File("in.wav")}, kFormat, folder.File("out.wav"), kNarrow);

    ASSERT_TRUE(result.Succeeded) << result.Error;
    RiffWaveFile wave;
    ASSERT_TRUE(wave.Load(folder.File("out.wav"))) << wave.Error();
    EXPECT_EQ(wave.Format().Channels, 1);
    EXPECT_EQ(wave.Format().SamplesPerSec, 8000u);
    EXPECT_EQ(wave.Format().BitsPerSample, 16);
    // 8000 samples × 1 channel × 2 bytes = 16000 bytes for the second; 64 bytes of slack allow a
    // few samples either way.
    EXPECT_NEAR(static_cast<double>(wave.Data().size()), 16000.0, 64.0);
}

// sox would run "|cmd" as a shell command, read "-" from standard input and
// fetch URLs: none of these inputs is a regular file once made absolute.
TEST(SoxRunner, RefusesInputsThatAreNoRegularFile)
{
    TempFolder folder;
    const std::string marker = folder.File("created-by-shell");
    std::filesystem::create_directory(folder.File("a-folder"));
    const SoxRunner sox;

    // The pipe form names a marker file that a shell would create. The folder, the missing file,
    // the URL and the wildcard are all paths that are not a regular file.
    for (const std::string& input : {"|touch " + marker, std::string("-"), folder.File("missing.wav"),
                                     folder.File("a-folder"), std::string("http://127.0.0.1:9/x.wav"),
                                     folder.File("*.wav")}) {
        SCOPED_TRACE(input);
        const SoxRunner::Result result = sox.Run({input}, kFormat, folder.File("out.wav"), kNarrow);
        EXPECT_FALSE(result.Succeeded);
        EXPECT_NE(result.Error.find("not a sound file"), std::string::npos) << result.Error;
    }
    // The marker's absence shows that no shell ran the pipe input.
    EXPECT_FALSE(std::filesystem::exists(marker));
    EXPECT_FALSE(std::filesystem::exists(folder.File("out.wav")));
}

TEST(SoxRunner, ReadsAFileNamedLikeAPipeAsAFile)
{
    TempFolder folder;
    const std::string strange = folder.File("|touch x.wav");
    WriteBytes(strange, WideStereoSecond());
    const SoxRunner sox;

    // The output also has a name that looks like a pipe, and it must be written as that file.
    const SoxRunner::Result result = sox.Run({strange}, kFormat, folder.File("|touch y.wav"), kNarrow);

    EXPECT_TRUE(result.Succeeded) << result.Error;
    EXPECT_TRUE(std::filesystem::is_regular_file(folder.File("|touch y.wav")));
    // A shell would have created these in the current folder.
    EXPECT_FALSE(std::filesystem::exists("x.wav"));
    EXPECT_FALSE(std::filesystem::exists("y.wav"));
}

TEST(SoxRunner, StopsARunThatOutlastsItsTimeOut)
{
    TempFolder folder;
    const std::string program = MakeSlowSox(folder);
    WriteBytes(folder.File("in.wav"), WideStereoSecond());
    // A stale output that the stopped run must remove.
    WriteBytes(folder.File("out.wav"), {1, 2, 3});
    const SoxRunner sox(program, std::chrono::milliseconds(200));

    const auto started = std::chrono::steady_clock::now();
    const SoxRunner::Result result = sox.Run({folder.File("in.wav")}, kFormat, folder.File("out.wav"), kNarrow);

    EXPECT_FALSE(result.Succeeded);
    EXPECT_NE(result.Error.find("was stopped"), std::string::npos) << result.Error;
    // Well under the script's 30 s sleep, so the run was killed rather than waited out.
    EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(20));
    EXPECT_FALSE(std::filesystem::exists(folder.File("out.wav")));
}

// A thread that waits for sox can be stopped and joined long before the time-out.
TEST(SoxRunner, AStopRequestKillsTheRun)
{
    TempFolder folder;
    const std::string program = MakeSlowSox(folder);
    WriteBytes(folder.File("in.wav"), WideStereoSecond());
    std::stop_source stop;
    // A 60 s time-out cannot end the run within the 20 s bound, so only the stop request can.
    SoxRunner sox(program, std::chrono::seconds(60));
    sox.SetStopToken(stop.get_token());

    const auto started = std::chrono::steady_clock::now();
    std::thread stopper([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
        stop.request_stop();
    });
    const SoxRunner::Result result = sox.Run({folder.File("in.wav")}, kFormat, folder.File("out.wav"), kNarrow);
    stopper.join();

    EXPECT_FALSE(result.Succeeded);
    EXPECT_EQ(result.Error, "sox was stopped");
    EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(20));
    EXPECT_FALSE(std::filesystem::exists(folder.File("out.wav")));
}

TEST(SoxRunner, ReportsAMissingProgramAndAFailedRun)
{
    TempFolder folder;
    WriteBytes(folder.File("in.wav"), WideStereoSecond());
    // Only the RIFF tag and two bytes of size, so the run is expected to end with a failing
    // status.
    WriteBytes(folder.File("broken.wav"), {'R', 'I', 'F', 'F', 0, 0});

    const SoxRunner missing(folder.File("no-such-sox"));
    const SoxRunner::Result notStarted = missing.Run({folder.File("in.wav")}, kFormat, folder.File("o.wav"), kNarrow);
    EXPECT_FALSE(notStarted.Succeeded);
    EXPECT_NE(notStarted.Error.find("could not be started"), std::string::npos) << notStarted.Error;

    const SoxRunner sox;
    const SoxRunner::Result failed = sox.Run({folder.File("broken.wav")}, kFormat, folder.File("o.wav"), kNarrow);
    EXPECT_FALSE(failed.Succeeded);
    EXPECT_NE(failed.Error.find("status"), std::string::npos) << failed.Error;
    EXPECT_FALSE(std::filesystem::exists(folder.File("o.wav")));
}

// Global options stand before the inputs; anything that is not a "--" option could be read as a file.
TEST(SoxRunner, TakesGlobalOptionsAndRefusesOthers)
{
    TempFolder folder;
    WriteBytes(folder.File("in.wav"), WideStereoSecond());
    const SoxRunner sox;

    // A "--" option and its value, given as one argument.
    const SoxRunner::Result normalised =
        sox.Run({"--norm=-3"}, {folder.File("in.wav")}, kFormat, folder.File("out.wav"), kNarrow);
    ASSERT_TRUE(normalised.Succeeded) << normalised.Error;
    RiffWaveFile wave;
    ASSERT_TRUE(wave.Load(folder.File("out.wav"))) << wave.Error();
    EXPECT_EQ(wave.Format().SamplesPerSec, 8000u);

    // A bare name, a lone dash, a bare "--" and a file path: none of them is a "--" option with a
    // name.
    for (const std::string& option : {std::string("norm"), std::string("-"), std::string("--"), folder.File("in.wav")}) {
        SCOPED_TRACE(option);
        const SoxRunner::Result refused = sox.Run({option}, {folder.File("in.wav")}, kFormat, folder.File("x.wav"), kNarrow);
        EXPECT_FALSE(refused.Succeeded);
        EXPECT_NE(refused.Error.find("not a global option"), std::string::npos) << refused.Error;
        EXPECT_FALSE(std::filesystem::exists(folder.File("x.wav")));
    }
}
