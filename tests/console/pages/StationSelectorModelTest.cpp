#include "console/pages/StationSelectorModel.h"

#include "console/pages/PageTestDatabase.h"

#include <gtest/gtest.h>

namespace zelmora {
namespace {

std::vector<std::string> IDs(const std::vector<ChooserEntry>& entries)
{
    std::vector<std::string> ids;
    for (const ChooserEntry& entry : entries)
        ids.push_back(entry.ID);
    return ids;
}

class StationSelectorModelTest : public ::testing::Test {
protected:
    StationSelectorModelTest()
    {
        db.AddStation("20003", "Car park");
        db.AddStation("20001", "");
        db.AddStation("20002", "Gate");
    }

    test::PageTestDatabase db;
    StationSelectorModel model{db.database};
};

TEST_F(StationSelectorModelTest, TheInitialIdsStandOnTheLeftInTableOrder)
{
    model.Open({"PlanOneSheet", TargetType::Group, "03,01,99"});
    EXPECT_TRUE(model.Show().empty());
    EXPECT_EQ(IDs(model.Selected()), (std::vector<std::string>{"01", "03"}));
    EXPECT_EQ(model.Unselected().size(), 14u);
    EXPECT_EQ(model.SelectedCaption(0), "Selected Groups:");
    EXPECT_EQ(model.UnselectedCaption(1), "可選群組:");
    // An ID the table no longer has is dropped by confirming.
    EXPECT_EQ(model.Confirm().IDs, "01,03");
}

TEST_F(StationSelectorModelTest, ConfirmSortsByIdAndNamesTargetsWithoutNameByTheirId)
{
    model.Open({"PlanOneSheet", TargetType::Station, ""});
    model.Show();
    EXPECT_EQ(IDs(model.Unselected()), (std::vector<std::string>{"20003", "20001", "20002"}));
    EXPECT_EQ(model.Unselected()[1].ShownText(), "20001");
    EXPECT_EQ(model.SelectedCaption(1), "已選廣播點:");
    model.Select({0, 1}); // 20003 and 20001, moved together in list order
    EXPECT_EQ(IDs(model.Selected()), (std::vector<std::string>{"20003", "20001"}));
    EXPECT_EQ(IDs(model.Unselected()), (std::vector<std::string>{"20002"}));
    const ChosenTargets chosen = model.Confirm();
    EXPECT_EQ(chosen.IDs, "20001,20003");
    EXPECT_EQ(chosen.Names, "20001,Car park");

    model.Unselect({1});
    EXPECT_EQ(IDs(model.Unselected()), (std::vector<std::string>{"20002", "20001"}));
    // Reopening forgets what was moved and not confirmed.
    model.Show();
    EXPECT_TRUE(model.Selected().empty());
    EXPECT_EQ(model.Confirm().IDs, "");
}

TEST_F(StationSelectorModelTest, AFailedLoadLeavesBothListsEmptyAndRefusesConfirm)
{
    model.Open({"PlanOneSheet", TargetType::Station, "20001"});
    model.Show();
    EXPECT_TRUE(model.CanConfirm());
    db.database.Execute("DROP TABLE DeviceLists");
    const PageMessages messages = model.Show();
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages[0].text.rfind("get data error: ", 0), 0u);
    EXPECT_TRUE(model.Selected().empty());
    EXPECT_TRUE(model.Unselected().empty());
    EXPECT_FALSE(model.CanConfirm());
}

} // namespace
} // namespace zelmora
