#pragma once

#include <sys/stat.h>
#include <unistd.h>

#include <fstream>
#include <set>
#include <sstream>
#include <string>

namespace zelmora::test {

// The POSIX locks this process holds on the file at `path`, as "READ 128"
// or "WRITE 120" (kind and first byte), read from /proc/locks by the file's
// inode: looking never opens the file, which would drop them.
//
// The kernel hands /proc/locks out a page at a time and finds each next page
// by counting entries, so while other processes take and let go of locks
// (every SQLite connection does, all the time) an entry can be skipped
// between two pages. The list is read a few times and what any reading shows
// counts: a lock this process let go of is in none of them.
inline std::set<std::string> LocksHeldOn(const std::string& path)
{
    struct stat status {};
    std::set<std::string> held;
    if (stat(path.c_str(), &status) != 0)
        return held;
    const std::string inode = ":" + std::to_string(status.st_ino);
    for (int reading = 0; reading < 5; ++reading) {
        std::ifstream locks("/proc/locks");
        for (std::string line; std::getline(locks, line);) {
            std::istringstream words(line);
            std::string number, kind, mode, access, pid, file, start;
            words >> number >> kind >> mode >> access >> pid >> file >> start;
            const bool sameFile =
                file.size() > inode.size() && file.compare(file.size() - inode.size(), inode.size(), inode) == 0;
            if (kind == "POSIX" && pid == std::to_string(getpid()) && sameFile)
                held.insert(access + " " + start);
        }
    }
    return held;
}

} // namespace zelmora::test
