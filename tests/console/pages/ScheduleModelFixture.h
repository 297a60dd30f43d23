#pragma once

#include "console/pages/FakeScheduleServices.h"
#include "console/pages/PageTestDatabase.h"
#include "console/pages/ScheduleEditorModel.h"
#include "support/WaveBytes.h"

#include <gtest/gtest.h>

#include <array>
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
    // A Save check's message, English and Chinese.
    using Refusal = std::array<const char*, 2>;
    static constexpr Refusal kBadTime{"Please enter the Enable Time's time as hh:nn:ss.", "預定時間的時間請以 hh:nn:ss 輸入"};
    static constexpr Refusal kBadPeriodDates{"Please enter the Period's dates as yyyy/mm/dd.",
                                             "有效期間的日期請以 yyyy/mm/dd 輸入"};

    // The page's `field` holding `refused`, as its masked edit hands over a
    // value typed half ("2::", the blanks left out) or impossible: Save refuses
    // it in both languages and leaves it there to mend. Mended to `mended`, the
    // new row holds it in the column of "<column> FROM <table>".
    void ExpectRefusedThenStored(std::string& field, const std::string& refused, const Refusal& refusal,
                                 const std::string& mended, const std::string& columnFrom)
    {
        SCOPED_TRACE(refused);
        NewForLobby();
        field = refused;
        ExpectCheck(0, refusal[0]);
        ExpectCheck(1, refusal[1]);
        EXPECT_EQ(field, refused);
        field = mended;
        EXPECT_EQ(LastResult(model.Save(0)).rfind("Successfully created.", 0), 0u);
        EXPECT_EQ(db.database.Query("SELECT " + columnFrom + " ORDER BY LogID DESC LIMIT 1")[0].Text(0), mended);
    }
    // A period that holds something other than a whole date is refused for
    // that, also when its texts compare as reversed; two whole dates are then
    // checked for their order, and a period in order is stored.
    template <typename Times>
    void ExpectPeriodDatesCheckedBeforeTheirOrder(Times& times, const Refusal& reversed)
    {
        struct Case {
            const char* start;
            const char* end;
            Refusal refusal;
        };
        const Case cases[] = {
            {"2031/02/29", "2028/02/29", kBadPeriodDates},
            {"2028//", "2028/02/29", kBadPeriodDates},
            {"2028/02/29", "2031/02/29", kBadPeriodDates},
            {"2028/02/29", "2028/02/28", reversed},
        };
        NewForLobby();
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(c.start) + " ~ " + c.end);
            times.StartDate = c.start;
            times.EndDate = c.end;
            ExpectCheck(0, c.refusal[0]);
            ExpectCheck(1, c.refusal[1]);
        }
        times.StartDate = "2028/02/28";
        times.EndDate = "2028/02/29";
        EXPECT_EQ(LastResult(model.Save(0)).rfind("Successfully created.", 0), 0u);
    }
    int FirstLogID() const { return model.Rows()[0].Stored.Integer(ScheduleEditorModel::LogIDColumn); }

    // A real wave file, as the Save checks want one.
    const std::string bell = WriteTempFile("bell.wav", PcmWave(std::vector<int16_t>(800)));
    PageTestDatabase db;
    FakeScheduleServices services{db.database};
    Model model{services};
};

} // namespace zelmora::test
