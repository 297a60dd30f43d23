#include "platform/OpenInThisProcess.h"

#include <dirent.h>
#include <sys/stat.h>

#include <string>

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
    // The file behind each descriptor is looked at through its /proc link:
    // the descriptor itself, another thread's, is neither used nor opened.
    while (const dirent* entry = ::readdir(descriptors)) {
        const std::string name = entry->d_name;
        if (name.find_first_not_of("0123456789") != std::string::npos || name == std::to_string(::dirfd(descriptors)))
            continue;
        struct stat held {};
        if (::stat(("/proc/self/fd/" + name).c_str(), &held) == 0 && held.st_dev == wanted.st_dev &&
            held.st_ino == wanted.st_ino) {
            open = true;
            break;
        }
    }
    ::closedir(descriptors);
    return open;
}

} // namespace zelmora
