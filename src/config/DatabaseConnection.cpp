#include "config/DatabaseConnection.h"

#include "config/DatabaseError.h"

#include <sqlite3.h>

#include <memory>

namespace zelmora {

namespace {

struct StatementCloser {
    void operator()(sqlite3_stmt* statement) const { sqlite3_finalize(statement); }
};
using Statement = std::unique_ptr<sqlite3_stmt, StatementCloser>;

bool IsBlank(const char* text)
{
    for (; *text != '\0'; ++text) {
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
        const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(statement, column));
        if (text == nullptr)
            values.emplace_back(std::nullopt);
        else
            values.emplace_back(std::string(text, static_cast<size_t>(sqlite3_column_bytes(statement, column))));
    }
    return DatabaseRow(std::move(values));
}

} // namespace

DatabaseConnection::DatabaseConnection(const std::string& filePath, std::recursive_mutex& databaseLock)
    : m_lock(databaseLock)
{
    if (sqlite3_open_v2(filePath.c_str(), &m_db, SQLITE_OPEN_READWRITE, nullptr) != SQLITE_OK) {
        const std::string message = "Cannot open file error: " + std::string(sqlite3_errmsg(m_db));
        sqlite3_close(m_db);
        m_db = nullptr;
        throw DatabaseError(message);
    }
}

DatabaseConnection::~DatabaseConnection()
{
    sqlite3_close(m_db);
}

DatabaseRows DatabaseConnection::Query(const std::string& sql, const std::vector<SqlValue>& values)
{
    return Run(sql, values, "get data error: ");
}

void DatabaseConnection::Execute(const std::string& sql, const std::vector<SqlValue>& values)
{
    Run(sql, values, "write data error: ");
}

DatabaseRows DatabaseConnection::Run(const std::string& sql, const std::vector<SqlValue>& values,
                                     const std::string& failurePrefix)
{
    const auto fail = [&](const std::string& reason) { return DatabaseError(failurePrefix + reason); };

    sqlite3_stmt* prepared = nullptr;
    const char* rest = nullptr;
    if (sqlite3_prepare_v2(m_db, sql.c_str(), static_cast<int>(sql.size() + 1), &prepared, &rest) != SQLITE_OK)
        throw fail(sqlite3_errmsg(m_db));
    Statement statement(prepared);
    // One statement per call: nothing can ride along behind it.
    if (statement == nullptr || (rest != nullptr && !IsBlank(rest)))
        throw fail("exactly one SQL statement expected");
    if (sqlite3_bind_parameter_count(statement.get()) != static_cast<int>(values.size()))
        throw fail("wrong number of bound values");
    for (size_t i = 0; i < values.size(); ++i) {
        if (BindValue(statement.get(), static_cast<int>(i + 1), values[i]) != SQLITE_OK)
            throw fail(sqlite3_errmsg(m_db));
    }

    DatabaseRows rows;
    for (;;) {
        const int step = sqlite3_step(statement.get());
        if (step == SQLITE_DONE)
            return rows;
        if (step != SQLITE_ROW)
            throw fail(sqlite3_errmsg(m_db));
        rows.push_back(ReadRow(statement.get()));
    }
}

} // namespace zelmora
