#include "console/pages/PlanDayModel.h"
#include "console/pages/PlanMonthyModel.h"
#include "console/pages/PlanNowModel.h"
#include "console/pages/PlanOneModel.h"
#include "console/pages/PlanTodayModel.h"

#include "console/pages/ScheduleModelFixture.h"
#include "support/OutsideWriteLock.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>

namespace zelmora {
namespace {

// The table each page writes, where the test's trigger refuses the write.
const char* RefusedWriteTable(const PlanOneModel&) { return "PlanOne"; }
const char* RefusedWriteTable(const PlanDayModel&) { return "PlanDay"; }
const char* RefusedWriteTable(const PlanMonthyModel&) { return "PlanMonthy"; }
const char* RefusedWriteTable(const PlanTodayModel&) { return "PlanToday"; }
const char* RefusedWriteTable(const PlanNowModel&) { return "PlanNow"; }

template <typename Model>
class ScheduleRefusedWriteTest : public test::ScheduleModelFixture<Model> {
protected:
    // The database refuses every `statement` (INSERT or UPDATE) on the page's table, as a locked file does.
    void Refuse(const std::string& statement)
    {
        this->db.database.Execute(std::string("CREATE TRIGGER refuse_write BEFORE ") + statement + " ON " +
                                  RefusedWriteTable(this->model) +
                                  " BEGIN SELECT RAISE(ABORT,'database is locked'); END");
    }
    void Allow() { this->db.database.Execute("DROP TRIGGER refuse_write"); }
    // Saves and returns the result text without the conflict tips after it.
    std::string SaveResult()
    {
        std::string result = this->LastResult(this->model.Save(0));
        result.erase(result.find(" Tips") == std::string::npos ? result.size() : result.find(" Tips"));
        result.erase(result.find_last_not_of(' ') + 1);
        return result;
    }
    // Selects the grid row of the schedule named `name`; false when the grid has none.
    bool SelectNamed(const std::string& name)
    {
        const auto& rows = this->model.Rows();
        for (size_t row = 0; row < rows.size(); ++row) {
            if (rows[row].Stored.Text(ScheduleEditorModel::PlanNameColumn) == name)
                return this->model.SelectRow(static_cast<int>(row));
        }
        return false;
    }
    std::vector<std::string> StoredNames()
    {
        std::vector<std::string> names;
        for (const DatabaseRow& row : this->db.database.Query(std::string("SELECT PlanName FROM ") +
                                                              RefusedWriteTable(this->model) + " ORDER BY LogID"))
            names.push_back(row.Text(0));
        return names;
    }
};

using ScheduleKinds = ::testing::Types<PlanOneModel, PlanDayModel, PlanMonthyModel, PlanTodayModel, PlanNowModel>;
TYPED_TEST_SUITE(ScheduleRefusedWriteTest, ScheduleKinds);

// A write the database refuses leaves the page adding or modifying what was
// typed, so the next Save stores it where it was meant to go, never over
// another row; Modify always starts from the row as stored.
TYPED_TEST(ScheduleRefusedWriteTest, ARefusedWriteKeepsTheEditingAndNeverReachesAnotherRow)
{
    auto& model = this->model;
    this->NewForLobby();
    model.Editor().PlanName = "Stored";
    ASSERT_EQ(this->SaveResult(), "Successfully created.");

    this->NewForLobby();
    model.Editor().PlanName = "Typed";
    this->Refuse("INSERT");
    EXPECT_EQ(this->SaveResult(), "write data error: database is locked");
    EXPECT_EQ(model.Modes().Mode(), EditorMode::New);
    EXPECT_EQ(model.Editor().PlanName, "Typed");
    EXPECT_EQ(model.TargetIDs(), "01");
    model.Modify(); // not while adding
    EXPECT_EQ(model.Modes().Mode(), EditorMode::New);
    this->Allow();
    EXPECT_EQ(this->SaveResult(), "Successfully created.");
    EXPECT_EQ(this->StoredNames(), (std::vector<std::string>{"Stored", "Typed"}));

    ASSERT_TRUE(this->SelectNamed("Stored"));
    model.Modify();
    const std::string key = model.Modes().EditKey();
    model.Editor().PlanName = "Changed";
    this->Refuse("UPDATE");
    EXPECT_EQ(this->SaveResult(), "write data error: database is locked");
    EXPECT_EQ(model.Modes().Mode(), EditorMode::Modify);
    EXPECT_EQ(model.Modes().EditKey(), key);
    EXPECT_EQ(model.Editor().PlanName, "Changed");
    this->Allow();
    EXPECT_EQ(this->SaveResult(), "Successfully modified.");
    EXPECT_EQ(this->StoredNames(), (std::vector<std::string>{"Changed", "Typed"}));

    // Whatever the editor holds in browse mode, Modify shows the stored row.
    ASSERT_TRUE(this->SelectNamed("Typed"));
    model.Editor().PlanName = "Left over";
    model.Editor().PlanMusic = "left-over.wav";
    model.Modify();
    EXPECT_EQ(model.Editor().PlanName, "Typed");
    EXPECT_EQ(model.Editor().PlanMusic, this->bell);
}

// Another program (the sqlite3 program beside the running one) holds a write
// lock on the file for longer than a Save waits: the Save says the database
// is locked and keeps what was typed, and the next Save, once the lock is let
// go, stores it.
using ScheduleSaveDuringAnOutsideLockTest = test::ScheduleModelFixture<PlanOneModel>;

TEST_F(ScheduleSaveDuringAnOutsideLockTest, SaysTheDatabaseIsLockedAndKeepsTheTyping)
{
    db.database.GetKeptConnection().Open(); // WAL mode, as in the running program
    NewForLobby();
    model.Editor().PlanName = "Typed";
    test::OutsideWriteLock sqlite(db.database.FilePath(), "2", db.database.FilePath() + ".sqlite3.out");
    ASSERT_TRUE(sqlite.Held());
    EXPECT_THAT(LastResult(model.Save(0)), ::testing::StartsWith("write data error: database is locked"));
    EXPECT_EQ(model.Modes().Mode(), EditorMode::New);
    EXPECT_EQ(model.Editor().PlanName, "Typed");
    EXPECT_EQ(model.TargetIDs(), "01");
    ASSERT_EQ(sqlite.Wait(std::chrono::seconds(10)), 0);
    EXPECT_THAT(LastResult(model.Save(0)), ::testing::StartsWith("Successfully created."));
    EXPECT_EQ(db.database.Query("SELECT PlanName FROM PlanOne")[0].Text(0), "Typed");
}

} // namespace
} // namespace zelmora
