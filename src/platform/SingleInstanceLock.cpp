/*
 * Takes a non-blocking exclusive flock on the opened lock file and keeps the descriptor open until
 * destruction, recording whether the lock was acquired.
 */
#include "platform/SingleInstanceLock.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

namespace zelmora {

SingleInstanceLock::SingleInstanceLock(const std::string& lockFilePath)
{
    // O_CLOEXEC keeps programs that this process starts from inheriting the descriptor and holding
    // the lock after it ends.
    m_descriptor = open(lockFilePath.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0640);
    if (m_descriptor < 0)
        return;
    int result = 0;
    do {
        result = flock(m_descriptor, LOCK_EX | LOCK_NB);
    } while (result != 0 && errno == EINTR);
    if (result == 0) {
        m_result = Result::Acquired;
        return;
    }
    m_result = errno == EWOULDBLOCK ? Result::HeldByAnother : Result::Unavailable;
    close(m_descriptor);
    m_descriptor = -1;
}

SingleInstanceLock::~SingleInstanceLock()
{
    if (m_descriptor >= 0)
        close(m_descriptor);
}

} // namespace zelmora
