#include "config/ConfigDatabase.h"
#include "config/DatabaseError.h"
#include "config/NewConfigFile.h"
#include "config/SchemaUpgrades.h"
#include "platform/PasswordHash.h"

#include "support/OutsideWriteLock.h"
#include "support/OutsideWriteTransaction.h"
#include "support/TempFolder.h"
#include "support/WaitFor.h"

#include <gtest/gtest.h>

#include <sqlite3.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <functional>
#include <fstream>
#include <future>
#include <sstream>
#include <sys/stat.h>
#include <thread>

using namespace zelmora;
using zelmora::test::TempFolder;

namespace {

std::string ReadFixture(const std::string& name)
{
    std::ifstream file(std::string(ZELMORA_FIXTURES) + "/console/" + name);
    std::stringstream text;
    text << file.rdbuf();
    return text.str();
}

// Makes a database file from SQL text, bypassing the program's own access rules.
void MakeDatabase(const std::string& path, const std::string& sql)
{
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr), SQLITE_OK);
    char* error = nullptr;
    const int result = sqlite3_exec(db, sql.c_str(), nullptr, nullptr, &error);
    const std::string message = error != nullptr ? error : "";
    sqlite3_free(error);
    sqlite3_close(db);
    ASSERT_EQ(result, SQLITE_OK) << message;
}

size_t ColumnCount(ConfigDatabase& database, const std::string& table)
{
    return database.Query("PRAGMA table_info('" + table + "')").size();
}

// Every table's definition and every row, as one text: equal dumps mean an unchanged file.
std::string Dump(ConfigDatabase& database)
{
    std::string dump;
    for (const auto& table : database.Query("SELECT name, sql FROM sqlite_master WHERE type='table' ORDER BY name")) {
        dump += table.Text(1) + "\n";
        if (table.Text(0) == "sqlite_sequence")
            continue;
        for (const auto& row : database.Query("SELECT * FROM \"" + table.Text(0) + "\"")) {
            for (size_t column = 0; column < row.ColumnCount(); ++column)
                dump += (row.IsNull(column) ? "<null>" : "'" + row.Text(column) + "'") + "|";
            dump += "\n";
        }
    }
    return dump;
}

// Whether another thread can take the database lock within a fifth of a
// second: a connection waiting for another program's lock takes it for a
// moment every few milliseconds, one that waits while holding it never lets go.
bool FreeForOtherThreads(ConfigDatabase& database)
{
    std::atomic<bool> locked{false};
    std::thread([&] {
        const auto giveUpAt = std::chrono::steady_clock::now() + std::chrono::milliseconds(200);
        while (!(locked = database.DatabaseLock().try_lock()) && std::chrono::steady_clock::now() < giveUpAt)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        if (locked)
            database.DatabaseLock().unlock();
    }).join();
    return locked;
}

// 2024-03-01 10:00 local time: the day before is a leap day.
std::chrono::system_clock::time_point FirstOfMarch2024()
{
    std::tm day{};
    day.tm_year = 124;
    day.tm_mon = 2;
    day.tm_mday = 1;
    day.tm_hour = 10;
    day.tm_isdst = -1;
    return std::chrono::system_clock::from_time_t(std::mktime(&day));
}

class ConfigDatabaseTest : public ::testing::Test {
protected:
    TempFolder folder;
    std::string path = folder.File("Config.a");
};

} // namespace

TEST_F(ConfigDatabaseTest, MissingFileIsAnErrorAndNoFileAppears)
{
    ConfigDatabase database(path);
    try {
        database.Query("SELECT * FROM PBXInfo");
        FAIL() << "no error";
    } catch (const DatabaseError& error) {
        EXPECT_EQ(std::string(error.what()).rfind("Cannot open file error: ", 0), 0u) << error.what();
    }
    EXPECT_FALSE(std::filesystem::exists(path));
    // The lock was released on the failure path.
    EXPECT_TRUE(FreeForOtherThreads(database));
}

TEST_F(ConfigDatabaseTest, FailuresCarryTheirPrefix)
{
    MakeDatabase(path, "CREATE TABLE t (a)");
    ConfigDatabase database(path);
    const auto messageOf = [&](auto action) {
        try {
            action();
        } catch (const DatabaseError& error) {
            return std::string(error.what());
        }
        return std::string("no error");
    };
    EXPECT_EQ(messageOf([&] { database.Query("SELECT * FROM missing"); }), "get data error: no such table: missing");
    EXPECT_EQ(messageOf([&] { database.Execute("INSERT INTO missing VALUES (1)"); }),
              "write data error: no such table: missing");
    // One statement per call, and exactly one value per '?'.
    EXPECT_EQ(messageOf([&] { database.Execute("DELETE FROM t; DROP TABLE t"); }).rfind("write data error: ", 0), 0u);
    EXPECT_EQ(messageOf([&] { database.Execute("INSERT INTO t VALUES (?)"); }).rfind("write data error: ", 0), 0u);
    EXPECT_EQ(ColumnCount(database, "t"), 1u);
}

