// zelmora-make-config [folder]: makes a new configuration database "Config.a"
// in the folder (default: the program's folder; made when missing) with one administrator
// account. The password comes from ZELMORA_ADMIN_PASSWORD, or is made up and
// shown once; the file keeps only its salted hash.
#include "config/NewConfigFile.h"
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

} // namespace

int main(int argc, char** argv)
{
    std::string folder = argc > 1 ? argv[1] : zelmora::GetProgramFolder();
    if (folder.empty() || folder.back() != '/')
        folder += '/';
    const std::string filePath = folder + "Config.a";

    const char* given = std::getenv("ZELMORA_ADMIN_PASSWORD");
    const bool madeUp = given == nullptr || *given == '\0';
    const std::string password = madeUp ? MakeUpPassword() : given;
    try {
        std::filesystem::create_directories(folder);
        zelmora::MakeNewConfigFile(filePath, password);
    } catch (const std::exception& error) {
        std::fprintf(stderr, "zelmora-make-config: %s\n", error.what());
        return 1;
    }
    std::printf("Made the configuration database %s.\n", filePath.c_str());
    if (madeUp)
        std::printf("Log in as \"%s\" with the password %s (shown only this once).\n",
                    zelmora::kAdministratorUserID, password.c_str());
    else
        std::printf("Log in as \"%s\" with the password from ZELMORA_ADMIN_PASSWORD.\n",
                    zelmora::kAdministratorUserID);
    return 0;
}
