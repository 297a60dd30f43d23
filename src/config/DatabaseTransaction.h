#pragma once

namespace zelmora {

class DatabaseConnection;

// The statements run on one connection between construction and Commit()
// take effect together or not at all: unless committed, the transaction is
// rolled back when the object goes, also when an exception leaves the scope.
class DatabaseTransaction {
public:
    // Throws DatabaseError("write data error: ...") when the file is busy or read-only.
    explicit DatabaseTransaction(DatabaseConnection& connection);
    ~DatabaseTransaction();
    DatabaseTransaction(const DatabaseTransaction&) = delete;
    DatabaseTransaction& operator=(const DatabaseTransaction&) = delete;

    // Throws DatabaseError("write data error: ..."); the destructor then rolls back.
    void Commit();

private:
    DatabaseConnection& m_connection;
    bool m_open = true;
};

} // namespace zelmora
