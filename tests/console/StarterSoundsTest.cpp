#include "config/StarterSounds.h"

#include "platform/RiffWaveFile.h"

#include "support/TempFolder.h"
#include "support/TextFile.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>

namespace zelmora {
namespace {

using test::ReadFile;
using test::TempFolder;

// The names the voice menu plays in English and Chinese, and the default alarm sound.
const std::vector<std::string> kStarterSoundNames{
    "Password-0.wav",      "Password-1.wav",      "EnterID-0.wav",  "EnterID-1.wav",  "PasswordError-0.wav",
    "PasswordError-1.wav", "PasswordFail-0.wav",  "PasswordFail-1.wav", "NoValidID-0.wav", "NoValidID-1.wav",
    "PleaseWait-0.wav",    "PleaseWait-1.wav",    "Earthquake warning.wav"};

// A sound the players take: PCM, mono, 8 kHz, 16-bit, at least half a second long.
void ExpectPlayableWave(const std::string& path)
{
    RiffWaveFile wave;
    ASSERT_TRUE(wave.Load(path)) << path << ": " << wave.Error();
    EXPECT_EQ(wave.Format().FormatTag, 1) << path;
    EXPECT_EQ(wave.Format().Channels, 1) << path;
    EXPECT_EQ(wave.Format().SamplesPerSec, 8000u) << path;
    EXPECT_EQ(wave.Format().BitsPerSample, 16) << path;
    EXPECT_GE(wave.Data().size(), 8000u) << path;
    EXPECT_TRUE(std::any_of(wave.Data().begin(), wave.Data().end(), [](uint8_t byte) { return byte != 0; }))
        << path << " is silent";
}

// Only the sounds are left in the folder: no work file of a run.
std::vector<std::string> FilesIn(const std::string& folder)
{
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(folder))
        names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

std::vector<std::string> Sorted(std::vector<std::string> names)
{
    std::sort(names.begin(), names.end());
    return names;
}

TEST(StarterSounds, ANewFolderGetsEveryPromptAndTheAlarm)
{
    TempFolder folder;

    const StarterSoundsReport report = MakeMissingStarterSounds(folder.Path() + "/");

    EXPECT_TRUE(report.Failed.empty()) << report.Failed.front();
    EXPECT_EQ(report.Made.size(), kStarterSoundNames.size());
    EXPECT_EQ(FilesIn(folder.File("Music")), Sorted(kStarterSoundNames));
    for (const std::string& name : kStarterSoundNames)
        ExpectPlayableWave(folder.File("Music/" + name));
}

// What the operator recorded stays as it is; only the missing ones are made.
TEST(StarterSounds, KeepsTheSoundsThatAreThere)
{
    TempFolder folder;
    std::filesystem::create_directory(folder.File("Music"));
    std::ofstream(folder.File("Music/Password-0.wav")) << "recorded by the operator";
    std::ofstream(folder.File("Music/Earthquake warning.wav")) << "the site's own alarm";

    const StarterSoundsReport report = MakeMissingStarterSounds(folder.Path());

    EXPECT_TRUE(report.Failed.empty()) << report.Failed.front();
    EXPECT_EQ(report.Made.size(), kStarterSoundNames.size() - 2);
    EXPECT_EQ(ReadFile(folder.File("Music/Password-0.wav")), "recorded by the operator");
    EXPECT_EQ(ReadFile(folder.File("Music/Earthquake warning.wav")), "the site's own alarm");
    ExpectPlayableWave(folder.File("Music/Password-1.wav"));
    EXPECT_EQ(FilesIn(folder.File("Music")), Sorted(kStarterSoundNames));
}

// Without the speech program every prompt is reported as not made and none
// is left half made; the alarm, which needs only sox, is still made.
TEST(StarterSounds, ReportsThePromptsItCannotSpeak)
{
    TempFolder folder;

    const StarterSoundsReport report = MakeMissingStarterSounds(folder.Path(), folder.File("no-such-speech-program"));

    ASSERT_EQ(report.Failed.size(), kStarterSoundNames.size() - 1);
    EXPECT_NE(report.Failed.front().find("Password-0.wav: "), std::string::npos) << report.Failed.front();
    EXPECT_NE(report.Failed.front().find("could not be started"), std::string::npos) << report.Failed.front();
    EXPECT_EQ(report.Made, std::vector<std::string>{folder.File("Music/Earthquake warning.wav")});
    EXPECT_EQ(FilesIn(folder.File("Music")), std::vector<std::string>{"Earthquake warning.wav"});
}

} // namespace
} // namespace zelmora
