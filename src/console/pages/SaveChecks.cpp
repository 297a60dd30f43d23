#include "console/pages/SaveChecks.h"

#include "platform/OpenInThisProcess.h"
#include "platform/RiffWaveFile.h"

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <fstream>

namespace zelmora {
namespace {

constexpr PageText kNameTooLong{" may hold at most 64 characters.", "最多只能有64個字"};
constexpr PageText kAccountNumberTooLong{"The Login ID may hold at most 20 digits.", "登入帳號最多只能有20位數字"};
constexpr PageText kSoundFileMissing{"The sound file does not exist: ", "音檔不存在: "};
constexpr PageText kSoundFileUnreadable{"The sound file cannot be read: ", "音檔無法讀取: "};
constexpr PageText kSoundFileNotWave{"The sound file is not a wave file with sound: ", "音檔不是有聲音的wave檔: "};

bool HasMp3Extension(const std::string& path)
{
    std::string extension = std::filesystem::path(path).extension().string();
    std::transform(extension.begin(), extension.end(), extension.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return extension == ".mp3";
}

std::string FailedSoundFile(const std::string& path, int language)
{
    std::error_code error;
    if (!std::filesystem::is_regular_file(path, error))
        return kSoundFileMissing.In(language) + path;
    // A file the program holds open (the database's own files) is never
    // opened to be looked at: closing that look would drop the program's locks.
    if (IsOpenInThisProcess(path))
        return kSoundFileUnreadable.In(language) + path;
    if (HasMp3Extension(path))
        return std::ifstream(path, std::ios::binary).good() ? "" : kSoundFileUnreadable.In(language) + path;
    // The header only: the check runs on the window thread, and a wave may be
    // hundreds of megabytes.
    RiffWaveFile wave;
    if (!wave.LoadHeader(path) || wave.SoundBytes() == 0)
        return kSoundFileNotWave.In(language) + path;
    return {};
}

} // namespace

size_t CharacterCount(const std::string& text)
{
    // Every byte but a UTF-8 continuation byte starts a character.
    return static_cast<size_t>(
        std::count_if(text.begin(), text.end(), [](unsigned char byte) { return (byte & 0xC0) != 0x80; }));
}

std::string FailedNameLengthCheck(const PageText& field, const std::string& name, int language)
{
    if (CharacterCount(name) <= kMaxNameLength)
        return {};
    return std::string(language == 1 ? field.Chinese : field.English) + kNameTooLong.In(language);
}

std::string FailedAccountNumberLengthCheck(const std::string& number, int language)
{
    return number.size() <= kMaxAccountNumberLength ? "" : kAccountNumberTooLong.In(language);
}

std::string FailedSoundFileCheck(const std::vector<std::string>& paths, int language)
{
    for (const std::string& path : paths) {
        if (path.empty())
            continue;
        const std::string failed = FailedSoundFile(path, language);
        if (!failed.empty())
            return failed;
    }
    return {};
}

} // namespace zelmora
