#include "config/ConfigDatabase.h"
#include "config/DatabaseError.h"
#include "config/NewConfigFile.h"

#include "support/OutsideWriteTransaction.h"
#include "support/TempFolder.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>

using namespace zelmora;
using zelmora::test::TempFolder;
using ::testing::StartsWith;

namespace {

const std::string kFindStation = "SELECT CustomerNO FROM DeviceLists WHERE CustomerNO=?";

void AddStation(ConfigDatabase& database, const std::string& customerNO)
{
    database.Execute("INSERT INTO DeviceLists (CustomerNO,CustomerPwd,UseState) VALUES (?,'','true')", {customerNO});
}

class KeptDatabaseConnectionTest : public ::testing::Test {
protected:
    KeptDatabaseConnectionTest() { MakeNewConfigFile(folder.File("Config.a"), "admin-test"); }

    KeptDatabaseConnection& Kept() { return database.GetKeptConnection(); }

    TempFolder folder;
    ConfigDatabase database{folder.File("Config.a")};
};

} // namespace

TEST_F(KeptDatabaseConnectionTest, FirstUseSwitchesTheFileToTheWriteAheadLog)
{
    EXPECT_EQ(database.Query("PRAGMA journal_mode")[0].Text(0), "delete");
    EXPECT_TRUE(Kept().Query(kFindStation, {"1001"}).empty());
    EXPECT_EQ(database.Query("PRAGMA journal_mode")[0].Text(0), "wal");
    EXPECT_EQ(Kept().Query("PRAGMA synchronous")[0].Text(0), "1"); // NORMAL
}

// A station changed by another page counts at its next REGISTER.
TEST_F(KeptDatabaseConnectionTest, EachSideSeesWhatTheOtherCommitted)
{
    EXPECT_TRUE(Kept().Query(kFindStation, {"1001"}).empty());
    AddStation(database, "1001");
    EXPECT_EQ(Kept().Query(kFindStation, {"1001"}).size(), 1u);

    Kept().Execute("UPDATE DeviceLists SET HostInfo=? WHERE CustomerNO=?", {"10.0.0.9", "1001"});
    EXPECT_EQ(database.Query("SELECT HostInfo FROM DeviceLists WHERE CustomerNO='1001'")[0].Text(0), "10.0.0.9");
}

// An imported configuration replaces the file, together with its log files.
TEST_F(KeptDatabaseConnectionTest, ReplacedFileIsOpenedAgain)
{
    AddStation(database, "1001");
    ASSERT_EQ(Kept().Query(kFindStation, {"1001"}).size(), 1u);
    MakeNewConfigFile(folder.File("Imported.a"), "admin-test");
    ConfigDatabase imported(folder.File("Imported.a"));
    AddStation(imported, "2002");
    {
        const std::lock_guard guard(database.DatabaseLock());
        std::filesystem::remove(folder.File("Config.a-wal"));
        std::filesystem::remove(folder.File("Config.a-shm"));
        std::filesystem::rename(folder.File("Imported.a"), folder.File("Config.a"));
    }

    EXPECT_TRUE(Kept().Query(kFindStation, {"1001"}).empty());
    EXPECT_EQ(Kept().Query(kFindStation, {"2002"}).size(), 1u);
}

TEST_F(KeptDatabaseConnectionTest, MissingFileIsTheOpenErrorUntilItExists)
{
    ConfigDatabase missing(folder.File("Missing.a"));
    EXPECT_THROW(
        {
            try {
                missing.GetKeptConnection().Query(kFindStation, {"1001"});
            } catch (const DatabaseError& error) {
                EXPECT_THAT(error.what(), StartsWith("Cannot open file error: "));
                throw;
            }
        },
        DatabaseError);
    EXPECT_FALSE(std::filesystem::exists(folder.File("Missing.a")));

    MakeNewConfigFile(folder.File("Missing.a"), "admin-test");
    EXPECT_TRUE(missing.GetKeptConnection().Query(kFindStation, {"1001"}).empty());
}

// A failed statement must not keep a transaction open: with the log, that
// would lock every other writer out.
TEST_F(KeptDatabaseConnectionTest, FailedStatementsLeaveNothingBehind)
{
    AddStation(database, "1001");
    database.Execute("CREATE TRIGGER refuse BEFORE UPDATE ON DeviceLists BEGIN SELECT RAISE(ABORT, 'read only'); END");
    const std::string update = "UPDATE DeviceLists SET HostInfo=? WHERE CustomerNO=?";
    try {
        Kept().Execute(update, {"10.0.0.9", "1001"});
        ADD_FAILURE() << "the trigger did not refuse";
    } catch (const DatabaseError& error) {
        EXPECT_THAT(error.what(), StartsWith("write data error: read only"));
    }
    EXPECT_THROW(Kept().Execute(update, {"10.0.0.9"}), DatabaseError);
    EXPECT_THROW(Kept().Execute("DELETE FROM AtaList; DELETE FROM DeviceLists"), DatabaseError);
    EXPECT_THROW(Kept().Query("SELECT nothing FROM nowhere"), DatabaseError);

    database.Execute("DROP TRIGGER refuse");
    AddStation(database, "1002");
    Kept().Execute(update, {"10.0.0.9", "1001"});
    EXPECT_EQ(database.Query("SELECT count(*) FROM DeviceLists WHERE HostInfo='10.0.0.9'")[0].Text(0), "1");
}

// Another program holding the file when the program first uses it only puts
// the switch to the log off: the statements go through meanwhile, and the
// first call after it lets go switches, or after the program's own
// transaction open then ends.
TEST_F(KeptDatabaseConnectionTest, AnotherProgramsLockAtTheFirstUsePutsTheSwitchToTheLogOff)
{
    {
        test::OutsideWriteTransaction outside(folder.File("Config.a"));
        EXPECT_TRUE(Kept().Query(kFindStation, {"1001"}).empty());
        EXPECT_TRUE(Kept().Query(kFindStation, {"1001"}).empty());
        EXPECT_FALSE(std::filesystem::exists(folder.File("Config.a-shm")));
        Kept().Execute("BEGIN");
    }
    EXPECT_TRUE(Kept().Query(kFindStation, {"1001"}).empty());
    Kept().Execute("COMMIT");
    EXPECT_EQ(database.Query("PRAGMA journal_mode")[0].Text(0), "delete");
    EXPECT_TRUE(Kept().Query(kFindStation, {"1001"}).empty());
    EXPECT_EQ(database.Query("PRAGMA journal_mode")[0].Text(0), "wal");
    EXPECT_TRUE(std::filesystem::exists(folder.File("Config.a-shm")));
}
