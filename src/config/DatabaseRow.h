#pragma once

#include <optional>
#include <string>
#include <vector>

namespace zelmora {

// One result row, addressed by column position as the table layouts fix it.
// Every value arrives as text, as SQLite converts it; NULL is kept apart from
// the empty text.
class DatabaseRow {
public:
    explicit DatabaseRow(std::vector<std::optional<std::string>> values);

    size_t ColumnCount() const { return m_values.size(); }
    bool IsNull(size_t column) const;
    // "" for NULL and for a column past the end of the row.
    std::string Text(size_t column) const;
    // Booleans are stored as the texts 'true' and 'false'; anything else,
    // NULL included, reads as false.
    bool Flag(size_t column) const;
    // The whole text as a decimal integer; the fallback when it is not one.
    int Integer(size_t column, int fallback = 0) const;

private:
    std::vector<std::optional<std::string>> m_values;
};

using DatabaseRows = std::vector<DatabaseRow>;

} // namespace zelmora
