#include "registration/ContactWriter.h"

#include "registration/RegistrarTestDatabase.h"
#include "registration/RegistrarTestSupport.h"
#include "support/OutsideWriteLock.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace zelmora::test {
namespace {

using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::Pair;
using ::testing::UnorderedElementsAre;

// Stations 1001..1004, a writer over them, and what it sent: each answer with
// the station's HostInfo as a separate connection read it when the answer went out.
class ContactWriterTest : public ::testing::Test {
protected:
    ContactWriterTest()
    {
        database.AddStations(1001, 4);
        database.Console().SetUdpSendRoutine([this](const std::string&, const std::string& message, int) {
            const std::string customerNO = message.substr(message.find(' ') + 1);
            std::string host = "<unreadable>";
            try {
                host = RegistrarTestDatabase::ContactColumns(database.Database(), customerNO)["HostInfo"];
            } catch (const std::exception&) {
            }
            const std::lock_guard guard(m_lock);
            m_answers.emplace_back(message, host);
        });
        writer = MakeWriter();
    }

    std::unique_ptr<ContactWriter> MakeWriter()
    {
        auto made = std::make_unique<ContactWriter>(database.Console(),
                                                    [this](ContactWriteFailure failure, const std::string& message) {
                                                        const std::lock_guard guard(m_lock);
                                                        m_failures.emplace_back(failure, message);
                                                    },
                                                    transactions);
        made->Start();
        return made;
    }

    static ContactRowWrite Row(const std::string& customerNO)
    {
        ContactRowWrite row;
        row.sql = "UPDATE DeviceLists SET HostInfo=? WHERE CustomerNO=?";
        row.values = {"10.0.0." + customerNO.substr(2), customerNO};
        row.address = "192.168.1.10";
        row.port = 5062;
        row.answer = "200 " + customerNO;
        row.failureAnswer = "500 " + customerNO;
        return row;
    }

    bool WaitUntilAnswered()
    {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (writer->GetUnansweredCount() != 0 && std::chrono::steady_clock::now() < deadline)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        return writer->GetUnansweredCount() == 0;
    }

    std::vector<std::pair<std::string, std::string>> Answers()
    {
        const std::lock_guard guard(m_lock);
        return m_answers;
    }

    std::vector<std::pair<ContactWriteFailure, std::string>> Failures()
    {
        const std::lock_guard guard(m_lock);
        return m_failures;
    }

    void ClearRecords()
    {
        const std::lock_guard guard(m_lock);
        m_answers.clear();
        m_failures.clear();
    }

