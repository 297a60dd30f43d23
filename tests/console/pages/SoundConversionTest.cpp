#include "console/pages/SoundConversion.h"

#include "platform/RiffWaveFile.h"
#include "support/SoxWave.h"
#include "support/TempFolder.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <future>
#include <sys/stat.h>

namespace zelmora {
namespace {

namespace fs = std::filesystem;

class SoundConversionTest : public ::testing::Test {
protected:
    // Runs one conversion to its end; the texts it showed.
    PageMessages Convert(SoundConversion& conversion, const SoundConversion::Request& request, int language = 0)
    {
        std::promise<PageMessages> result;
        const PageMessages refused =
            conversion.Start(request, language, [&](PageMessages messages) { result.set_value(std::move(messages)); });
        if (!refused.empty())
            return refused;
        PageMessages messages = result.get_future().get();
        conversion.Finished();
        return messages;
    }
    std::string OnlyText(const PageMessages& messages)
    {
        EXPECT_EQ(messages.size(), 1u);
        return messages.empty() ? std::string() : messages[0].text;
    }
    // The loudest sample of a 16-bit wave's data.
    static int Peak(const RiffWaveFile& wave)
    {
        int peak = 0;
        for (size_t i = 0; i + 1 < wave.Data().size(); i += 2) {
            int16_t sample = 0;
            std::memcpy(&sample, &wave.Data()[i], 2);
            peak = std::max(peak, std::abs(static_cast<int>(sample)));
        }
        return peak;
    }

