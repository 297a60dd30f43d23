/*
 * String settings are read and written under m_textLock, and every other field is atomic, so any
 * thread can read while the console writes. Port setters keep the old value for an out-of-range
 * number.
 */
#include "runtime/ReportInfo.h"

namespace zelmora {
namespace {

// Inclusive bounds: 0 and 65535 are accepted, while -1 and 70000 are ignored.
bool IsPortNumber(int port)
{
    return port >= 0 && port <= 65535;
}

} // namespace

ReportInfo::ReportInfo(std::string filePrefix, int localPort) : FilePrefix(std::move(filePrefix)), LocalPort(localPort)
{
}

void ReportInfo::SetLogFolder(const std::string& logFolder)
{
    // A std::string cannot be written and read at the same time, so both the setter and the getter
    // take the lock.
    std::lock_guard guard(m_textLock);
    LogFolder = logFolder;
}

void ReportInfo::SetRemoteHost(const std::string& remoteHost)
{
    std::lock_guard guard(m_textLock);
    RemoteHost = remoteHost;
}

void ReportInfo::SetRemotePort(int remotePort)
{
    if (IsPortNumber(remotePort))
        RemotePort = remotePort;
}

void ReportInfo::SetLocalPort(int localPort)
{
    if (IsPortNumber(localPort))
        LocalPort = localPort;
}

std::string ReportInfo::GetLogFolder() const
{
    std::lock_guard guard(m_textLock);
    return LogFolder;
}

std::string ReportInfo::GetRemoteHost() const
{
    std::lock_guard guard(m_textLock);
    return RemoteHost;
}

} // namespace zelmora
