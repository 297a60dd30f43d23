#include "config/StarterSounds.h"

#include "config/SettingsRecords.h"
#include "platform/ProgramRun.h"
#include "platform/SoxRunner.h"

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <sys/stat.h>
#include <unistd.h>

namespace zelmora {
namespace {

constexpr auto kStarterSoundTimeout = std::chrono::seconds(30);

// The voice menu plays "<stem>-<language digit>.wav" from the Music folder.
struct MenuPromptWords {
    const char* Stem;
    const char* English;
    const char* Chinese;
};

const MenuPromptWords kMenuPromptWords[] = {
    {"Password", "Please enter the password, then press the pound key.", "請輸入密碼，然後按井字鍵。"},
    {"EnterID", "Please enter the group or station number, then press the pound key.",
     "請輸入群組或廣播點號碼，然後按井字鍵。"},
    {"PasswordError", "The password is wrong. Please try again.", "密碼錯誤，請再輸入一次。"},
    {"PasswordFail", "The password is wrong. Goodbye.", "密碼錯誤，再見。"},
    {"NoValidID", "This number cannot be reached now. Goodbye.", "這個號碼目前無法廣播，再見。"},
    {"PleaseWait", "Please wait while the stations are called.", "請稍候，正在呼叫廣播點。"},
};

// espeak-ng's Mandarin voice that reads the characters: in espeak-ng 1.51 the
// plain "cmn" voice turns them into pinyin and then reads that as English.
constexpr const char* kEnglishVoice = "en";
constexpr const char* kChineseVoice = "cmn-latn-pinyin";

// What every starter sound is written as: the format the players take.
const std::vector<std::string> kStarterWaveFormat{"-t", "wav", "-r", "8000", "-c", "1", "-b", "16", "-e", "signed-integer"};

// A wail between 650 Hz and an octave above, 2 s a cycle, four cycles: "bend"
// moves the pitch by 1200 cents up or down over each second.
const std::vector<std::string> kSirenEffects{"synth", "8", "sine", "650", "vol", "0.5", "bend",
                                             "0,1200,1", "0,-1200,1", "0,1200,1", "0,-1200,1",
                                             "0,1200,1", "0,-1200,1", "0,1200,1", "0,-1200,1"};

// Where a sound is made before it takes its name; a dot keeps it out of the
// file lists, and "-t wav" tells sox the format despite the name.
std::string WorkFile(const std::filesystem::path& target, const char* ending)
{
    return (target.parent_path() / ("." + target.filename().string() + ending)).string();
}

// The made file takes its name only when nothing has it meanwhile: link()
// refuses an existing name, where rename() would replace it.
std::string TakeName(const std::string& made, const std::string& target)
{
    const int linked = link(made.c_str(), target.c_str());
    const int error = errno;
    unlink(made.c_str());
    if (linked == 0 || error == EEXIST)
        return {};
    return std::strerror(error);
}

std::string SpeakPrompt(const std::string& speechProgram, const SoxRunner& sox, const std::string& voice,
                        const std::string& words, const std::filesystem::path& target)
{
    const std::string speech = WorkFile(target, ".speech.wav");
    const ProgramRunResult spoken =
        RunProgram(speechProgram, {speechProgram, "-v", voice, "-s", "150", "-w", speech, words}, kStarterSoundTimeout);
    if (!spoken.Succeeded) {
        std::error_code ignored;
        std::filesystem::remove(speech, ignored);
        return spoken.Error;
    }
    const std::string part = WorkFile(target, ".part");
    const SoxRunner::Result converted = sox.Run({"--norm=-3"}, {speech}, kStarterWaveFormat, part, {"channels", "1", "rate", "8k"});
    std::error_code ignored;
    std::filesystem::remove(speech, ignored);
    return converted.Succeeded ? TakeName(part, target.string()) : converted.Error;
}

std::string MakeSiren(const SoxRunner& sox, const std::filesystem::path& target)
{
    const std::string part = WorkFile(target, ".part");
    const SoxRunner::Result made = sox.Synthesize(kStarterWaveFormat, part, kSirenEffects);
    return made.Succeeded ? TakeName(part, target.string()) : made.Error;
}

// The folder, made readable by its owner's group only, as the program's other folders.
std::string MakeFolder(const std::filesystem::path& folder)
{
    if (mkdir(folder.c_str(), 0750) == 0 || errno == EEXIST)
        return {};
    return std::strerror(errno);
}

} // namespace

StarterSoundsReport MakeMissingStarterSounds(const std::string& programFolder, const std::string& speechProgram,
                                             const std::string& soxProgram)
{
    const std::filesystem::path folder(programFolder);
    const std::filesystem::path alarm = folder / kDefaultEarthquakeAlarmFile;
    const std::filesystem::path music = alarm.parent_path();
    const SoxRunner sox(soxProgram, kStarterSoundTimeout);
    StarterSoundsReport report;

    // Each file is made only when its name is free; a failure is reported and the others are still made.
    const auto makeIfMissing = [&](const std::filesystem::path& target, const auto& make) {
        std::error_code error;
        if (std::filesystem::exists(std::filesystem::symlink_status(target, error)))
            return;
        const std::string failure = make(target);
        if (!failure.empty())
            report.Failed.push_back(target.string() + ": " + failure);
        else if (std::filesystem::exists(target, error))
            report.Made.push_back(target.string());
    };

    if (const std::string failure = MakeFolder(music); !failure.empty()) {
        report.Failed.push_back(music.string() + ": " + failure);
        return report;
    }
    for (const MenuPromptWords& prompt : kMenuPromptWords) {
        makeIfMissing(music / (std::string(prompt.Stem) + "-0.wav"), [&](const std::filesystem::path& target) {
            return SpeakPrompt(speechProgram, sox, kEnglishVoice, prompt.English, target);
        });
        makeIfMissing(music / (std::string(prompt.Stem) + "-1.wav"), [&](const std::filesystem::path& target) {
            return SpeakPrompt(speechProgram, sox, kChineseVoice, prompt.Chinese, target);
        });
    }
    makeIfMissing(alarm, [&](const std::filesystem::path& target) { return MakeSiren(sox, target); });
    return report;
}

} // namespace zelmora