    RegistrarTestDatabase database;
    RegisterTransactionTable transactions;
    std::unique_ptr<ContactWriter> writer;

private:
    std::mutex m_lock;
    std::vector<std::pair<std::string, std::string>> m_answers;
    std::vector<std::pair<ContactWriteFailure, std::string>> m_failures;
};

// While the lock is held the first row waits alone in the writer and the other
// three gather behind it; those three are then written in one go. One of them
// cannot be written: only its station gets the 500, and every 200 leaves when
// its row can already be read.
TEST_F(ContactWriterTest, RowsThatGatherAreWrittenTogetherAndABadRowCostsOnlyItsStationA500)
{
    database.Database().Execute("CREATE TRIGGER refuse BEFORE UPDATE ON DeviceLists WHEN old.CustomerNO='1003' "
                                "BEGIN SELECT RAISE(ABORT, 'read only'); END");
    LockHeldElsewhere held(database.Database().DatabaseLock());
    for (const char* customerNO : {"1001", "1002", "1003", "1004"})
        writer->Submit(Row(customerNO));
    EXPECT_EQ(writer->GetUnansweredCount(), 4);
    EXPECT_TRUE(Answers().empty());
    held.Release();

    ASSERT_TRUE(WaitUntilAnswered());
    EXPECT_THAT(Answers(), UnorderedElementsAre(Pair("200 1001", "10.0.0.01"), Pair("200 1002", "10.0.0.02"),
                                                Pair("500 1003", ""), Pair("200 1004", "10.0.0.04")));
    const auto failures = Failures();
    ASSERT_EQ(failures.size(), 1u);
    EXPECT_EQ(failures[0].first, ContactWriteFailure::Write);
    EXPECT_THAT(failures[0].second, HasSubstr("read only"));
}

TEST_F(ContactWriterTest, AFileThatCannotBeOpenedAnswersEveryRowA500)
{
    const std::string path = database.Database().FilePath();
    ASSERT_EQ(std::rename(path.c_str(), (path + ".away").c_str()), 0);
    std::filesystem::create_directory(path);
    database.Database().GetKeptConnection().Close();
    writer->Submit(Row("1001"));
    writer->Submit(Row("1002"));

    ASSERT_TRUE(WaitUntilAnswered());
    EXPECT_THAT(Answers(), ElementsAre(Pair("500 1001", "<unreadable>"), Pair("500 1002", "<unreadable>")));
    const auto failures = Failures();
    ASSERT_FALSE(failures.empty());
    for (const auto& failure : failures)
        EXPECT_EQ(failure.first, ContactWriteFailure::Open);
}

// Another program's write lock on the file: a row waits up to its own second
// for it, the database lock free meanwhile, and the rows that arrive later
// wait their own second, not behind the first one's wait. A lock let go within
// that second costs only the wait; one held longer gives every station its
// 500 while the lock is still held.
TEST_F(ContactWriterTest, EachRowWaitsItsOwnSecondForAnotherProgramsLock)
{
    database.Database().GetKeptConnection().Open(); // WAL mode, as in the running program
    struct Case {
        const char* hold;
        bool written;
    };
    for (const Case& lockCase : {Case{"0.3", true}, Case{"3", false}}) {
        SCOPED_TRACE(lockCase.hold);
        database.Database().Execute("UPDATE DeviceLists SET HostInfo=''");
        writer = MakeWriter();
        const std::string path = database.Database().FilePath();
        OutsideWriteLock sqlite(path, lockCase.hold, path + ".sqlite3.out");
        ASSERT_TRUE(sqlite.Held());
        writer->Submit(Row("1001"));
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
        for (const char* customerNO : {"1002", "1003", "1004"})
            writer->Submit(Row(customerNO));
        ASSERT_TRUE(WaitUntilAnswered());
        if (lockCase.written) {
            EXPECT_THAT(Answers(),
                        UnorderedElementsAre(Pair("200 1001", "10.0.0.01"), Pair("200 1002", "10.0.0.02"),
                                             Pair("200 1003", "10.0.0.03"), Pair("200 1004", "10.0.0.04")));
            EXPECT_TRUE(Failures().empty());
        } else {
            EXPECT_FALSE(sqlite.Ended()) << "the stations waited for the whole lock";
            EXPECT_THAT(Answers(), UnorderedElementsAre(Pair("500 1001", ""), Pair("500 1002", ""),
                                                        Pair("500 1003", ""), Pair("500 1004", "")));
            const auto failures = Failures();
            EXPECT_EQ(failures.size(), 4u);
            for (const auto& failure : failures)
                EXPECT_EQ(failure, std::make_pair(ContactWriteFailure::Write,
                                                  std::string("write data error: database is locked")));
        }
        EXPECT_EQ(sqlite.Wait(std::chrono::seconds(10)), 0);
        writer.reset();
        ClearRecords();
    }
}

// Nothing a worker handed over is lost when the writer stops: the rows still
// waiting are written and answered by the thread that stops it.
TEST_F(ContactWriterTest, RowsStillWaitingWhenItStopsAreWrittenAndAnswered)
{
    LockHeldElsewhere held(database.Database().DatabaseLock());
    for (const char* customerNO : {"1001", "1002", "1003"})
        writer->Submit(Row(customerNO));
    std::thread stopper([this] { writer.reset(); });
    held.Release();
    stopper.join();

    EXPECT_THAT(Answers(), UnorderedElementsAre(Pair("200 1001", "10.0.0.01"), Pair("200 1002", "10.0.0.02"),
                                                Pair("200 1003", "10.0.0.03")));
    EXPECT_TRUE(Failures().empty());
}

} // namespace
} // namespace zelmora::test