    test::TempFolder folder;
    SoundConversion conversion{folder.Path() + "/"};
};

TEST_F(SoundConversionTest, LevelTextAndProposedName)
{
    EXPECT_EQ(SoundConversion::LevelText(0), "0 DB");
    EXPECT_EQ(SoundConversion::LevelText(-3), "-3 DB");
    EXPECT_EQ(SoundConversion::LevelText(60), "60 DB");
    EXPECT_EQ(SoundConversion::ProposedDestination("/music/announce.mp3"), "/music/announce.wav");
    EXPECT_EQ(SoundConversion::ProposedDestination("/music/a.b"), "/music/.wav");
}

// A 44.1 kHz stereo source, in a folder whose name holds blanks and a quote,
// becomes 8 kHz mono 16-bit at the chosen peak level.
TEST_F(SoundConversionTest, ConvertsWithRealSoxToNarrowbandMonoAtTheLevel)
{
    const std::string odd = folder.File("my 'sounds' here");
    fs::create_directory(odd);
    const std::string source = odd + "/bell tone.wav";
    test::ChildProcess sox({"sox", "-n", "-r", "44100", "-c", "2", "-b", "16", source, "synth", "1", "sine", "440",
                            "vol", "0.2"},
                           folder.File("sox.log"));
    ASSERT_TRUE(sox.Started());
    ASSERT_EQ(sox.Wait(std::chrono::seconds(30)), 0);

    const std::string destination = odd + "/bell 8k.wav";
    EXPECT_EQ(OnlyText(Convert(conversion, {source, destination, -6})), "Finish.");
    RiffWaveFile wave;
    ASSERT_TRUE(wave.Load(destination)) << wave.Error();
    EXPECT_EQ(wave.Format().SamplesPerSec, 8000u);
    EXPECT_EQ(wave.Format().Channels, 1);
    EXPECT_EQ(wave.Format().BitsPerSample, 16);
    EXPECT_NEAR(Peak(wave), 32767 * std::pow(10.0, -6.0 / 20), 600);
    EXPECT_FALSE(fs::exists(destination + ".part"));

    EXPECT_EQ(OnlyText(Convert(conversion, {source, destination, 0}, 1)), "轉檔結束");
    ASSERT_TRUE(wave.Load(destination)) << wave.Error();
    EXPECT_NEAR(Peak(wave), 32767, 600);
}

// sox reads a name starting with '|' as a command; the runner hands it an
// absolute path, which names no file, so nothing runs and the failure shows.
TEST_F(SoundConversionTest, FailuresAreShownAndAnExistingDestinationStays)
{
    const std::string destination = folder.File("kept.wav");
    test::MakeSoxWave(destination, {"synth", "0.1", "sine", "300"}, folder.File("sox.log"));
    const std::string earlier = test::ReadFile(destination);
    const std::string missing = folder.File("missing.wav");
    const std::string pipe = "|touch " + folder.File("x");
    for (const std::string& source : {missing, pipe, std::string()}) {
        const std::string text = OnlyText(Convert(conversion, {source, destination, 0}));
        EXPECT_EQ(text.rfind("The conversion failed: ", 0), 0u) << text;
        EXPECT_EQ(test::ReadFile(destination), earlier);
    }
    EXPECT_FALSE(fs::exists(folder.File("x")));

    // A sox that cannot start, and one that fails.
    std::ofstream(folder.File("in.wav")) << "not a wave";
    SoundConversion noSox(folder.Path() + "/", folder.File("no-such-sox"));
    EXPECT_EQ(OnlyText(Convert(noSox, {folder.File("in.wav"), destination, 0})).rfind("The conversion failed: ", 0), 0u);
    EXPECT_EQ(OnlyText(Convert(conversion, {folder.File("in.wav"), destination, 0}, 1)).rfind("轉檔失敗: ", 0), 0u);
    EXPECT_EQ(test::ReadFile(destination), earlier);
    EXPECT_FALSE(fs::exists(destination + ".part"));
}

// The tool is open without a login and writes where the operator types: it
// writes only wave files, never one of the program's own files (under any
// name that reaches it), and never over a file of another kind. Each refused
// file keeps its bytes.
TEST_F(SoundConversionTest, RefusesEveryDestinationButAWaveFileOfTheOperators)
{
    const std::string source = folder.File("in.wav");
    test::MakeSoxWave(source, {"synth", "0.1", "sine", "300"}, folder.File("sox.log"));
    fs::create_directory(folder.File("Logs"));
    fs::create_directory(folder.File("sub"));
    for (const char* name : {"Config.a", "history.ini", "notes.txt", "zelmora", "notes.wav"})
        std::ofstream(folder.File(name)) << "precious";
    fs::create_hard_link(folder.File("history.ini"), folder.File("sub/settings.wav"));
    fs::create_symlink(folder.File("Config.a"), folder.File("sub/database.wav"));
    const char* const owned = "The file belongs to the program and may not be written over.";
    const char* const notWave = "The destination must be a wave file ending in .wav.";
    const char* const otherKind = "The destination exists and is no wave file; it is left as it is.";
    const std::pair<std::string, const char*> refused[] = {
        {source, "The destination may not be the source file."},
        {folder.File("sub/../in.wav"), "The destination may not be the source file."},
        {folder.File("Config.a"), owned},
        {folder.File("Config.a-wal"), owned},
        {folder.File("history.ini"), owned},
        {folder.File("config.backup"), owned},
        {folder.File("zelmora"), owned},
        {folder.File("sub/settings.wav"), owned},
        {folder.File("sub/database.wav"), owned},
        {folder.File("Logs/tone.wav"), owned},
        {folder.File("notes.txt"), notWave},
        {folder.File("out.mp3"), notWave},
        {folder.File("sub/.wav"), notWave},
        {folder.File("notes.wav"), otherKind},
        {"", "Choose the file to save as."},
    };
    for (const auto& [destination, text] : refused) {
        EXPECT_EQ(OnlyText(Convert(conversion, {source, destination, 0})), text) << destination;
        EXPECT_FALSE(conversion.Running());
    }
    EXPECT_EQ(OnlyText(Convert(conversion, {source, folder.File("notes.wav"), 0}, 1)), "目的檔已存在且不是 wave 音檔，不可覆寫。");
    EXPECT_EQ(OnlyText(Convert(conversion, {source, folder.File("notes.txt"), 0}, 1)), "目的檔必須是副檔名為 .wav 的音檔。");
    EXPECT_EQ(OnlyText(Convert(conversion, {source, folder.File("Config.a"), 0}, 1)), "此檔案屬於系統程式,不可覆寫.");
    for (const char* name : {"Config.a", "history.ini", "notes.txt", "zelmora", "notes.wav"})
        EXPECT_EQ(test::ReadFile(folder.File(name)), "precious") << name;
    EXPECT_FALSE(fs::exists(folder.File("Config.a-wal")));
    EXPECT_FALSE(fs::exists(folder.File("Logs/tone.wav")));

    // An earlier wave file of the operator's is replaced, in any letter case
    // of the extension; a link left under the part file's name is not followed.
    const std::string earlier = folder.File("sub/Earlier.WAV");
    test::MakeSoxWave(earlier, {"synth", "0.5", "sine", "300"}, folder.File("sox.log"));
    fs::create_symlink(folder.File("notes.txt"), earlier + ".part");
    EXPECT_EQ(OnlyText(Convert(conversion, {source, earlier, 0})), "Finish.");
    RiffWaveFile wave;
    ASSERT_TRUE(wave.Load(earlier)) << wave.Error();
    EXPECT_EQ(wave.Format().SamplesPerSec, 8000u);
    EXPECT_LT(wave.Data().size(), 8000u * 2 * 3 / 10); // 0.1 s now, no longer 0.5 s
    EXPECT_EQ(test::ReadFile(folder.File("notes.txt")), "precious");
}

// Only a request that would run and replaces a file asks first, in both languages.
TEST_F(SoundConversionTest, AsksBeforeReplacingAnExistingWave)
{
    const std::string source = folder.File("in.wav");
    test::MakeSoxWave(source, {"synth", "0.1", "sine", "300"}, folder.File("sox.log"));
    const std::string earlier = folder.File("earlier.wav");
    test::MakeSoxWave(earlier, {"synth", "0.1", "sine", "500"}, folder.File("sox.log"));
    EXPECT_EQ(conversion.ReplaceQuestion({source, earlier, 0}, 0), earlier + " already exists. Do you want to replace it?");
    EXPECT_EQ(conversion.ReplaceQuestion({source, earlier, 0}, 1), earlier + " 已存在，要覆寫嗎？");
    EXPECT_EQ(conversion.ReplaceQuestion({source, folder.File("new.wav"), 0}, 0), "");
    EXPECT_EQ(conversion.ReplaceQuestion({source, source, 0}, 0), ""); // refused by Start instead
    EXPECT_EQ(conversion.ReplaceQuestion({source, folder.File("Config.a"), 0}, 0), "");
}

// A second start while one runs is refused; the stop kills sox and joins.
TEST_F(SoundConversionTest, RunsOneAtATimeAndStops)
{
    const std::string program = folder.File("slow-sox");
    std::ofstream(program) << "#!/bin/sh\nexec sleep 30\n";
    ::chmod(program.c_str(), 0700);
    std::ofstream(folder.File("in.wav")) << "x";
    SoundConversion slow(folder.Path() + "/", program);
    std::promise<PageMessages> result;
    EXPECT_TRUE(slow.Start({folder.File("in.wav"), folder.File("out.wav"), 0}, 0,
                           [&](PageMessages messages) { result.set_value(std::move(messages)); })
                    .empty());
    EXPECT_TRUE(slow.Running());
    const PageMessages second = slow.Start({folder.File("in.wav"), folder.File("out.wav"), 0}, 0, [](PageMessages) {});
    EXPECT_EQ(OnlyText(second), "A conversion is already running.");

    const auto started = std::chrono::steady_clock::now();
    slow.Stop();
    EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(20));
    EXPECT_FALSE(slow.Running());
    EXPECT_EQ(OnlyText(result.get_future().get()).rfind("The conversion failed: ", 0), 0u);
    EXPECT_FALSE(fs::exists(folder.File("out.wav")));
}

} // namespace
} // namespace zelmora
