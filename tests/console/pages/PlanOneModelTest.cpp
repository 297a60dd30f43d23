#include "console/pages/PlanOneModel.h"

#include "console/pages/FakeScheduleServices.h"
#include "console/pages/PageTestDatabase.h"
#include "support/WaveBytes.h"

#include <gtest/gtest.h>

#include <array>
#include <functional>

namespace zelmora {
namespace {

// The specific-date page's rules over a real "Config.a"; groups 01 "Lobby"
// and 02 "Hall A" with stations 20001 "Gate" and 20002 (without a name) as their members.
class PlanOneModelTest : public ::testing::Test {
protected:
    PlanOneModelTest()
    {
        db.database.Execute("UPDATE GroupInfo SET Name='Lobby' WHERE GroupID='01'");
        db.database.Execute("UPDATE GroupInfo SET Name='Hall A' WHERE GroupID='02'");
        db.AddStation("20001", "Gate");
        db.AddStation("20002", "");
        db.AddMember("01", "20001");
        db.AddMember("02", "20002");
        model.Load();
    }

    // New with groups 01 and 02 chosen and file 1 filled in.
    void NewWithTargets()
    {
        model.New();
        model.TakeChosenTargets(TargetType::Group, "01,02", "Lobby,Hall A");
        model.Editor().PlanMusic = bell;
    }
    DatabaseRows PlanOneRows()
    {
        return db.database.Query("SELECT PlanName,PlanDateTime,TargetType,TargetID,UseState,RunDateTime,Volume,"
                                 "DefaultVolume,PlaySource,MicrophoneSource,PlanMusic,PlayMicrophoneTime,LogID "
                                 "FROM PlanOne ORDER BY LogID");
    }
    std::string LastResult(const PageMessages& messages)
    {
        return messages.empty() ? "" : messages.back().text;
    }

