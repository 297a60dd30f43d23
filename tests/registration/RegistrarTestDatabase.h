#pragma once

#include "config/ConfigDatabase.h"
#include "config/NewConfigFile.h"
#include "config/SchemaUpgrades.h"
#include "platform/Base64.h"
#include "support/TempFolder.h"

#include <chrono>
#include <map>
#include <stdexcept>
#include <string>

namespace zelmora::test {

// A configuration database in a temporary folder with the tables the
// registrar reads, and helpers to add accounts and read a station's contact
// columns.
class RegistrarTestDatabase {
public:
    RegistrarTestDatabase() : m_database((MakeFile(m_folder), m_folder.File("Config.a")))
    {
        if (!RunSchemaUpgrades(m_database, std::chrono::system_clock::now()))
            throw std::runtime_error("schema upgrades failed");
    }

    ConfigDatabase& Database() { return m_database; }

    void AddStation(const std::string& customerNO, const std::string& password, bool enabled = true)
    {
        m_database.Execute("INSERT INTO DeviceLists (CustomerNO,CustomerPwd,UseState,UserName) VALUES (?,?,?,?)",
                           {customerNO, Base64Encode(password), SqlBool(enabled), "Station " + customerNO});
    }
    void AddAtaAccount(const std::string& customerNO, const std::string& password, bool enabled = true)
    {
        m_database.Execute("INSERT INTO AtaList (CustomerNO,CustomerPwd,UseState) VALUES (?,?,?)",
                           {customerNO, Base64Encode(password), SqlBool(enabled)});
    }

    // The nine contact columns of a station, by name, as text ("" for NULL).
    std::map<std::string, std::string> ContactColumns(const std::string& customerNO)
    {
        static const char* const names[] = {"UserInfo", "HostInfo", "HostPort", "RecvPort", "RecvAddr",
                                            "STime",    "ETime",    "LocalIP",  "LocalPort"};
        const DatabaseRows rows = m_database.Query(
            "SELECT UserInfo,HostInfo,HostPort,RecvPort,RecvAddr,STime,ETime,LocalIP,LocalPort FROM DeviceLists "
            "WHERE CustomerNO=?",
            {customerNO});
        std::map<std::string, std::string> columns;
        if (rows.size() != 1)
            return columns;
        for (size_t column = 0; column < std::size(names); ++column)
            columns[names[column]] = rows[0].Text(column);
        return columns;
    }

    // Every row of both account tables as one text, to show that nothing changed.
    std::string AccountTablesText()
    {
        std::string text;
        for (const char* sql : {"SELECT * FROM DeviceLists ORDER BY CustomerNO", "SELECT * FROM AtaList ORDER BY CustomerNO"}) {
            for (const DatabaseRow& row : m_database.Query(sql)) {
                for (size_t column = 0; column < row.ColumnCount(); ++column)
                    text += (row.IsNull(column) ? "<null>" : row.Text(column)) + "|";
                text += "\n";
            }
        }
        return text;
    }

private:
    static void MakeFile(const TempFolder& folder) { MakeNewConfigFile(folder.File("Config.a"), "admin-test"); }

    TempFolder m_folder;
    ConfigDatabase m_database;
};

} // namespace zelmora::test
