#pragma once

#include <stdexcept>
#include <string>

namespace zelmora {

// A failed access to the configuration database. The message is the text
// that pages show and engine threads report: "Cannot open file error: ",
// "get data error: " or "write data error: " followed by SQLite's own text.
class DatabaseError : public std::runtime_error {
public:
    explicit DatabaseError(const std::string& message) : std::runtime_error(message) {}
};

} // namespace zelmora