TEST_F(ConfigDatabaseTest, QuotesInValuesAreStoredAsThemselvesAndWidenNothing)
{
    MakeNewConfigFile(path, "secret");
    ConfigDatabase database(path);
    const char* const texts[] = {"O'Brien", "x' OR '1'='1", "50%", "'; DROP TABLE DeviceLists; --"};
    int number = 1000;
    for (const char* text : texts) {
        database.Execute("INSERT INTO DeviceLists (CustomerNO, CustomerPwd, UseState, UserName, NoteText, Volume) "
                         "VALUES (?, ?, ?, ?, ?, ?)",
                         {std::to_string(number++), "cHc=", SqlBool(true), text, text, 35});
    }
    for (const char* text : texts) {
        const auto rows = database.Query("SELECT UserName, NoteText FROM DeviceLists WHERE UserName = ?", {text});
        ASSERT_EQ(rows.size(), 1u) << text;
        EXPECT_EQ(rows[0].Text(0), text);
        EXPECT_EQ(rows[0].Text(1), text);
    }
    // A condition on the injection text matches only the row that holds it.
    database.Execute("UPDATE DeviceLists SET NoteText = 'changed' WHERE UserName = ?", {"x' OR '1'='1"});
    EXPECT_EQ(database.Query("SELECT * FROM DeviceLists WHERE NoteText = 'changed'").size(), 1u);
    database.Execute("DELETE FROM DeviceLists WHERE CustomerNO = ?", {"x' OR '1'='1"});
    EXPECT_EQ(database.Query("SELECT * FROM DeviceLists").size(), 4u);
    EXPECT_EQ(database.Query("SELECT * FROM SysUserInfo").size(), 1u);
}

TEST_F(ConfigDatabaseTest, LockIsReentrantAndHeldFromOpenToClose)
{
    MakeNewConfigFile(path, "secret");
    ConfigDatabase database(path);
    {
        auto outer = database.Open();
        outer.Execute("UPDATE GroupInfo SET Name = ? WHERE GroupID = ?", {"Hall", "01"});
        // A page that reloads its grid while its own write still holds the lock.
        EXPECT_EQ(database.Query("SELECT Name FROM GroupInfo WHERE GroupID = '01'")[0].Text(0), "Hall");
        EXPECT_FALSE(FreeForOtherThreads(database));
    }
    EXPECT_TRUE(FreeForOtherThreads(database));
}

// A page reports "no row updated" as a failure, so the count must be exact.
TEST_F(ConfigDatabaseTest, ExecuteCountsTheChangedRows)
{
    MakeNewConfigFile(path, "secret");
    ConfigDatabase database(path);
    EXPECT_EQ(database.Execute("UPDATE GroupInfo SET Name = ? WHERE GroupID = ?", {"Hall", "nothing"}), 0);
    EXPECT_EQ(database.Execute("UPDATE GroupInfo SET Name = ? WHERE GroupID = ?", {"Hall", "01"}), 1);
    EXPECT_EQ(database.Execute("CREATE TABLE t (x)"), 0);
    EXPECT_EQ(database.Execute("INSERT INTO t VALUES (1), (2), (3)"), 3);
    EXPECT_EQ(database.Execute("DELETE FROM t WHERE x > ?", {1}), 2);
}

