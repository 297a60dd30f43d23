#pragma once

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

namespace zelmora::test {

// The whole text of a file (a child program's log, say); empty when it cannot be read.
inline std::string ReadFile(const std::string& path)
{
    std::ifstream file(path);
    std::stringstream text;
    text << file.rdbuf();
    return text.str();
}

// The texts of every file below a folder, one after the other (a log folder
// with its month folders, say).
inline std::string ReadFolderText(const std::string& folder)
{
    std::string text;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(folder))
        if (entry.is_regular_file())
            text += ReadFile(entry.path().string());
    return text;
}

// How often `part` stands in `text`.
inline int CountOf(const std::string& text, const std::string& part)
{
    int found = 0;
    for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1))
        ++found;
    return found;
}

} // namespace zelmora::test
