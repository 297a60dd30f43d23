#pragma once

#include "config/NewConfigFile.h"
#include "support/TempFolder.h"

#include <filesystem>
#include <map>
#include <mutex>
#include <string>

namespace zelmora::test {

// MakeNewConfigFile with each administrator password hashed once per test program: the first file made with a
// password is kept aside, and later ones are copies of it. The hash is slow on purpose (a fraction of a second,
// more under the thread checker), and a table of cases may make a fresh file for every case.
inline void MakeNewConfigFileOnce(const std::string& filePath, const std::string& adminPassword)
{
    static std::mutex lock;
    static TempFolder originals;
    static std::map<std::string, std::string> originalOfPassword;
    const std::lock_guard guard(lock);
    auto found = originalOfPassword.find(adminPassword);
    if (found == originalOfPassword.end()) {
        const std::string original = originals.File(std::to_string(originalOfPassword.size()) + ".a");
        MakeNewConfigFile(original, adminPassword);
        found = originalOfPassword.emplace(adminPassword, original).first;
    }
    // Like MakeNewConfigFile, never over an existing file.
    std::filesystem::copy_file(found->second, filePath);
}

} // namespace zelmora::test