// The copy holds one committed state of the file: it is taken while the
// registrar's kept connection and another writer commit (the latter ten rows
// per transaction, in WAL mode), and each copy opens whole.
TEST_F(ConfigDatabaseTest, BackupTakenWhileWritersCommitOpensComplete)
{
    MakeNewConfigFile(path, "secret");
    ConfigDatabase database(path);
    database.Execute("CREATE TABLE Batches (n INTEGER)");
    database.GetKeptConnection().Open(); // puts the file in WAL mode, as the running registrar does
    std::atomic<bool> stop{false};
    std::thread registrar([&] {
        for (int i = 0; !stop; ++i) {
            try {
                database.GetKeptConnection().Execute("UPDATE GroupInfo SET Name = ? WHERE GroupID = '01'",
                                                     {"name " + std::to_string(i)});
            } catch (const DatabaseError&) {
                // The other writer holds the file for a moment; the registrar reports it and goes on.
            }
        }
    });
    std::thread batches([&] {
        sqlite3* db = nullptr;
        sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READWRITE, nullptr);
        sqlite3_busy_timeout(db, 5000);
        while (!stop) {
            std::string sql = "BEGIN IMMEDIATE;";
            for (int row = 0; row < 10; ++row)
                sql += "INSERT INTO Batches VALUES (" + std::to_string(row) + ");";
            sqlite3_exec(db, (sql + "COMMIT;").c_str(), nullptr, nullptr, nullptr);
        }
        sqlite3_close(db);
    });
    for (int copy = 0; copy < 5; ++copy) {
        const std::string copyPath = folder.File("export" + std::to_string(copy) + ".a");
        const int committedBefore = database.Query("SELECT COUNT(*) FROM Batches")[0].Integer(0);
        ASSERT_NO_THROW(database.BackupTo(copyPath));
        ConfigDatabase exported(copyPath);
        EXPECT_EQ(exported.Query("PRAGMA integrity_check")[0].Text(0), "ok");
        const int copied = exported.Query("SELECT COUNT(*) FROM Batches")[0].Integer(0);
        EXPECT_EQ(copied % 10, 0);
        // What was committed before, still in the "-wal" file, is in the copy.
        EXPECT_GE(copied, committedBefore);
        EXPECT_EQ(exported.Query("SELECT COUNT(*) FROM GroupInfo WHERE GroupID = '01'")[0].Integer(0), 1);
        EXPECT_FALSE(std::filesystem::exists(copyPath + ".part"));
    }
    stop = true;
    registrar.join();
    batches.join();
}

// Another program's write lock on the file makes the copy wait for it, about
// a second at most, and a lock held longer is reported with no file left.
TEST_F(ConfigDatabaseTest, BackupWaitsBrieflyForAnotherWriterAndFailsCleanlyAfter)
{
    MakeNewConfigFile(path, "secret");
    ConfigDatabase database(path);
    sqlite3* writer = nullptr;
    ASSERT_EQ(sqlite3_open_v2(path.c_str(), &writer, SQLITE_OPEN_READWRITE, nullptr), SQLITE_OK);
    ASSERT_EQ(sqlite3_exec(writer, "BEGIN EXCLUSIVE", nullptr, nullptr, nullptr), SQLITE_OK);
    std::thread release([writer] {
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
        sqlite3_exec(writer, "COMMIT", nullptr, nullptr, nullptr);
    });
    const std::string copyPath = folder.File("export.a");
    EXPECT_NO_THROW(database.BackupTo(copyPath));
    release.join();
    EXPECT_EQ(ConfigDatabase(copyPath).Query("PRAGMA integrity_check")[0].Text(0), "ok");

    ASSERT_EQ(sqlite3_exec(writer, "BEGIN EXCLUSIVE", nullptr, nullptr, nullptr), SQLITE_OK);
    const std::string lockedPath = folder.File("locked.a");
    EXPECT_THROW(database.BackupTo(lockedPath), DatabaseError);
    EXPECT_FALSE(std::filesystem::exists(lockedPath));
    EXPECT_FALSE(std::filesystem::exists(lockedPath + ".part"));
    sqlite3_exec(writer, "ROLLBACK", nullptr, nullptr, nullptr);
    sqlite3_close(writer);
}

// The sqlite3 program, run beside the program (a backup, a look at the
// tables), holds a lock on the file for a moment: a write waits for it. One
// held longer than a second still fails as busy.
TEST_F(ConfigDatabaseTest, AWriteWaitsForALockTheSqlite3ProgramHoldsForAMoment)
{
    MakeNewConfigFile(path, "secret");
    ConfigDatabase database(path);
    database.GetKeptConnection().Execute("UPDATE GroupInfo SET Name='Lobby' WHERE GroupID='01'");
    struct Case {
        const char* hold;
        std::string error;
    };
    for (const Case& lockCase : {Case{"0.3", ""}, Case{"3", "write data error: database is locked"}}) {
        test::OutsideWriteLock sqlite(path, lockCase.hold, folder.File("sqlite3.out"));
        ASSERT_TRUE(sqlite.Held()) << lockCase.hold;
        std::string error;
        try {
            database.Execute("UPDATE GroupInfo SET Name='Hall' WHERE GroupID='01'");
        } catch (const DatabaseError& failure) {
            error = failure.what();
        }
        EXPECT_EQ(error, lockCase.error) << lockCase.hold;
        EXPECT_EQ(sqlite.Wait(std::chrono::seconds(10)), 0) << lockCase.hold;
    }
    EXPECT_EQ(database.Query("SELECT Name FROM GroupInfo WHERE GroupID='01'")[0].Text(0), "Hall");
}

