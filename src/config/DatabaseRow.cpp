/*
 * Reads one row's values by column, treating a column past the end like NULL and deriving flags
 * and integers from the text.
 */
#include "config/DatabaseRow.h"

#include <charconv>

namespace zelmora {

DatabaseRow::DatabaseRow(std::vector<std::optional<std::string>> values) : m_values(std::move(values)) {}

bool DatabaseRow::IsNull(size_t column) const
{
    return column >= m_values.size() || !m_values[column].has_value();
}

std::string DatabaseRow::Text(size_t column) const
{
    return IsNull(column) ? std::string() : *m_values[column];
}

bool DatabaseRow::Flag(size_t column) const
{
    return Text(column) == "true";
}

int DatabaseRow::Integer(size_t column, int fallback) const
{
    const std::string text = Text(column);
    int value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    // Empty text, overflow, a leading '+' or blank, or trailing characters as in "12a" give the
    // fallback; "-7" gives -7.
    if (text.empty() || error != std::errc() || end != text.data() + text.size())
        return fallback;
    return value;
}

} // namespace zelmora
