#pragma once

#include "config/ConfigDatabase.h"
#include "config/SchemaUpgrades.h"
#include "console/FakeConsoleServices.h"
#include "platform/Base64.h"
#include "support/NewConfigFileOnce.h"
#include "support/TempFolder.h"

#include <chrono>
#include <map>
#include <stdexcept>
#include <string>

namespace zelmora::test {

// A configuration database in a folder with the tables the registrar reads,
// served by a stand-in console, and helpers to add accounts and read a
// station's contact columns. The folder is a temporary one unless given.
class RegistrarTestDatabase {
public:
    explicit RegistrarTestDatabase(const std::string& folder = "")
        : m_console(folder.empty() ? m_folder.Path() : folder)
    {
        MakeNewConfigFileOnce(m_console.GetConfigDatabase().FilePath(), "admin-test");
        if (!RunSchemaUpgrades(Database(), std::chrono::system_clock::now()))
            throw std::runtime_error("schema upgrades failed");
    }

    FakeConsoleServices& Console() { return m_console; }
    ConfigDatabase& Database() { return m_console.GetConfigDatabase(); }

    void AddStation(const std::string& customerNO, const std::string& password, bool enabled = true)
    {
        Database().Execute("INSERT INTO DeviceLists (CustomerNO,CustomerPwd,UseState,UserName) VALUES (?,?,?,?)",
                           {customerNO, Base64Encode(password), SqlBool(enabled), "Station " + customerNO});
    }
    // Stations first .. first + count - 1, password "secret" + account, in one transaction.
    void AddStations(int first, int count)
    {
        DatabaseConnection connection = Database().Open();
        connection.Execute("BEGIN");
        for (int account = first; account < first + count; ++account) {
            const std::string customerNO = std::to_string(account);
            connection.Execute(
                "INSERT INTO DeviceLists (CustomerNO,CustomerPwd,UseState,UserName) VALUES (?,?,?,?)",
                {customerNO, Base64Encode("secret" + customerNO), SqlBool(true), "Station " + customerNO});
        }
        connection.Execute("COMMIT");
    }
    void AddAtaAccount(const std::string& customerNO, const std::string& password, bool enabled = true)
    {
        Database().Execute("INSERT INTO AtaList (CustomerNO,CustomerPwd,UseState) VALUES (?,?,?)",
                           {customerNO, Base64Encode(password), SqlBool(enabled)});
    }

    // The nine contact columns of a station, by name, as text ("" for NULL).
    std::map<std::string, std::string> ContactColumns(const std::string& customerNO)
    {
        return ContactColumns(Database(), customerNO);
    }
    static std::map<std::string, std::string> ContactColumns(ConfigDatabase& database, const std::string& customerNO)
    {
        static const char* const names[] = {"UserInfo", "HostInfo", "HostPort", "RecvPort", "RecvAddr",
                                            "STime",    "ETime",    "LocalIP",  "LocalPort"};
        const DatabaseRows rows = database.Query(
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
            for (const DatabaseRow& row : Database().Query(sql)) {
                for (size_t column = 0; column < row.ColumnCount(); ++column)
                    text += (row.IsNull(column) ? "<null>" : row.Text(column)) + "|";
                text += "\n";
            }
        }
        return text;
    }

private:
    TempFolder m_folder;
    FakeConsoleServices m_console;
};

} // namespace zelmora::test
