// zelmora-make-config [folder]: makes what a new installation lacks in the
// folder (default: the program's folder; made when missing), never replacing a file that is there:
// - the configuration database "Config.a" with one administrator account. The
//   password comes from ZELMORA_ADMIN_PASSWORD, or is made up and shown once;
//   the file keeps only its salted hash.
// - the voice-menu prompts and the default alarm sound in "Music".
// The exit status is 1 when "Config.a" is missing and cannot be made; a sound
// that cannot be made is reported on standard error (the menu is then silent
// at that point) and does not change the status.
#include "config/NewConfigFile.h"
#include "config/StarterSounds.h"
#include "platform/ProgramFolder.h"
#include "platform/RandomBytes.h"

#include <cstdio>
#include <cstdlib>
#include <exception>
#include <filesystem>
#include <string>

namespace {

std::string MakeUpPassword()
{
    static const char alphabet[] = "ABCDEFGHJKLMNPQRSTUVWXYZabcdefghijkmnopqrstuvwxyz23456789";
    constexpr unsigned alphabetSize = sizeof alphabet - 1;
    // Bytes past the largest multiple of the alphabet's size are skipped, so every letter is equally likely.
    constexpr unsigned limit = 256 / alphabetSize * alphabetSize;
    std::string password;
    while (password.size() < 16) {
        for (const char byte : zelmora::RandomBytes(32)) {
            const auto value = static_cast<unsigned char>(byte);
            if (value < limit && password.size() < 16)
                password += alphabet[value % alphabetSize];
        }
    }
    return password;
}

// Makes "Config.a" unless it is there, and the folder that holds it; false
// when it is missing and cannot be made.
bool MakeConfigFileIfMissing(const std::string& folder, const std::string& filePath)
{
    std::error_code ignored;
    if (std::filesystem::exists(std::filesystem::symlink_status(filePath, ignored))) {
        std::printf("The configuration database %s is there; it is kept.\n", filePath.c_str());
        return true;
    }
    const char* given = std::getenv("ZELMORA_ADMIN_PASSWORD");
    const bool madeUp = given == nullptr || *given == '\0';
    const std::string password = madeUp ? MakeUpPassword() : given;
    try {
        std::filesystem::create_directories(folder);
        zelmora::MakeNewConfigFile(filePath, password);
    } catch (const std::exception& error) {
        std::fprintf(stderr, "zelmora-make-config: %s\n", error.what());
        return false;
    }
    std::printf("Made the configuration database %s.\n", filePath.c_str());
    if (madeUp)
        std::printf("Log in as \"%s\" with the password %s (shown only this once).\n",
                    zelmora::kAdministratorUserID, password.c_str());
    else
        std::printf("Log in as \"%s\" with the password from ZELMORA_ADMIN_PASSWORD.\n",
                    zelmora::kAdministratorUserID);
    return true;
}

void MakeStarterSounds(const std::string& folder)
{
    const zelmora::StarterSoundsReport report = zelmora::MakeMissingStarterSounds(folder);
    if (!report.Made.empty())
        std::printf("Made %zu missing sounds (voice-menu prompts, alarm siren) in %sMusic.\n", report.Made.size(),
                    folder.c_str());
    for (const std::string& failed : report.Failed)
        std::fprintf(stderr, "zelmora-make-config: could not make the sound %s\n", failed.c_str());
}

} // namespace

int main(int argc, char** argv)
{
    std::string folder = argc > 1 ? argv[1] : zelmora::GetProgramFolder();
    if (folder.empty() || folder.back() != '/')
        folder += '/';
    if (!MakeConfigFileIfMissing(folder, folder + "Config.a"))
        return 1;
    MakeStarterSounds(folder);
    return 0;
}
