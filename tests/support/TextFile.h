#pragma once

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

} // namespace zelmora::test
