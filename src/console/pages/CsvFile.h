#pragma once

#include <string>
#include <vector>

namespace zelmora {

// A CSV file as spreadsheet programs read it: every field in double quotes,
// a double quote inside a field doubled, fields separated by commas, every
// line (the last one too) ending in CR LF, the texts as UTF-8 without a
// byte-order mark.
class CsvFile {
public:
    // One line of the file.
    static std::string Line(const std::vector<std::string>& fields);
    struct WriteResult {
        bool Written = false;
        bool NotAFile = false; // `path` is a link, a folder or a device: nothing was tried
        std::string Error;     // the system's reason of any other failure
    };
    // Writes the lines to "<path>.part" and renames it over `path` once
    // whole. Not written when `path` is no plain file, or the file cannot be
    // created, or a write, the close or the rename fails: then nothing may be
    // taken as exported, and an earlier file at `path` is as it was.
    static WriteResult Write(const std::string& path, const std::vector<std::vector<std::string>>& lines);
};

} // namespace zelmora