// While one thread's write waits for another program's lock, the database
// lock is free: the other threads (the window, the registrar) read and write
// meanwhile instead of queueing behind the wait.
TEST_F(ConfigDatabaseTest, AWriteWaitingForAnotherProgramsLockLeavesTheDatabaseLockFree)
{
    MakeNewConfigFile(path, "secret");
    ConfigDatabase database(path);
    database.GetKeptConnection().Open(); // WAL mode, as in the running program: readers pass a writer
    test::OutsideWriteLock sqlite(path, "5", folder.File("sqlite3.out"));
    ASSERT_TRUE(sqlite.Held());
    std::atomic<bool> waiting{true};
    std::string error;
    std::thread writer([&] {
        try {
            database.Execute("UPDATE GroupInfo SET Name='Hall' WHERE GroupID='01'");
        } catch (const DatabaseError& failure) {
            error = failure.what();
        }
        waiting = false;
    });
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    const bool freeWhileWaiting = FreeForOtherThreads(database);
    const std::string name = database.Query("SELECT Name FROM GroupInfo WHERE GroupID='01'")[0].Text(0);
    EXPECT_TRUE(waiting) << "the write gave up before the reads";
    writer.join();
    EXPECT_TRUE(freeWhileWaiting);
    EXPECT_NE(name, "Hall");
    EXPECT_EQ(error, "write data error: database is locked");
    EXPECT_FALSE(sqlite.Ended()) << "the write waited for the whole lock";
}

// Where something depends on the database lock or on a transaction staying
// held, a write fails at once instead of waiting: a write on another
// connection while an outer one holds the lock, and a write inside a
// transaction that began before it. The lock is let go in a moment, so a
// write that waited would have succeeded.
TEST_F(ConfigDatabaseTest, AWriteInsideAnotherAccessOrATransactionDoesNotWaitForAnotherProgramsLock)
{
    MakeNewConfigFile(path, "secret");
    ConfigDatabase database(path);
    database.GetKeptConnection().Open();
    struct Case {
        const char* name;
        std::function<void()> write;
    };
    const std::string update = "UPDATE GroupInfo SET Name='Hall' WHERE GroupID='01'";
    const std::vector<Case> cases = {
        {"inside another access",
         [&] {
             auto outer = database.Open();
             database.Execute(update);
         }},
        {"inside a transaction",
         [&] {
             auto connection = database.Open();
             connection.Execute("BEGIN");
             connection.Query("SELECT Name FROM GroupInfo");
             connection.Execute(update);
         }},
    };
    for (const Case& writeCase : cases) {
        test::OutsideWriteLock sqlite(path, "0.5", folder.File("sqlite3.out"));
        ASSERT_TRUE(sqlite.Held()) << writeCase.name;
        std::string error;
        try {
            writeCase.write();
        } catch (const DatabaseError& failure) {
            error = failure.what();
            EXPECT_TRUE(failure.IsBusy()) << writeCase.name;
        }
        EXPECT_EQ(error, "write data error: database is locked") << writeCase.name;
        EXPECT_EQ(sqlite.Wait(std::chrono::seconds(10)), 0) << writeCase.name;
    }
    database.Execute(update);
    EXPECT_EQ(database.Query("SELECT Name FROM GroupInfo WHERE GroupID='01'")[0].Text(0), "Hall");
}

TEST(DatabaseMutexTest, KnowsWhetherTheCallingThreadHoldsItOnce)
{
    DatabaseMutex mutex;
    EXPECT_FALSE(mutex.HeldOnceByThisThread());
    {
        const std::lock_guard outer(mutex);
        EXPECT_TRUE(mutex.HeldOnceByThisThread());
        {
            const std::lock_guard inner(mutex);
            EXPECT_FALSE(mutex.HeldOnceByThisThread());
        }
        EXPECT_TRUE(mutex.HeldOnceByThisThread());
        bool heldByOther = true;
        std::thread([&] { heldByOther = mutex.HeldOnceByThisThread() || mutex.try_lock(); }).join();
        EXPECT_FALSE(heldByOther);
    }
    EXPECT_FALSE(mutex.HeldOnceByThisThread());
    EXPECT_TRUE(mutex.try_lock());
    EXPECT_TRUE(mutex.HeldOnceByThisThread());
    mutex.unlock();
}

