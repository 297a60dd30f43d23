#include "console/pages/ProgramFiles.h"

#include <sys/stat.h>

#include <filesystem>

namespace zelmora {
namespace {

namespace fs = std::filesystem;

// The names the program gives its own files in its folder.
constexpr const char* kOwnedNames[] = {
    "zelmora",       "Config.a",       "Config.a-wal", "Config.a-shm", "Config.a-journal", "history.ini",
    "config.backup", "history.backup", "ZELMORA.lock", "Logs",         "temp",
};
// Folders whose content is the program's: the reporters write into one, the start empties the other.
constexpr const char* kOwnedFolders[] = {"Logs", "temp"};

bool SameFile(const fs::path& one, const fs::path& other)
{
    struct stat first {};
    struct stat second {};
    return stat(one.c_str(), &first) == 0 && stat(other.c_str(), &second) == 0 && first.st_dev == second.st_dev
           && first.st_ino == second.st_ino;
}

// The path made absolute, without a trailing separator, so that its file name is its last part.
fs::path Absolute(const std::string& path)
{
    std::error_code error;
    fs::path absolute = fs::absolute(path, error).lexically_normal();
    if (!absolute.has_filename() && absolute.has_parent_path() && absolute != absolute.root_path())
        absolute = absolute.parent_path();
    return absolute;
}

} // namespace

ProgramFiles::ProgramFiles(std::string programFolder) : m_programFolder(std::move(programFolder)) {}

bool ProgramFiles::Owns(const std::string& path) const
{
    const fs::path target = Absolute(path);
    const fs::path folder(m_programFolder);
    // The file itself, under whatever name reaches it.
    if (SameFile(target, "/proc/self/exe"))
        return true;
    for (const char* name : kOwnedNames) {
        if (SameFile(target, folder / name))
            return true;
    }
    // A name of the program's, whether the file exists yet or not.
    if (SameFile(target.parent_path(), folder)) {
        for (const char* name : kOwnedNames) {
            if (target.filename() == name)
                return true;
        }
    }
    // Anything below the program's own folders.
    for (fs::path above = target.parent_path(); !above.empty(); above = above.parent_path()) {
        for (const char* name : kOwnedFolders) {
            if (SameFile(above, folder / name))
                return true;
        }
        if (above == above.root_path())
            break;
    }
    return false;
}

} // namespace zelmora
