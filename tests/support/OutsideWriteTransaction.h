#pragma once

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <string>

namespace zelmora::test {

// Another program's connection to the database file, holding a write
// transaction open: while it is held every write of the program waits its
// short while and then fails as "database is locked", as it does beside a
// long-running sqlite3 session. Reads still go through, but for "BEGIN
// EXCLUSIVE" on a file in the rollback journal mode, which keeps readers out too.
class OutsideWriteTransaction {
public:
    explicit OutsideWriteTransaction(const std::string& path, const char* begin = "BEGIN IMMEDIATE")
    {
        EXPECT_EQ(sqlite3_open_v2(path.c_str(), &m_db, SQLITE_OPEN_READWRITE, nullptr), SQLITE_OK);
        EXPECT_EQ(sqlite3_exec(m_db, begin, nullptr, nullptr, nullptr), SQLITE_OK) << sqlite3_errmsg(m_db);
    }
    ~OutsideWriteTransaction()
    {
        Release();
        sqlite3_close(m_db);
    }
    OutsideWriteTransaction(const OutsideWriteTransaction&) = delete;
    OutsideWriteTransaction& operator=(const OutsideWriteTransaction&) = delete;

    // Ends the transaction without writing anything: the program's writes go through again.
    void Release()
    {
        if (sqlite3_get_autocommit(m_db) == 0)
            sqlite3_exec(m_db, "ROLLBACK", nullptr, nullptr, nullptr);
    }

private:
    sqlite3* m_db = nullptr;
};

} // namespace zelmora::test