TEST_F(ConfigDatabaseTest, AFailedBackupIsReportedAndLeavesNoFile)
{
    MakeNewConfigFile(path, "secret");
    ConfigDatabase database(path);
    const std::string target = folder.File("no-such-folder/export.a");
    EXPECT_THROW(database.BackupTo(target), DatabaseError);
    EXPECT_FALSE(std::filesystem::exists(target));
}

TEST_F(ConfigDatabaseTest, NewFileBringsTheRequiredRowsAndRefusesToReplaceOne)
{
    MakeNewConfigFile(path, "pa'ss");
    ConfigDatabase database(path);

    const auto users = database.Query("SELECT * FROM SysUserInfo");
    ASSERT_EQ(users.size(), 1u);
    EXPECT_EQ(users[0].Text(0), kAdministratorUserID);
    // A salted hash of the password, never the password or its Base64 text.
    EXPECT_TRUE(users[0].Text(2).starts_with("$pbkdf2-sha256$")) << users[0].Text(2);
    EXPECT_EQ(CheckPassword("pa'ss", users[0].Text(2)), PasswordCheck::Match);
    EXPECT_EQ(users[0].Integer(3, -1), 0);
    EXPECT_TRUE(users[0].Flag(4));

    const auto groups = database.Query("SELECT * FROM GroupInfo");
    ASSERT_EQ(groups.size(), 16u);
    EXPECT_EQ(groups.front().Text(0), "01");
    EXPECT_EQ(groups.back().Text(0), "16");
    EXPECT_EQ(groups[0].ColumnCount(), 3u);

    const auto pbx = database.Query("SELECT * FROM PBXInfo");
    ASSERT_EQ(pbx.size(), 1u);
    EXPECT_EQ(pbx[0].ColumnCount(), 13u);
    EXPECT_EQ(pbx[0].Integer(1), 5060);
    EXPECT_EQ(pbx[0].Integer(5), 120);
    EXPECT_TRUE(pbx[0].Flag(12));

    EXPECT_EQ(ColumnCount(database, "DeviceLists"), 15u);
    struct stat info {};
    ASSERT_EQ(stat(path.c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0600u);

    EXPECT_THROW(MakeNewConfigFile(path, "other"), std::runtime_error);
    EXPECT_EQ(database.Query("SELECT UserPassword FROM SysUserInfo")[0].Text(0), users[0].Text(2));
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(folder.Path()), {}), 1);
}

TEST_F(ConfigDatabaseTest, NewFilePassesEveryUpgradeGainingOnlyTheProgramsOwnTables)
{
    MakeNewConfigFile(path, "secret");
    ConfigDatabase database(path);
    const auto tables = [&] {
        std::vector<std::string> names;
        for (const auto& row : database.Query("SELECT name FROM sqlite_master WHERE type='table' ORDER BY name"))
            names.push_back(row.Text(0));
        return names;
    };
    auto before = tables();
    ASSERT_TRUE(RunSchemaUpgrades(database, FirstOfMarch2024()));
    before.insert(before.end(), {"AtaList", "BroadcastLog", "SystemLogs"});
    std::sort(before.begin(), before.end());
    EXPECT_EQ(tables(), before);
    EXPECT_EQ(ColumnCount(database, "PlanToday"), 21u);
}

TEST_F(ConfigDatabaseTest, OldestLayoutIsBroughtUpToDateInOneRunAndASecondRunChangesNothing)
{
    MakeDatabase(path, ReadFixture("oldest-layout.sql"));
    ConfigDatabase database(path);
    ASSERT_TRUE(RunSchemaUpgrades(database, FirstOfMarch2024()));

    EXPECT_EQ(ColumnCount(database, "DMZ"), 8u);
    EXPECT_EQ(ColumnCount(database, "PlanDay"), 29u);
    EXPECT_EQ(ColumnCount(database, "PlanMonthy"), 23u);
    EXPECT_EQ(ColumnCount(database, "PlanNow"), 18u);
    EXPECT_EQ(ColumnCount(database, "PlanOne"), 20u);
    EXPECT_EQ(ColumnCount(database, "PlanToday"), 21u);
    for (const char* table : {"AtaList", "SystemLogs", "BroadcastLog"})
        EXPECT_TRUE(database.Query("SELECT * FROM " + std::string(table)).empty()) << table;

    // A peer that existed before the upgrade keeps each station's own volume.
    const auto peer = database.Query("SELECT * FROM DMZ");
    ASSERT_EQ(peer.size(), 1u);
    EXPECT_EQ(peer[0].Integer(6), 35);
    EXPECT_EQ(peer[0].Text(7), "true");

    const auto runDays = database.Query("SELECT RunDay FROM PlanMonthy ORDER BY LogID");
    EXPECT_EQ(runDays[0].Text(0), "05");
    EXPECT_EQ(runDays[1].Text(0), "15");

    for (const auto& row : database.Query("SELECT PlanDate FROM PlanToday"))
        EXPECT_EQ(row.Text(0), "2024/02/29");

    const std::string upgraded = Dump(database);
    ASSERT_TRUE(RunSchemaUpgrades(database, FirstOfMarch2024() + std::chrono::hours(24 * 40)));
    EXPECT_EQ(Dump(database), upgraded);
}

