/*
 * LocalIP and MusicFolder are strings guarded by m_textLock. The getters return copies, so a
 * reader never holds a reference while a setter writes.
 */
#include "runtime/MiscellaneousInfo.h"

namespace zelmora {

void MiscellaneousInfo::SetLocalIP(const std::string& localIP)
{
    std::lock_guard guard(m_textLock);
    LocalIP = localIP;
}

std::string MiscellaneousInfo::GetLocalIP() const
{
    std::lock_guard guard(m_textLock);
    return LocalIP;
}

void MiscellaneousInfo::SetMusicFolder(const std::string& musicFolder)
{
    std::lock_guard guard(m_textLock);
    MusicFolder = musicFolder;
}

std::string MiscellaneousInfo::GetMusicFolder() const
{
    std::lock_guard guard(m_textLock);
    return MusicFolder;
}

} // namespace zelmora
