#pragma once

#include <string>

namespace zelmora {

// True when this process holds `path` open on some descriptor (the same file
// by device and inode, whatever the spelling of its name). Such a file must
// not be opened and closed again just to look at it: closing any descriptor
// of a file drops every POSIX lock the process holds on it, and SQLite keeps
// its locks on the database and its "-wal" and "-shm" files that way.
bool IsOpenInThisProcess(const std::string& path);

} // namespace zelmora