TEST_F(ConfigDatabaseTest, DefaultsOfTheTablesTheProgramMakesReadBackAsText)
{
    MakeDatabase(path, ReadFixture("oldest-layout.sql"));
    ConfigDatabase database(path);
    ASSERT_TRUE(RunSchemaUpgrades(database, FirstOfMarch2024()));

    database.Execute("INSERT INTO AtaList (CustomerNO, CustomerPwd) VALUES (?, ?)", {"801", "cHc="});
    const auto ata = database.Query("SELECT *, typeof(UseState), typeof(DefaultVolume) FROM AtaList");
    ASSERT_EQ(ata.size(), 1u);
    EXPECT_EQ(ata[0].Text(2), "true");
    EXPECT_EQ(ata[0].Integer(7), 5060);
    EXPECT_EQ(ata[0].Integer(9), 5060);
    EXPECT_EQ(ata[0].Integer(13), 5060);
    EXPECT_EQ(ata[0].Integer(16), 35);
    EXPECT_EQ(ata[0].Text(17), "true");
    EXPECT_EQ(ata[0].Text(18), "text");
    EXPECT_EQ(ata[0].Text(19), "text");

    database.Execute("INSERT INTO DMZ (HostAddr, HostName, UseState, NoteText) VALUES (?, ?, ?, ?)",
                     {"192.0.2.8", "Peer B", SqlBool(true), ""});
    EXPECT_EQ(database.Query("SELECT DefaultVolume FROM DMZ WHERE HostAddr = '192.0.2.8'")[0].Text(0), "true");
    database.Execute("INSERT INTO DeviceGroup (GroupID, CustomerNO) VALUES (?, ?)", {"01", "1001"});
    EXPECT_TRUE(database.Query("SELECT UseState FROM DeviceGroup")[0].Flag(0));
}

TEST_F(ConfigDatabaseTest, UpgradeStepsOnPartlyUpgradedFiles)
{
    MakeDatabase(path, ReadFixture("oldest-layout.sql"));
    ConfigDatabase database(path);
    // PlanOne already has its second and third music; PlanNow has not.
    database.Execute("ALTER TABLE PlanOne ADD PlanMusic2 VARCHAR");
    database.Execute("ALTER TABLE PlanOne ADD PlanMusic3 VARCHAR");
    EXPECT_TRUE(UpgradePlanMusicColumns(database));
    EXPECT_EQ(ColumnCount(database, "PlanOne"), 20u);
    EXPECT_EQ(ColumnCount(database, "PlanNow"), 18u);
    EXPECT_TRUE(UpgradePlanMusicColumns(database));

    // The tables the program makes keep their rows when they exist already.
    ASSERT_TRUE(CreateSystemLogsTable(database));
    database.Execute("INSERT INTO SystemLogs (UserName, ContentText) VALUES (?, ?)", {"admin", "kept"});
    EXPECT_TRUE(CreateSystemLogsTable(database));
    EXPECT_EQ(database.Query("SELECT ContentText FROM SystemLogs")[0].Text(0), "kept");
}

