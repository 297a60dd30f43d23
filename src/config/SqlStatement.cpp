/*
 * Wraps one prepared SQLite statement: the constructor compiles the text and accepts it only if it
 * holds one statement, and Run binds SqlValue values in order, steps until done and returns every
 * row as optional texts. A guard object resets the statement and clears its bindings when Run
 * leaves by any path, so each run starts fresh. Every failure is thrown as a DatabaseError
 * carrying the caller's prefix and SQLite's message, and it is flagged when the cause was
 * SQLITE_BUSY.
 */
#include "config/SqlStatement.h"

#include "config/DatabaseError.h"

#include <sqlite3.h>

#include <optional>

namespace zelmora {

namespace {

bool IsBlank(const char* text)
{
    for (; *text != '\0'; ++text) {
        // The byte is read as unsigned, so bytes of 0x80 and above, such as UTF-8 text, count as
        // content, and only spaces and control characters count as blank.
        if (static_cast<unsigned char>(*text) > ' ')
            return false;
    }
    return true;
}

int BindValue(sqlite3_stmt* statement, int position, const SqlValue& value)
{
    const auto& held = value.Value();
    if (const auto* number = std::get_if<int64_t>(&held))
        return sqlite3_bind_int64(statement, position, *number);
    if (const auto* text = std::get_if<std::string>(&held))
        return sqlite3_bind_text(statement, position, text->data(), static_cast<int>(text->size()), SQLITE_TRANSIENT);
    return sqlite3_bind_null(statement, position);
}

DatabaseRow ReadRow(sqlite3_stmt* statement)
{
    const int columns = sqlite3_column_count(statement);
    std::vector<std::optional<std::string>> values;
    values.reserve(static_cast<size_t>(columns));
    for (int column = 0; column < columns; ++column) {
        // Every column is read as text, and SQLite converts numbers to their text form. A NULL
        // column becomes nullopt, not "".
        const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(statement, column));
        if (text == nullptr)
            values.emplace_back(std::nullopt);
        else
            values.emplace_back(std::string(text, static_cast<size_t>(sqlite3_column_bytes(statement, column))));
    }
    return DatabaseRow(std::move(values));
}

// The failure of the last call on the database, marked busy when another
// connection held the lock it needed.
DatabaseError FailureOf(sqlite3* database, const std::string& failurePrefix)
{
    // The mask keeps the primary result code, so extended busy codes also count as busy.
    return DatabaseError(failurePrefix + sqlite3_errmsg(database), (sqlite3_errcode(database) & 0xFF) == SQLITE_BUSY);
}

// Resets the statement and drops its values when a run ends, however it ends.
class ResetOnExit {
public:
    explicit ResetOnExit(sqlite3_stmt* statement) : m_statement(statement) {}
    ~ResetOnExit()
    {
        sqlite3_reset(m_statement);
        sqlite3_clear_bindings(m_statement);
    }
    ResetOnExit(const ResetOnExit&) = delete;
    ResetOnExit& operator=(const ResetOnExit&) = delete;

private:
    sqlite3_stmt* const m_statement;
};

} // namespace

SqlStatement::SqlStatement(sqlite3* database, const std::string& sql, const std::string& failurePrefix)
    : m_database(database)
{
    const char* rest = nullptr;
    // The length includes the terminating zero, so SQLite reads the whole text.
    if (sqlite3_prepare_v2(m_database, sql.c_str(), static_cast<int>(sql.size() + 1), &m_statement, &rest) !=
        SQLITE_OK) {
        // The error is built before finalize so that the message still describes the failed
        // prepare.
        const DatabaseError failure = FailureOf(m_database, failurePrefix);
        sqlite3_finalize(m_statement);
        throw failure;
    }
    // A null statement means the text held no statement at all, for example only whitespace. Any
    // non-blank tail, even a trailing comment, means a second statement and is rejected.
    if (m_statement == nullptr || (rest != nullptr && !IsBlank(rest))) {
        sqlite3_finalize(m_statement);
        throw DatabaseError(failurePrefix + "exactly one SQL statement expected");
    }
}

SqlStatement::~SqlStatement()
{
    sqlite3_finalize(m_statement);
}

DatabaseRows SqlStatement::Run(const std::vector<SqlValue>& values, const std::string& failurePrefix)
{
    // The guard is constructed before any bind or step, so a throw from either one still resets
    // the statement.
    const ResetOnExit reset(m_statement);
    // A '?' used twice counts as two parameters, so the number of values must match exactly.
    if (sqlite3_bind_parameter_count(m_statement) != static_cast<int>(values.size()))
        throw DatabaseError(failurePrefix + "wrong number of bound values");
    for (size_t i = 0; i < values.size(); ++i) {
        if (BindValue(m_statement, static_cast<int>(i + 1), values[i]) != SQLITE_OK)
            throw FailureOf(m_database, failurePrefix);
    }
    DatabaseRows rows;
    for (;;) {
        const int step = sqlite3_step(m_statement);
        if (step == SQLITE_DONE)
            return rows;
        if (step != SQLITE_ROW)
            throw FailureOf(m_database, failurePrefix);
        rows.push_back(ReadRow(m_statement));
    }
}

} // namespace zelmora
