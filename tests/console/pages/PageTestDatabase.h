#pragma once

#include "config/ConfigDatabase.h"
#include "config/SchemaUpgrades.h"
#include "platform/Base64.h"
#include "support/NewConfigFileOnce.h"
#include "support/TempFolder.h"

#include <chrono>
#include <stdexcept>
#include <string>
#include <vector>

namespace zelmora::test {

// A real configuration database made from the program's own schema and
// upgrades, in a temporary folder, with helpers to fill and read the tables
// of the station and group pages.
class PageTestDatabase {
public:
    PageTestDatabase()
    {
        MakeNewConfigFileOnce(database.FilePath(), "admin-test");
        if (!RunSchemaUpgrades(database, std::chrono::system_clock::now()))
            throw std::runtime_error("schema upgrades failed");
    }

    void AddStation(const std::string& customerNO, const std::string& name = "", const std::string& password = "pw")
    {
        database.Execute("INSERT INTO DeviceLists (CustomerNO,CustomerPwd,UseState,UserName,Volume) VALUES (?,?,?,?,?)",
                         {customerNO, Base64Encode(password), "true", name, 35});
    }
    void AddAtaAccount(const std::string& customerNO)
    {
        database.Execute("INSERT INTO AtaList (CustomerNO,CustomerPwd) VALUES (?,?)", {customerNO, Base64Encode("pw")});
    }
    void AddMember(const std::string& groupID, const std::string& customerNO)
    {
        database.Execute("INSERT INTO DeviceGroup (GroupID,CustomerNO) VALUES (?,?)", {groupID, customerNO});
    }
    // The members of a group as stored, in row order.
    std::vector<std::string> Members(const std::string& groupID)
    {
        std::vector<std::string> numbers;
        const auto rows = database.Query("SELECT CustomerNO FROM DeviceGroup WHERE GroupID=? ORDER BY rowid", {groupID});
        for (const auto& row : rows)
            numbers.push_back(row.Text(0));
        return numbers;
    }
    // Makes every later write that `condition` (SQL over NEW) matches fail with "refused".
    void RefuseInsert(const std::string& table, const std::string& condition)
    {
        database.Execute("CREATE TRIGGER refuse_" + table + " BEFORE INSERT ON " + table + " WHEN " + condition +
                         " BEGIN SELECT RAISE(ABORT, 'refused'); END");
    }
    void RefuseUpdate(const std::string& table)
    {
        database.Execute("CREATE TRIGGER refuse_update_" + table + " BEFORE UPDATE ON " + table +
                         " BEGIN SELECT RAISE(ABORT, 'refused'); END");
    }

    TempFolder folder;
    ConfigDatabase database{folder.File("Config.a")};
};

} // namespace zelmora::test
