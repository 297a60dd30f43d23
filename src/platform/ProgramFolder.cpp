/*
 * Picks the program folder from $ZELMORA_HOME, else the executable's folder, else the current
 * directory, and ends it with a slash.
 */
#include "platform/ProgramFolder.h"

#include <cstdlib>
#include <filesystem>
#include <system_error>

namespace zelmora {

std::string GetProgramFolder()
{
    std::string folder;
    if (const char* home = std::getenv("ZELMORA_HOME"); home != nullptr && *home != '\0') {
        folder = home;
    } else {
        std::error_code error;
        const auto exe = std::filesystem::read_symlink("/proc/self/exe", error);
        // When /proc/self/exe cannot be read, the current working directory is used instead.
        folder = error ? std::filesystem::current_path().string() : exe.parent_path().string();
    }
    if (folder.empty() || folder.back() != '/')
        folder += '/';
    return folder;
}

} // namespace zelmora
