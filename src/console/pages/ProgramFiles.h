#pragma once

#include "console/pages/PageText.h"

#include <string>

namespace zelmora {

// The files and folders the program keeps beside itself: its binary, the
// configuration database with its journal files, the settings file, the
// pending import's backups, the lock file, and the "Logs" and "temp"
// folders with all they hold. A page that writes a file the operator names
// refuses every one of them: the database would be destroyed, and a backup
// left there is swapped in at the next start.
//
// Files are compared by identity (device and inode), so another spelling of
// the folder, a symbolic link or a hard link names the same file; a name not
// yet created counts when its folder is the program's folder.
class ProgramFiles {
public:
    static constexpr PageText kOwnedFile{"The file belongs to the program and may not be written over.",
                                         "此檔案屬於系統程式,不可覆寫."};

    // `programFolder` is the folder that holds "Config.a".
    explicit ProgramFiles(std::string programFolder);

    // True when writing `path` would replace one of the program's files or
    // put a file into one of its folders.
    bool Owns(const std::string& path) const;

private:
    const std::string m_programFolder;
};

} // namespace zelmora
