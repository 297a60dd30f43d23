#pragma once

#include "console/pages/FakeScheduleServices.h"
#include "console/pages/PageTestDatabase.h"
#include "console/pages/ScheduleEditorModel.h"
#include "support/WaveBytes.h"

#include <gtest/gtest.h>

#include <string>

namespace zelmora::test {

// A schedule page's model over a real "Config.a" in which group 01 is "Lobby"
// with station 20001 as its member, loaded.
template <typename Model>
class ScheduleModelFixture : public ::testing::Test {
protected:
    ScheduleModelFixture()
    {
        db.database.Execute("UPDATE GroupInfo SET Name='Lobby' WHERE GroupID='01'");
        db.AddStation("20001", "Gate");
        db.AddMember("01", "20001");
        model.Load();
    }

    // New with group 01 chosen and sound file 1 filled in.
    void NewForLobby()
    {
        model.New();
        model.TakeChosenTargets(TargetType::Group, "01", "Lobby");
        model.Editor().PlanMusic = bell;
    }
    static std::string LastResult(const PageMessages& messages) { return messages.empty() ? "" : messages.back().text; }
    // Save refused with `text` in `language`, the page still adding or modifying.
    void ExpectCheck(int language, const std::string& text)
    {
        const EditorMode mode = model.Modes().Mode();
        const PageMessages messages = model.Save(language);
        ASSERT_EQ(messages.size(), 1u);
        EXPECT_EQ(messages[0].kind, PageMessage::Kind::Check);
        EXPECT_EQ(messages[0].text, text);
        EXPECT_EQ(model.Modes().Mode(), mode);
    }
    int FirstLogID() const { return model.Rows()[0].Stored.Integer(ScheduleEditorModel::LogIDColumn); }

    // A real wave file, as the Save checks want one.
    const std::string bell = WriteTempFile("bell.wav", PcmWave(std::vector<int16_t>(800)));
    PageTestDatabase db;
    FakeScheduleServices services{db.database};
    Model model{services};
};

} // namespace zelmora::test