// A step that fails part-way leaves its table as it was, so the next start
// (which goes by the column count) tries it again instead of skipping it.
TEST_F(ConfigDatabaseTest, AFailedUpgradeStepChangesNothing)
{
    MakeDatabase(path, ReadFixture("oldest-layout.sql"));
    ConfigDatabase database(path);
    database.Execute("DROP TABLE DMZ");
    database.Execute("CREATE TABLE DMZ (HostIP VARCHAR, HostName VARCHAR, NoteText VARCHAR, EndMusic VARCHAR)");
    database.Execute("ALTER TABLE PlanOne RENAME COLUMN LogID TO PlanMusic3");

    EXPECT_FALSE(UpgradeDMZTable(database));
    EXPECT_FALSE(UpgradePlanMusicColumns(database));
    EXPECT_EQ(ColumnCount(database, "DMZ"), 4u);
    EXPECT_EQ(ColumnCount(database, "PlanOne"), 18u);
    EXPECT_EQ(ColumnCount(database, "PlanNow"), 18u); // the other tables are upgraded
}

TEST_F(ConfigDatabaseTest, UpgradeFailures)
{
    MakeDatabase(path, ReadFixture("oldest-layout.sql"));
    ConfigDatabase database(path);

    // A schedule table with fewer columns than the old layout fails the step,
    // but the other tables are still upgraded.
    database.Execute("DROP TABLE PlanDay");
    database.Execute("CREATE TABLE PlanDay (LogID INTEGER PRIMARY KEY AUTOINCREMENT, c2, c3, c4, c5, c6, c7, c8, c9, "
                     "c10, c11, c12, c13, c14, c15, c16, c17, c18, c19, c20, c21, c22, c23, c24, c25, c26)");
    EXPECT_FALSE(UpgradePlanMusicColumns(database));
    EXPECT_EQ(ColumnCount(database, "PlanDay"), 26u);
    EXPECT_EQ(ColumnCount(database, "PlanNow"), 18u);

    // PlanToday not yet at 20 columns cannot gain its date.
    TempFolder other;
    ConfigDatabase oldest(other.File("Config.a"));
    MakeDatabase(oldest.FilePath(), ReadFixture("oldest-layout.sql"));
    EXPECT_FALSE(UpgradePlanTodayDate(oldest, FirstOfMarch2024()));

    // Without DMZ the first step fails and the later steps do not run.
    database.Execute("DROP TABLE DMZ");
    EXPECT_FALSE(UpgradeDMZTable(database));
    EXPECT_FALSE(RunSchemaUpgrades(database, FirstOfMarch2024()));
    EXPECT_TRUE(database.Query("SELECT name FROM sqlite_master WHERE name='AtaList'").empty());

    // A missing file fails every step and stays missing.
    ConfigDatabase missing(folder.File("missing.a"));
    EXPECT_FALSE(RunSchemaUpgrades(missing, FirstOfMarch2024()));
    EXPECT_FALSE(PadPlanMonthyRunDay(missing));
    EXPECT_FALSE(std::filesystem::exists(missing.FilePath()));
}

// A start beside another program's open write transaction (a database
// browser with an unsaved edit): on a file with nothing to change every step
// only reads, so the upgrades pass without waiting and the file stays as it
// was. So in either journal mode, and for "BEGIN EXCLUSIVE" where it lets
// readers in (the WAL mode).
TEST_F(ConfigDatabaseTest, UpgradesWithNothingToChangePassBesideAnotherProgramsWriteTransaction)
{
    struct Case {
        const char* journal;
        const char* begin;
    };
    for (const Case& item : {Case{"DELETE", "BEGIN IMMEDIATE"}, Case{"WAL", "BEGIN IMMEDIATE"},
                             Case{"WAL", "BEGIN EXCLUSIVE"}}) {
        SCOPED_TRACE(std::string(item.journal) + ", " + item.begin);
        TempFolder caseFolder;
        MakeNewConfigFile(caseFolder.File("Config.a"), "secret");
        ConfigDatabase database(caseFolder.File("Config.a"));
        ASSERT_TRUE(RunSchemaUpgrades(database, FirstOfMarch2024()));
        database.Query("PRAGMA journal_mode=" + std::string(item.journal));
        database.Execute("INSERT INTO PlanMonthy (PlanName, RunDay) VALUES (?, ?)", {"Assembly", "15"});
        const std::string before = Dump(database);

        int waits = 0;
        bool passed = false;
        {
            test::OutsideWriteTransaction outside(database.FilePath(), item.begin);
            EXPECT_NO_THROW(passed = RunSchemaUpgrades(database, FirstOfMarch2024(),
                                                       {std::chrono::milliseconds(0), [&] { ++waits; }}));
        }
        EXPECT_TRUE(passed);
        EXPECT_EQ(waits, 0);
        EXPECT_EQ(Dump(database), before);
    }
}

