#pragma once

#include <stdexcept>
#include <string>

namespace zelmora {

// A failed access to the configuration database. The message is the text
// that pages show and engine threads report: "Cannot open file error: ",
// "get data error: " or "write data error: " followed by SQLite's own text.
class DatabaseError : public std::runtime_error {
public:
    explicit DatabaseError(const std::string& message, bool busy = false)
        : std::runtime_error(message), m_busy(busy)
    {
    }

    // Another connection held the lock that the statement needed ("database
    // is locked"): nothing was done, and the same statement may succeed later.
    bool IsBusy() const { return m_busy; }

private:
    bool m_busy;
};

} // namespace zelmora
