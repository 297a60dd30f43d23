#pragma once

#include <string>

namespace zelmora {

// Keeps a second copy of the program from running on the same files: an
// exclusive flock on a lock file, held for the life of the process and
// released by the kernel when the process ends, however it ends.
class SingleInstanceLock {
public:
    enum class Result {
        Acquired,
        HeldByAnother, // another process holds it
        Unavailable,   // the lock file could not be opened; nothing guards this run
    };

    // `lockFilePath` is created when missing.
    explicit SingleInstanceLock(const std::string& lockFilePath);
    ~SingleInstanceLock();
    SingleInstanceLock(const SingleInstanceLock&) = delete;
    SingleInstanceLock& operator=(const SingleInstanceLock&) = delete;

    Result GetResult() const { return m_result; }

private:
    int m_descriptor = -1;
    Result m_result = Result::Unavailable;
};

} // namespace zelmora
