#pragma once

#include "config/NewConfigFile.h"
#include "config/SchemaUpgrades.h"
#include "console/ConsoleCore.h"
#include "platform/Base64.h"
#include "platform/PasswordHash.h"
#include "support/TempFolder.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace zelmora::test {

// A console over a new "Config.a" whose one account is the enabled
// administrator "admin" with the password kAdminPassword, and no "history.ini" yet.
class AccountsFixture : public ::testing::Test {
protected:
    static constexpr const char* kAdminPassword = "Admin-Pass1";

    AccountsFixture()
    {
        MakeNewConfigFile(folder.File("Config.a"), kAdminPassword);
        CreateSystemLogsTable(core.GetConfigDatabase());
    }

    // Hashes with few rounds keep the tests quick; the count travels in the stored text.
    void AddAccount(const std::string& userID, const std::string& storedPassword, int group, bool enabled,
                    const std::string& note = "")
    {
        core.GetConfigDatabase().Execute("INSERT INTO SysUserInfo VALUES (?,?,?,?,?,?)",
                                         {userID, "Name of " + userID, storedPassword, group, SqlBool(enabled), note});
    }
    static std::string QuickHash(const std::string& password) { return MakePasswordHash(password, 1000); }

    std::string StoredPassword(const std::string& userID)
    {
        const DatabaseRows rows =
            core.GetConfigDatabase().Query("SELECT UserPassword FROM SysUserInfo WHERE UserID=?", {userID});
        return rows.empty() ? "<none>" : rows[0].Text(0);
    }

    // "user: text" for every system-log row, in order.
    std::vector<std::string> SystemLog()
    {
        std::vector<std::string> lines;
        for (const DatabaseRow& row : core.GetConfigDatabase().Query("SELECT UserName,ContentText FROM SystemLogs"))
            lines.push_back(row.Text(0) + ": " + row.Text(1));
        return lines;
    }

    SettingsFile& Settings() { return core.GetSettingsFile(); }

    TempFolder folder;
    ConsoleCore core{folder.Path() + "/", nullptr};
};

} // namespace zelmora::test
