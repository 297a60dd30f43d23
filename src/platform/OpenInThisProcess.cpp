#include "platform/OpenInThisProcess.h"

#include <dirent.h>
#include <sys/stat.h>

#include <cstdlib>

namespace zelmora {

bool IsOpenInThisProcess(const std::string& path)
{
    struct stat wanted {};
    if (::stat(path.c_str(), &wanted) != 0)
        return false;
    DIR* descriptors = ::opendir("/proc/self/fd");
    if (descriptors == nullptr)
        return false;
    bool open = false;
    // fstat of each descriptor number looks at the open file itself and opens nothing.
    while (const dirent* entry = ::readdir(descriptors)) {
        char* end = nullptr;
        const long descriptor = std::strtol(entry->d_name, &end, 10);
        if (end == entry->d_name || *end != '\0' || descriptor == ::dirfd(descriptors))
            continue;
        struct stat held {};
        if (::fstat(static_cast<int>(descriptor), &held) == 0 && held.st_dev == wanted.st_dev &&
            held.st_ino == wanted.st_ino) {
            open = true;
            break;
        }
    }
    ::closedir(descriptors);
    return open;
}

} // namespace zelmora
