#include "console/pages/CsvFile.h"

#include <cstdio>

namespace zelmora {

std::string CsvFile::Line(const std::vector<std::string>& fields)
{
    std::string line;
    for (size_t i = 0; i < fields.size(); ++i) {
        if (i > 0)
            line += ',';
        line += '"';
        for (const char c : fields[i]) {
            // A quote left single would end the field early and shift every later column.
            if (c == '"')
                line += '"';
            line += c;
        }
        line += '"';
    }
    return line + "\r\n";
}

bool CsvFile::Write(const std::string& path, const std::vector<std::vector<std::string>>& lines)
{
    std::FILE* file = std::fopen(path.c_str(), "wb");
    if (file == nullptr)
        return false;
    bool written = true;
    for (const std::vector<std::string>& fields : lines) {
        const std::string line = Line(fields);
        written = written && std::fwrite(line.data(), 1, line.size(), file) == line.size();
    }
    // A full disk often shows only when the buffer is flushed at the close.
    const bool closed = std::fclose(file) == 0;
    return written && closed;
}

} // namespace zelmora
