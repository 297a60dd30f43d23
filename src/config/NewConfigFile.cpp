/*
 * Builds a new configuration database in steps. It checks the password, then checks that no file
 * is at the path. It creates an empty temporary file that only this process can have made, runs
 * the schema into it, and adds the administrator row through a DatabaseConnection. Last, it
 * hard-links the file to the final path. A failure at any step removes the temporary file and
 * throws std::runtime_error.
 */
#include "config/NewConfigFile.h"

#include "config/ConfigSchemaText.h"
#include "config/DatabaseConnection.h"
#include "platform/PasswordHash.h"

#include <sqlite3.h>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <mutex>
#include <stdexcept>
#include <unistd.h>

namespace zelmora {

namespace {

void RunSchema(const std::string& filePath)
{
    sqlite3* db = nullptr;
    // Without SQLITE_OPEN_CREATE, only the file just made can be opened; a missing file fails
    // instead of being created.
    const int opened = sqlite3_open_v2(filePath.c_str(), &db, SQLITE_OPEN_READWRITE, nullptr);
    std::string failure;
    char* error = nullptr;
    if (opened != SQLITE_OK) {
        failure = sqlite3_errmsg(db);
    } else if (sqlite3_exec(db, kConfigSchemaSql, nullptr, nullptr, &error) != SQLITE_OK) {
        failure = error != nullptr ? error : "schema failed";
        sqlite3_free(error);
    }
    // The handle is closed on every path before any throw.
    sqlite3_close(db);
    if (!failure.empty())
        throw std::runtime_error("Cannot make " + filePath + ": " + failure);
}

void AddAdministrator(const std::string& filePath, const std::string& adminPassword)
{
    // A lock of its own, since the file is not yet at the shared path.
    DatabaseMutex lock;
    DatabaseConnection connection(filePath, lock);
    connection.Execute("INSERT INTO SysUserInfo VALUES (?, ?, ?, ?, ?, ?)",
                       {kAdministratorUserID, "Administrator", MakePasswordHash(adminPassword), 0, SqlBool(true), ""});
}

} // namespace

void MakeNewConfigFile(const std::string& filePath, const std::string& adminPassword)
{
    if (adminPassword.empty())
        throw std::runtime_error("The administrator password must not be empty.");
    std::error_code ignored;
    if (std::filesystem::exists(filePath, ignored))
        throw std::runtime_error(filePath + " exists already.");

    // Built under a temporary name, then linked into place: link() refuses to
    // replace a file that appeared meanwhile.
    const std::string temporary = filePath + ".new-" + std::to_string(getpid());
    // O_EXCL fails on a leftover temporary of the same name, and mode 0600 leaves the file to its
    // owner.
    const int created = open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (created < 0)
        throw std::runtime_error("Cannot make " + temporary + ": " + std::strerror(errno));
    close(created);
    try {
        // An empty file is an empty database to SQLite.
        RunSchema(temporary);
        AddAdministrator(temporary, adminPassword);
    } catch (...) {
        std::filesystem::remove(temporary, ignored);
        throw;
    }
    const int linked = link(temporary.c_str(), filePath.c_str());
    // errno is saved before the remove below can change it.
    const int linkError = errno;
    // On success the file lives on under filePath through the link.
    std::filesystem::remove(temporary, ignored);
    if (linked != 0)
        throw std::runtime_error("Cannot make " + filePath + ": " + std::strerror(linkError));
}

} // namespace zelmora
