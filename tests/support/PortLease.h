#pragma once

// The engine binds its RTP ports at fixed numbers worked out from a base, not
// at ports the kernel chooses. Test programs that run side by side each pick
// a base; a PortLease holds an advisory lock on every port of the pick for
// as long as the test runs, so two engines never get the same port (a probe
// that binds and closes again only says the port was free a moment ago).
// The kernel drops the locks of a process that ends, however it ends.

#include "support/PortProbe.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <system_error>
#include <vector>

namespace zelmora::test {

class PortLease {
public:
    PortLease() = default;
    PortLease(const PortLease&) = delete;
    PortLease& operator=(const PortLease&) = delete;
    ~PortLease() { Release(); }

    // Takes every port of `ports` or none: each must be unlocked by other
    // test programs and bindable right now.
    bool TryTake(const std::vector<int>& ports)
    {
        Release();
        for (int port : ports) {
            if (!TakeOne(port)) {
                Release();
                return false;
            }
        }
        return true;
    }

private:
    bool TakeOne(int port)
    {
        const int fd = open(LockFile(port).c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0666);
        if (fd < 0)
            return false;
        if (flock(fd, LOCK_EX | LOCK_NB) != 0 || !CanBind(port)) {
            close(fd);
            return false;
        }
        m_locks.push_back(fd);
        return true;
    }

    static std::string LockFile(int port)
    {
        // One folder for every test program on the machine, whatever TMPDIR each was started with (the CI
        // script gives its tests a folder in memory), so that the locks are seen by all of them.
        const std::filesystem::path folder = "/tmp/zelmora-test-ports";
        std::error_code ignored;
        std::filesystem::create_directories(folder, ignored);
        std::filesystem::permissions(folder, std::filesystem::perms::all, ignored);
        return (folder / std::to_string(port)).string();
    }

    void Release()
    {
        for (int fd : m_locks)
            close(fd);
        m_locks.clear();
    }

    std::vector<int> m_locks;
};

} // namespace zelmora::test