// A step that has to write (a monthly row's one-digit day, the tables of the
// oldest layout) waits for another program's write transaction, says once
// that it waits, and goes on once the file is free; so does a step whose
// read "BEGIN EXCLUSIVE" keeps out of a file in the rollback journal mode.
TEST_F(ConfigDatabaseTest, AnUpgradeThatNeedsAHeldFileWaitsForItAndGoesOnOnceItIsFree)
{
    struct Case {
        const char* name;
        bool oldestLayout;
        const char* journal;
        const char* begin;
        const char* day;
        const char* dayAfter;
    };
    const Case cases[] = {
        {"a one-digit day", false, "DELETE", "BEGIN IMMEDIATE", "5", "05"},
        {"a one-digit day in the WAL mode", false, "WAL", "BEGIN EXCLUSIVE", "7", "07"},
        {"the oldest layout", true, "DELETE", "BEGIN IMMEDIATE", "9", "09"},
        {"nothing to change, readers kept out", false, "DELETE", "BEGIN EXCLUSIVE", "15", "15"},
    };
    for (const Case& item : cases) {
        SCOPED_TRACE(item.name);
        TempFolder caseFolder;
        ConfigDatabase database(caseFolder.File("Config.a"));
        if (item.oldestLayout) {
            MakeDatabase(database.FilePath(), ReadFixture("oldest-layout.sql"));
        } else {
            MakeNewConfigFile(database.FilePath(), "secret");
            ASSERT_TRUE(RunSchemaUpgrades(database, FirstOfMarch2024()));
        }
        database.Query("PRAGMA journal_mode=" + std::string(item.journal));
        database.Execute("INSERT INTO PlanMonthy (PlanName, RunDay) VALUES (?, ?)", {"Assembly", item.day});

        std::atomic<int> waits{0};
        test::OutsideWriteTransaction outside(database.FilePath(), item.begin);
        std::future<bool> upgraded = std::async(std::launch::async, [&] {
            return RunSchemaUpgrades(database, FirstOfMarch2024(), {std::chrono::minutes(1), [&] { ++waits; }});
        });
        ASSERT_TRUE(test::WaitFor([&] { return waits == 1; }));
        EXPECT_EQ(upgraded.wait_for(std::chrono::milliseconds(300)), std::future_status::timeout);
        outside.Release();

        EXPECT_TRUE(upgraded.get());
        EXPECT_EQ(waits, 1);
        EXPECT_EQ(database.Query("SELECT RunDay FROM PlanMonthy WHERE PlanName=?", {"Assembly"})[0].Text(0),
                  item.dayAfter);
        EXPECT_EQ(ColumnCount(database, "DMZ"), 8u);
        EXPECT_EQ(ColumnCount(database, "PlanToday"), 21u);
    }
}

// A file still held once the wait is over fails the upgrades with the lock's
// error, and the file is as it was: the next start tries again.
TEST_F(ConfigDatabaseTest, AFileStillHeldPastTheWaitFailsTheUpgradesWithTheLock)
{
    MakeDatabase(path, ReadFixture("oldest-layout.sql"));
    ConfigDatabase database(path);
    const std::string before = Dump(database);
    int waits = 0;
    test::OutsideWriteTransaction outside(path);
    try {
        RunSchemaUpgrades(database, FirstOfMarch2024(), {std::chrono::milliseconds(300), [&] { ++waits; }});
        ADD_FAILURE() << "the upgrades went on";
    } catch (const DatabaseError& error) {
        EXPECT_TRUE(error.IsBusy()) << error.what();
        EXPECT_NE(std::string(error.what()).find("database is locked"), std::string::npos) << error.what();
    }
    EXPECT_EQ(waits, 1);
    outside.Release();
    EXPECT_EQ(Dump(database), before);
}

// The program being stopped (SIGTERM) ends the wait for the file long before its limit.
TEST_F(ConfigDatabaseTest, AStopRequestedDuringTheWaitEndsIt)
{
    MakeDatabase(path, ReadFixture("oldest-layout.sql"));
    ConfigDatabase database(path);
    const std::string before = Dump(database);
    int waits = 0;
    const HeldFileWait wait{std::chrono::minutes(2), [&] { ++waits; }, [&] { return waits > 0; }};
    test::OutsideWriteTransaction outside(path);
    const auto start = std::chrono::steady_clock::now();
    EXPECT_THROW(RunSchemaUpgrades(database, FirstOfMarch2024(), wait), DatabaseError);
    EXPECT_LT(std::chrono::steady_clock::now() - start, wait.Limit / 2);
    outside.Release();
    EXPECT_EQ(Dump(database), before);
}
