#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <variant>

namespace zelmora {

// One value bound to a '?' of an SQL text. Values never become part of the
// SQL text itself, so a quote or a '%' in them is stored and matched as
// itself.
class SqlValue {
public:
    SqlValue(std::nullptr_t) {}
    SqlValue(int value) : m_value(int64_t{value}) {}
    SqlValue(int64_t value) : m_value(value) {}
    SqlValue(std::string value) : m_value(std::move(value)) {}
    SqlValue(const char* value) : m_value(std::string(value)) {}
    // The tables store booleans as the texts 'true' and 'false'; a bool would
    // bind as 1 or 0, which every reader takes for false. Use SqlBool.
    SqlValue(bool) = delete;

    const std::variant<std::monostate, int64_t, std::string>& Value() const { return m_value; }

private:
    std::variant<std::monostate, int64_t, std::string> m_value;
};

// The stored text of a boolean column.
inline SqlValue SqlBool(bool value)
{
    return SqlValue(value ? "true" : "false");
}

} // namespace zelmora