    // A real wave file, as the Save checks want one.
    const std::string bell = test::WriteTempFile("bell.wav", test::PcmWave(std::vector<int16_t>(800)));
    test::PageTestDatabase db;
    test::FakeScheduleServices services{db.database};
    PlanOneModel model{services};
};

TEST_F(PlanOneModelTest, AnEmptyTableResetsTheEditorAndRefusesRowActions)
{
    EXPECT_TRUE(model.Rows().empty());
    EXPECT_EQ(model.Editor().Volume, 34);
    EXPECT_EQ(model.Editor().PlayMicrophoneTime, 30);
    EXPECT_EQ(model.Times().Date, "");
    EXPECT_EQ(model.Times().Time, "00:00:00");
    model.Modify();
    EXPECT_FALSE(model.Modes().Editing());
    EXPECT_TRUE(model.Delete(0).empty());
}

TEST_F(PlanOneModelTest, SaveChecksRunInOrderAndAFailedCheckKeepsTheMode)
{
    model.New();
    EXPECT_EQ(model.Times().Date, "2026/12/14");
    EXPECT_EQ(model.Times().Time, "09:30:15");
    EXPECT_EQ(model.CaptureDevices(), services.captureDevices);

    struct Step {
        std::function<void()> change;
        const char* english;
        const char* chinese;
    };
    const std::vector<Step> steps{
        {[] {}, "Please choose a Broadcast. Object.", "不能沒有廣播對象"},
        // A name typed into the edit is no target: only the chooser sets IDs.
        {[&] { model.Editor().GroupNames = "typed"; }, "Please choose a Broadcast. Object.", "不能沒有廣播對象"},
        {[&] { model.TakeChosenTargets(TargetType::Group, "01", "Lobby"); }, "Please enter a Identity Contents.",
         "不能沒有播放音"},
        {[&] { model.Editor().Source = PlaySource::Microphone; }, "Please pick up a Microphone source.",
         "不能沒有選擇音效裝置音源"},
        {[&] {
             model.Editor().Source = PlaySource::File;
             model.Editor().PlanMusic3 = test::WriteTempFile("only-three.wav", test::PcmWave({1, 2}));
             model.Times().Date = "";
         },
         "Please enter the Enable Time's date as yyyy/mm/dd.", "預定時間的日期請以 yyyy/mm/dd 輸入"},
        {[&] { model.Times().Date = "2026/02/29"; }, "Please enter the Enable Time's date as yyyy/mm/dd.",
         "預定時間的日期請以 yyyy/mm/dd 輸入"},
        {[&] {
             model.Times().Date = "2028/02/29";
             model.Times().Time = "8:00:00";
         },
         "Please enter the Enable Time's time as hh:nn:ss.", "預定時間的時間請以 hh:nn:ss 輸入"},
        {[&] { model.Times().Time = "24:00:00"; }, "Please enter the Enable Time's time as hh:nn:ss.",
         "預定時間的時間請以 hh:nn:ss 輸入"},
    };
    for (const Step& step : steps) {
        step.change();
        for (int language : {0, 1}) {
            const PageMessages messages = model.Save(language);
            ASSERT_EQ(messages.size(), 1u);
            EXPECT_EQ(messages[0].kind, PageMessage::Kind::Check);
            EXPECT_EQ(messages[0].text, language == 1 ? step.chinese : step.english);
        }
        EXPECT_EQ(model.Modes().Mode(), EditorMode::New);
    }
    EXPECT_TRUE(PlanOneRows().empty());

    model.Times().Time = "23:59:59";
    EXPECT_EQ(LastResult(model.Save(0)), "Successfully created. ");
    EXPECT_EQ(PlanOneRows().size(), 1u);
}

// What the masked fields hand over when typing stopped half way ("2::", the
// blanks left out) or made no date or time is refused in both languages and
// kept to mend; its valid neighbour is then stored as typed.
TEST_F(PlanOneModelTest, AHalfTypedOrImpossibleDateOrTimeIsRefusedAndKeptToMend)
{
    using Refusal = std::array<const char*, 2>; // English, Chinese
    const Refusal badDate{"Please enter the Enable Time's date as yyyy/mm/dd.", "預定時間的日期請以 yyyy/mm/dd 輸入"};
    const Refusal badTime{"Please enter the Enable Time's time as hh:nn:ss.", "預定時間的時間請以 hh:nn:ss 輸入"};
    struct Case {
        PlanOneTimes refused;
        Refusal refusal;
        PlanOneTimes mended;
    };
    const Case cases[] = {
        {{"2027/13/01", "20:04:00"}, badDate, {"2027/12/01", "20:04:00"}},
        {{"2027/04/31", "20:04:00"}, badDate, {"2027/04/30", "20:04:00"}},
        {{"2027//", "20:04:00"}, badDate, {"2027/01/01", "20:04:00"}},
        {{"2027/12/01", "25:00:00"}, badTime, {"2027/12/01", "23:59:59"}},
        {{"2027/12/01", "2::"}, badTime, {"2027/12/01", "20:00:00"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.refused.Date + " " + c.refused.Time);
        NewWithTargets();
        model.Times() = c.refused;
        for (int language : {0, 1}) {
            const PageMessages messages = model.Save(language);
            ASSERT_EQ(messages.size(), 1u);
            EXPECT_EQ(messages[0].text, c.refusal[static_cast<size_t>(language)]);
            EXPECT_EQ(model.Modes().Mode(), EditorMode::New);
            EXPECT_EQ(model.Times().Date, c.refused.Date);
            EXPECT_EQ(model.Times().Time, c.refused.Time);
        }
        model.Times() = c.mended;
        EXPECT_EQ(LastResult(model.Save(0)).rfind("Successfully created.", 0), 0u);
        EXPECT_EQ(PlanOneRows().back().Text(1), c.mended.Date + " " + c.mended.Time);
    }
}

TEST_F(PlanOneModelTest, NewStoresEveryFieldAndSelectsTheNewRow)
{
    NewWithTargets();
    ScheduleEditor& e = model.Editor();
    e.PlanName = "O'Neil's bell";
    e.Source = PlaySource::Microphone;
    e.MicrophoneSource = "hw:CARD=PCH,DEV=0";
    e.Volume = 50; // stored although the default-volume radio is on
    e.PlayMicrophoneTime = 43200;
    model.Times() = {"2026/12/24", "18:00:00"};
    EXPECT_EQ(LastResult(model.Save(0)), "Successfully created. ");
    EXPECT_FALSE(model.Modes().Editing());
    EXPECT_TRUE(services.logLines.empty()); // adding writes no log line

    const DatabaseRows rows = PlanOneRows();
    ASSERT_EQ(rows.size(), 1u);
    const DatabaseRow& row = rows[0];
    EXPECT_EQ(row.Text(0), "O'Neil's bell");
    EXPECT_EQ(row.Text(1), "2026/12/24 18:00:00");
    EXPECT_EQ(row.Text(2), "0");
    EXPECT_EQ(row.Text(3), "01,02");
    EXPECT_EQ(row.Text(4), "true");
    EXPECT_TRUE(row.IsNull(5));
    EXPECT_EQ(row.Text(6), "50");
    EXPECT_EQ(row.Text(7), "true");
    EXPECT_EQ(row.Text(8), "1");
    EXPECT_EQ(row.Text(9), "hw:CARD=PCH,DEV=0");
    EXPECT_EQ(row.Text(10), bell); // the file edits are stored with the device radio on
    EXPECT_EQ(row.Text(11), "43200");

    ASSERT_EQ(model.CurrentRow(), 0);
    EXPECT_EQ(model.CellText(model.Rows()[0], 3, 0), "Lobby,Hall A");
    EXPECT_EQ(model.CellText(model.Rows()[0], 2, 1), "群組");
    EXPECT_EQ(model.CellText(model.Rows()[0], 4, 0), "Microphone");
    EXPECT_EQ(model.Editor().GroupNames, "Lobby,Hall A");
}

TEST_F(PlanOneModelTest, ModifyUpdatesTheRowKeepsRunDateTimeAndLogsOnlyWhatWasStored)
{
    NewWithTargets();
    model.Times() = {"2026/12/24", "18:00:00"};
    model.Save(0);
    const std::string logID = PlanOneRows()[0].Text(12);
    db.database.Execute("UPDATE PlanOne SET RunDateTime='2026/12/24 18:00:00'");
    model.Load();

    model.Modify();
    EXPECT_EQ(model.Modes().EditKey(), logID);
    EXPECT_EQ(model.TargetIDs(), "01,02");
    model.Editor().PlanName = "changed";
    EXPECT_EQ(LastResult(model.Save(1)), "修改成功 ");
    EXPECT_EQ(PlanOneRows()[0].Text(0), "changed");
    EXPECT_EQ(PlanOneRows()[0].Text(5), "2026/12/24 18:00:00");
    EXPECT_EQ(services.logLines, std::vector<std::string>{"修改特定日排程."});

    // The row deleted meanwhile: the update changes nothing, says so and the grid no longer shows the row.
    model.Modify();
    db.database.Execute("DELETE FROM PlanOne");
    EXPECT_EQ(LastResult(model.Save(0)), "write data error: the schedule no longer exists. ");
    EXPECT_FALSE(model.Modes().Editing());
    EXPECT_TRUE(model.Rows().empty());
    EXPECT_EQ(services.logLines.size(), 1u);
}

TEST_F(PlanOneModelTest, DeletingARowThatIsGoneSaysSoAndReloads)
{
    NewWithTargets();
    model.Times() = {"2026/12/24", "18:00:00"};
    model.Save(0);
    ASSERT_EQ(model.Rows().size(), 1u);
    db.database.Execute("DELETE FROM PlanOne");
    EXPECT_EQ(LastResult(model.Delete(0)), "write data error: the schedule no longer exists.");
    EXPECT_TRUE(model.Rows().empty());
}

// Hands out the page's database until its table holds a row, then one that does not open.
class DatabaseGoneOnceWritten : public test::FakeScheduleServices {
public:
    DatabaseGoneOnceWritten(ConfigDatabase& database, const std::string& missingFile)
        : FakeScheduleServices(database), m_missing(missingFile)
    {
    }
    ConfigDatabase& Database() override
    {
        ConfigDatabase& real = FakeScheduleServices::Database();
        return real.Query("SELECT count(*) FROM PlanOne")[0].Integer(0) == 0 ? real : m_missing;
    }

private:
    ConfigDatabase m_missing;
};

// The row is stored but cannot be read back: the operator learns both.
TEST_F(PlanOneModelTest, AReloadThatFailsAfterASaveIsShown)
{
    DatabaseGoneOnceWritten failing(db.database, db.folder.File("missing/Config.a"));
    PlanOneModel page(failing);
    page.Load();
    page.New();
    page.TakeChosenTargets(TargetType::Group, "01", "Lobby");
    page.Editor().PlanMusic = bell;
    page.Times() = {"2026/12/24", "18:00:00"};
    const PageMessages messages = page.Save(0);
    ASSERT_EQ(messages.size(), 2u);
    EXPECT_NE(messages[0].text.find("Cannot open file error: "), std::string::npos) << messages[0].text;
    EXPECT_EQ(messages[1].text, "Successfully created. ");
    EXPECT_EQ(PlanOneRows().size(), 1u);
}

// A tip names the colliding group by its ID, also when another chosen name holds a comma.
TEST_F(PlanOneModelTest, TipNamesTheCollidingGroupWhenAnotherNameHoldsAComma)
{
    db.database.Execute("UPDATE GroupInfo SET Name='Lobby, East' WHERE GroupID='01'");
    db.database.Execute("INSERT INTO PlanDay (PlanName,PlanTime,TargetType,TargetID,UseState) "
                        "VALUES ('w','08:00:00',0,'02','true')");
    model.New();
    // What the chooser hands back for groups 01 and 02.
    model.TakeChosenTargets(TargetType::Group, "01,02", "Lobby, East,Hall A");
    model.Editor().PlanMusic = bell;
    model.Times() = {"2030/01/02", "08:00:00"};
    EXPECT_EQ(LastResult(model.Save(0)), "Successfully created. Tips: Hall A Scheduling Conflict In Weeky Schedule");
}

TEST_F(PlanOneModelTest, ConflictTipsFollowTheResultAndNeverStopTheSave)
{
    db.database.Execute("INSERT INTO PlanDay (PlanName,PlanTime,TargetType,TargetID,UseState) "
                        "VALUES ('w','08:00:00',0,'01','true')");
    db.database.Execute("INSERT INTO PlanToday (PlanName,PlanDateTime,TargetType,TargetID,UseState) "
                        "VALUES ('t','08:00:00',0,'02,01','true')");
    NewWithTargets();
    model.Times() = {"2026/12/24", "08:00:00"};
    EXPECT_EQ(LastResult(model.Save(0)), "Successfully created. Tips: Lobby Scheduling Conflict In Weeky Schedule,"
                                         "Lobby,Hall A Scheduling Conflict In Today Schedule");
    EXPECT_EQ(PlanOneRows().size(), 1u);

    // Modifying the row leaves it out of its own table's look-up; a second row at that moment still counts.
    model.Modify();
    EXPECT_EQ(LastResult(model.Save(0)), "Successfully modified. Tips: Lobby Scheduling Conflict In Weeky Schedule,"
                                         "Lobby,Hall A Scheduling Conflict In Today Schedule");
    NewWithTargets();
    model.Times() = {"2026/12/24", "08:00:00"};
    model.TakeChosenTargets(TargetType::Group, "02", "Hall A");
    EXPECT_EQ(LastResult(model.Save(0)), "Successfully created. Tips: Hall A Scheduling Conflict In Fixed Date "
                                         "Schedule,Hall A Scheduling Conflict In Today Schedule");
}

TEST_F(PlanOneModelTest, FillTakesTheStoredValuesAndNamesFallBackToIds)
{
    db.database.Execute("INSERT INTO PlanOne (PlanName,PlanDateTime,TargetType,TargetID,UseState,Volume,DefaultVolume,"
                        "DelayPlayTime,RepeatTime,PlaySource,MicrophoneSource,PlayMicrophoneTime) VALUES "
                        "('a','2026/12/24 18:00:00',1,'20001,20002,29999','false',12,'false',3,4,1,'mic',60)");
    model.Load();
    ASSERT_EQ(model.Rows().size(), 1u);
    EXPECT_EQ(model.CellText(model.Rows()[0], 3, 0), "Gate,20002,29999");
    const ScheduleEditor& e = model.Editor();
    EXPECT_EQ(e.TargetRadio, 1);
    EXPECT_EQ(e.StationNames, "Gate,20002,29999");
    EXPECT_EQ(e.GroupNames, "");
    EXPECT_EQ(e.Source, PlaySource::Microphone);
    EXPECT_FALSE(e.DefaultVolume);
    EXPECT_FALSE(e.UseState);
    EXPECT_EQ(e.Volume, 12);
    EXPECT_EQ(e.DelayPlayTime, 3);
    EXPECT_EQ(e.RepeatTime, 4);
    EXPECT_EQ(e.PlayMicrophoneTime, 60);
    EXPECT_EQ(model.Times().Date, "2026/12/24");
    EXPECT_EQ(model.Times().Time, "18:00:00");
}

TEST_F(PlanOneModelTest, SwitchingTheTargetTypeDropsTheOtherTypesChoice)
{
    NewWithTargets();
    model.ChooseTargetType(TargetType::Station);
    EXPECT_EQ(model.TargetIDs(), "");
    EXPECT_EQ(model.Editor().GroupNames, "");
    TargetChooserRequest request{"", TargetType::Group, ""};
    EXPECT_FALSE(model.ChooserRequest(TargetType::Group, request));
    model.TakeChosenTargets(TargetType::Station, "20001", "Gate");
    ASSERT_TRUE(model.ChooserRequest(TargetType::Station, request));
    EXPECT_EQ(request.ReturnSheet, "PlanOneSheet");
    EXPECT_EQ(request.InitialIDs, "20001");
}

TEST_F(PlanOneModelTest, StopCutsOnlySessionsOfThisKindAndRow)
{
    NewWithTargets();
    model.Save(0);
    const int logID = PlanOneRows()[0].Integer(12);
    services.running = {{0, 0, logID}, {1, 1, logID}, {2, 0, logID + 1}, {3, 0, logID}};
    model.Stop();
    EXPECT_EQ(services.disconnected, (std::vector<int>{0, 3}));
}

TEST_F(PlanOneModelTest, DeleteRemovesTheRowAndAnInjectionShapedTargetChangesNothingElse)
{
    NewWithTargets();
    model.TakeChosenTargets(TargetType::Station, "01'); DELETE FROM PlanOne; --", "x");
    model.Times() = {"2026/12/24", "18:00:00"};
    model.Save(0);
    NewWithTargets();
    model.Times() = {"2026/12/25", "18:00:00"};
    model.Save(0);
    ASSERT_EQ(PlanOneRows().size(), 2u);
    EXPECT_EQ(PlanOneRows()[0].Text(3), "01'); DELETE FROM PlanOne; --");

    model.SelectRow(0);
    EXPECT_EQ(LastResult(model.Delete(0)), "Successfully deleted.");
    ASSERT_EQ(PlanOneRows().size(), 1u);
    EXPECT_EQ(PlanOneRows()[0].Text(1), "2026/12/25 18:00:00");
    EXPECT_EQ(model.CurrentRow(), 0);
    EXPECT_EQ(model.Times().Date, "2026/12/25");
}

TEST_F(PlanOneModelTest, ShowingThePageWhileEditingKeepsTheEditor)
{
    NewWithTargets();
    model.Editor().PlanName = "kept";
    EXPECT_TRUE(model.Load().empty());
    EXPECT_EQ(model.Editor().PlanName, "kept");
    EXPECT_EQ(model.Modes().Mode(), EditorMode::New);
    model.Cancel();
    EXPECT_EQ(model.Modes().Mode(), EditorMode::Browse);
    EXPECT_EQ(model.Editor().PlanName, "");
}

// A schedule that could never play is refused with one line: a named sound file that
// is missing or holds no wave, a group without a station, a name longer than the grid shows.
TEST_F(PlanOneModelTest, SaveRefusesWhatCouldNeverPlay)
{
    const std::string notWave = test::WriteTempFile("notes.wav", {'h', 'i'});
    const std::string silent = test::WriteTempFile("silent.wav", test::PcmWave({}));
    struct Step {
        std::function<void()> change;
        std::string english;
        std::string chinese;
    };
    const std::vector<Step> steps{
        {[&] { model.Editor().PromptMusic = "/nowhere/prompt.wav"; },
         "The sound file does not exist: /nowhere/prompt.wav", "音檔不存在: /nowhere/prompt.wav"},
        {[&] { model.Editor().PlanMusic2 = notWave; }, "The sound file is not a wave file with sound: " + notWave,
         "音檔不是有聲音的wave檔: " + notWave},
        {[&] { model.Editor().EndMusic = silent; }, "The sound file is not a wave file with sound: " + silent,
         "音檔不是有聲音的wave檔: " + silent},
        {[&] { model.TakeChosenTargets(TargetType::Group, "01,03", "Lobby,Group 03"); },
         "The group has no station: Group 03", "群組沒有廣播點: Group 03"},
        {[&] { model.Editor().PlanName = std::string(65, 'n'); }, "S.B. Name may hold at most 64 characters.",
         "排程名稱最多只能有64個字"},
    };
    for (const Step& step : steps) {
        NewWithTargets();
        model.Times() = {"2026/12/24", "18:00:00"};
        step.change();
        for (const auto& [language, text] : {std::pair{0, step.english}, std::pair{1, step.chinese}}) {
            const PageMessages messages = model.Save(language);
            ASSERT_EQ(messages.size(), 1u);
            EXPECT_EQ(messages[0].kind, PageMessage::Kind::Check);
            EXPECT_EQ(messages[0].text, text);
            EXPECT_EQ(model.Modes().Mode(), EditorMode::New);
        }
        model.Cancel();
    }
    EXPECT_TRUE(PlanOneRows().empty());

    // An MP3 file only has to be there (sox converts it); the contents of a microphone schedule do not play.
    NewWithTargets();
    model.Times() = {"2026/12/24", "18:00:00"};
    model.Editor().PlanMusic = test::WriteTempFile("tune.mp3", {0xFF, 0xFB, 0x90, 0x00});
    EXPECT_EQ(LastResult(model.Save(0)), "Successfully created. ");
    NewWithTargets();
    model.Times() = {"2026/12/25", "18:00:00"};
    model.Editor().Source = PlaySource::Microphone;
    model.Editor().MicrophoneSource = "default";
    model.Editor().PlanMusic = "/nowhere/bell.wav";
    model.Editor().PlanName = std::string(64, 'n');
    EXPECT_EQ(LastResult(model.Save(0)), "Successfully created. ");
}

// A schedule the operator turns off never plays: what it names need not be there.
// Turning off one whose sound file went away or whose group was emptied is stored.
TEST_F(PlanOneModelTest, ADisabledScheduleIsStoredWhateverItWouldPlay)
{
    const std::vector<std::function<void()>> changes{
        [&] { model.Editor().PlanMusic = "/nowhere/bell.wav"; },
        [&] { model.TakeChosenTargets(TargetType::Group, "03", "Group 03"); },
    };
    for (const auto& change : changes) {
        NewWithTargets();
        model.Times() = {"2026/12/24", "18:00:00"};
        change();
        model.Editor().UseState = false;
        EXPECT_EQ(LastResult(model.Save(0)), "Successfully created. ");
    }
    ASSERT_EQ(PlanOneRows().size(), 2u);
    EXPECT_EQ(PlanOneRows()[0].Text(4), "false");

    // The checks of the form itself still hold for a disabled schedule, and
    // enabling it again checks what it would play.
    NewWithTargets();
    model.Times() = {"2026/12/25", "18:00:00"};
    model.Editor().UseState = false;
    model.Editor().PlanName = std::string(65, 'n');
    EXPECT_EQ(model.Save(0).at(0).text, "S.B. Name may hold at most 64 characters.");
    model.Cancel();
    model.SelectRow(0);
    model.Modify();
    model.Editor().UseState = true;
    EXPECT_EQ(model.Save(0).at(0).text, "The sound file does not exist: /nowhere/bell.wav");
}

} // namespace
} // namespace zelmora
