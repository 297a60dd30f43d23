#include "console/pages/CsvFile.h"

#include <cerrno>
#include <cstdio>
#include <system_error>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace zelmora {

std::string CsvFile::Line(const std::vector<std::string>& fields)
{
    std::string line;
    for (size_t i = 0; i < fields.size(); ++i) {
        if (i > 0)
            line += ',';
        line += '"';
        for (const char c : fields[i]) {
            // A quote left single would end the field early and shift every later column.
            if (c == '"')
                line += '"';
            line += c;
        }
        line += '"';
    }
    return line + "\r\n";
}

namespace {

CsvFile::WriteResult FailedWith(int error)
{
    return {false, false, std::system_category().message(error)};
}

} // namespace

CsvFile::WriteResult CsvFile::Write(const std::string& path, const std::vector<std::vector<std::string>>& lines)
{
    // Written under a temporary name and renamed over `path` once whole, so
    // a failed export leaves an earlier file as it was. A leftover of that
    // name is removed first; O_EXCL and O_NOFOLLOW keep a link planted there
    // from leading the bytes elsewhere.
    struct stat existing {};
    if (lstat(path.c_str(), &existing) == 0 && !S_ISREG(existing.st_mode))
        return {false, true, {}}; // a folder, a device or a link is no export file
    const std::string part = path + ".part";
    unlink(part.c_str());
    const int created = open(part.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0644);
    if (created < 0)
        return FailedWith(errno);
    std::FILE* file = fdopen(created, "wb");
    if (file == nullptr) {
        const int error = errno;
        close(created);
        unlink(part.c_str());
        return FailedWith(error);
    }
    bool written = true;
    for (const std::vector<std::string>& fields : lines) {
        const std::string line = Line(fields);
        written = written && std::fwrite(line.data(), 1, line.size(), file) == line.size();
    }
    // A full disk often shows only when the buffer is flushed at the close.
    written = std::fflush(file) == 0 && written && fsync(fileno(file)) == 0;
    int error = written ? 0 : errno;
    if (std::fclose(file) != 0 && error == 0)
        error = errno;
    if (error == 0 && rename(part.c_str(), path.c_str()) != 0)
        error = errno;
    if (error != 0) {
        unlink(part.c_str());
        return FailedWith(error);
    }
    return {true, false, {}};
}

} // namespace zelmora
