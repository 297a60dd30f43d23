/*
 * Tests the earthquake-warning page model over a console core. The core's folder holds a freshly
 * made, upgraded configuration database and an alarms folder. Each edit runs Show, Modify, a
 * change to the fields, then Save. A passing Save updates the core's record and writes
 * history.ini; a refused Save returns one message, keeps editing and writes no file.
 */
#include "console/pages/EqWarningModel.h"

#include "config/NewConfigFile.h"
#include "config/SchemaUpgrades.h"
#include "console/ConsoleCore.h"
#include "support/TempFolder.h"
#include "support/WaveBytes.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>

namespace zelmora {
namespace {

// A console core over a temporary folder with a real "Config.a".
class EqWarningModelTest : public ::testing::Test {
protected:
    // Creates and upgrades the configuration database so that GroupInfo and the other tables exist
    // before any test calls Show.
    EqWarningModelTest()
    {
        MakeNewConfigFile(core.GetConfigDatabase().FilePath(), "admin-test");
        EXPECT_TRUE(RunSchemaUpgrades(core.GetConfigDatabase(), std::chrono::system_clock::now()));
        std::filesystem::create_directory(alarmFolder);
    }
    // A fresh reader on each call, so every check sees what is on disk at that moment.
    SettingsFile Settings() { return SettingsFile(folder.File("history.ini")); }
    void Drop(const std::string& folderPath, const std::string& name)
    {
        std::ofstream(folderPath + "/" + name) << "<alert/>";
    }
    // Show loads the core's record and Modify opens editing on it. Only then are the fields
    // changed, so Save sees a modify in progress.
    void Edit(const std::function<void(EARTHQUAKE_WARNING&)>& change)
    {
        model.Show();
        model.Modify();
        change(model.Fields());
    }

    test::TempFolder folder;
    // The folder path ends with a slash. The default paths checked in the first test are built
    // from it.
    ConsoleCore core{folder.Path() + "/", nullptr};
    EqWarningModel model{core};
    const std::string alarmFolder = folder.File("alarms");
};

TEST_F(EqWarningModelTest, DefaultsOfASettingsFileWithoutTheSectionLieBesideTheProgram)
{
    // The file has only a system section, so every earthquake value comes from the defaults, with
    // both paths inside the core's folder.
    std::ofstream(folder.File("history.ini")) << "[SYSTEM]\nLanguage=2\n";
    core.SetEarthquake(Settings().ReadEarthquake());
    model.Show();

    const EARTHQUAKE_WARNING& fields = model.Fields();
    EXPECT_EQ(fields.Path, folder.Path() + "/eq-alarm");
    EXPECT_EQ(fields.AlarmFile, folder.Path() + "/Music/Earthquake warning.wav");
    EXPECT_FALSE(fields.Active);
    // -1 stands for no group chosen.
    EXPECT_EQ(model.GroupPosition(), -1);
    EXPECT_EQ(fields.Day, (std::array<bool, 7>{true, true, true, true, true, true, true}));
    EXPECT_EQ(fields.OnTime, "00:00:00");
    EXPECT_EQ(fields.OffTime, "23:59:59");
    EXPECT_EQ(EqWarningModel::PresenceText(false, 0), "Absence");
    EXPECT_EQ(EqWarningModel::PresenceText(true, 1), "連線");
}

// The list has one stated order whatever order the rows were written in,
// and each entry stands for its own group.
TEST_F(EqWarningModelTest, GroupListIsInGroupOrderAndMapsToTheStoredPosition)
{
    ConfigDatabase& database = core.GetConfigDatabase();
    // Groups 01 and 16 are deleted and written back in reverse order, 01 with an empty name. The
    // list must therefore sort by ID, and it shows no parentheses when the name is empty.
    database.Execute("UPDATE GroupInfo SET Name='Lobby' WHERE GroupID='03'");
    database.Execute("DELETE FROM GroupInfo WHERE GroupID IN ('01','16')");
    database.Execute("INSERT INTO GroupInfo (GroupID,Name) VALUES ('16','Roof'),('01','')");
    model.Show();

    ASSERT_EQ(model.Groups().size(), 16u);
    EXPECT_EQ(model.Groups()[0].Text, "01");
    EXPECT_EQ(model.Groups()[2].Text, "03(Lobby)");
    EXPECT_EQ(model.Groups()[15].Text, "16(Roof)");
    EXPECT_EQ(model.GroupAt(15), "16");
    EXPECT_EQ(model.GroupAt(-1), "");
    EXPECT_EQ(model.GroupAt(16), "");

    // The file stores the list position, not the ID: group 16 is position 15, group 01 is 0, and
    // no group is -1. Each reads back as its ID.
    for (const auto& [position, groupID, stored] : {std::tuple{15, "16", "15"}, std::tuple{0, "01", "0"},
                                                    std::tuple{-1, "", "-1"}}) {
        Edit([&, position = position](EARTHQUAKE_WARNING& fields) { fields.GroupID = model.GroupAt(position); });
        EXPECT_TRUE(model.Save(0).empty()) << groupID;
        EXPECT_EQ(core.GetEarthquake().GroupID, groupID);
        EXPECT_EQ(model.GroupPosition(), position);
        EXPECT_EQ(Settings().ReadEarthquake().GroupID, groupID);
        std::ifstream file(folder.File("history.ini"));
        const std::string text((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
        EXPECT_NE(text.find(std::string("GroupID=") + stored + "\n"), std::string::npos) << text;
    }
}

TEST_F(EqWarningModelTest, DayBoxesRunMondayToSundayOverTheSundayFirstFlags)
{
    // The boxes run Monday to Sunday, while DayIndex points into the Sunday-first Day array:
    // Monday is 1, Saturday 6, Sunday 0.
    const auto& boxes = EqWarningModel::DayBoxes();
    const std::pair<const char*, int> expected[] = {
        {"spSkinCheckBox37", 1}, {"spSkinCheckBox38", 2}, {"spSkinCheckBox39", 3}, {"spSkinCheckBox40", 4},
        {"spSkinCheckBox41", 5}, {"spSkinCheckBox35", 6}, {"spSkinCheckBox36", 0}};
    for (size_t i = 0; i < boxes.size(); ++i) {
        EXPECT_STREQ(boxes[i].ObjectName, expected[i].first);
        EXPECT_EQ(boxes[i].DayIndex, expected[i].second);
    }
    EXPECT_STREQ(boxes[6].Caption.English, "Sunday");
    EXPECT_STREQ(boxes[0].Caption.Chinese, "星期一");
}

TEST_F(EqWarningModelTest, SaveRoundTripsTheSettingsAndKeepsTheStateFlags)
{
    // FolderPresent and InProgress are state set on the core beforehand, not edited fields. After
    // Save both must still be true.
    EARTHQUAKE_WARNING start;
    start.Path = alarmFolder;
    start.FolderPresent = true;
    core.SetEarthquake(start);
    core.SetEarthquakeInProgress(true);
    const std::string alarm = test::WriteTempFile("alarm.wav", test::PcmWave({1, 2, 3}));

    Edit([&](EARTHQUAKE_WARNING& fields) {
        fields.Path = alarmFolder;
        fields.AlarmFile = alarm;
        fields.GroupID = "05";
        fields.Active = true;
        // In Sunday-first order this selects Sunday, Tuesday and Thursday. The on time later than
        // the off time is stored as given.
        fields.Day = {true, false, true, false, true, false, false};
        fields.OnTime = "22:00:00";
        fields.OffTime = "06:00:00";
    });
    EXPECT_TRUE(model.Save(0).empty());
    EXPECT_FALSE(model.Modes().Editing());

    for (const EARTHQUAKE_WARNING& saved : {core.GetEarthquake(), Settings().ReadEarthquake()}) {
        EXPECT_EQ(saved.Path, alarmFolder);
        EXPECT_EQ(saved.AlarmFile, alarm);
        EXPECT_EQ(saved.GroupID, "05");
        EXPECT_TRUE(saved.Active);
        EXPECT_EQ(saved.Day, (std::array<bool, 7>{true, false, true, false, true, false, false}));
        EXPECT_EQ(saved.OnTime, "22:00:00");
        EXPECT_EQ(saved.OffTime, "06:00:00");
    }
    EXPECT_TRUE(core.GetEarthquake().FolderPresent);
    EXPECT_TRUE(core.GetEarthquake().InProgress);
}

TEST_F(EqWarningModelTest, AnEnabledAlarmWithoutGroupOrSoundIsRefusedAndTheEditStaysOpen)
{
    // One case lacks a group, the other a sound. Each is refused with the same message, and no
    // settings file appears.
    for (const auto& [groupID, alarmFile] : {std::pair{"", "/a.wav"}, std::pair{"03", ""}}) {
        Edit([groupID = groupID, alarmFile = alarmFile](EARTHQUAKE_WARNING& fields) {
            fields.Active = true;
            fields.GroupID = groupID;
            fields.AlarmFile = alarmFile;
        });
        const PageMessages messages = model.Save(1);
        ASSERT_EQ(messages.size(), 1u);
        EXPECT_EQ(messages[0].text, "啟用預警時須選擇廣播群組及警報音。");
        EXPECT_TRUE(model.Modes().Editing());
        EXPECT_FALSE(std::filesystem::exists(folder.File("history.ini")));
        // Cancel closes the refused edit, so the next Edit starts again from the core's record.
        model.Cancel();
    }
    // Switched off, the same settings are kept as they are.
    Edit([](EARTHQUAKE_WARNING& fields) { fields.Active = false; });
    EXPECT_TRUE(model.Save(0).empty());
}

TEST_F(EqWarningModelTest, AnAlarmFileThatCouldNeverPlayIsRefused)
{
    Edit([](EARTHQUAKE_WARNING& fields) {
        fields.Active = true;
        fields.GroupID = "03";
        fields.AlarmFile = "/nowhere/alarm.wav";
    });
    const PageMessages messages = model.Save(1);
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages[0].text, "音檔不存在: /nowhere/alarm.wav");
    EXPECT_TRUE(model.Modes().Editing());
    EXPECT_FALSE(std::filesystem::exists(folder.File("history.ini")));

    // An alarm switched off never plays: it is stored with its missing file.
    model.Fields().Active = false;
    EXPECT_TRUE(model.Save(1).empty());
    EXPECT_FALSE(core.GetEarthquake().Active);
    EXPECT_EQ(core.GetEarthquake().AlarmFile, "/nowhere/alarm.wav");
}

TEST_F(EqWarningModelTest, AnUnwritableSettingsFileIsSaidAndLeavesTheRecord)
{
    std::filesystem::create_directory(folder.File("history.ini")); // no file can be renamed over it
    Edit([](EARTHQUAKE_WARNING& fields) { fields.Path = "/elsewhere"; });
    const PageMessages messages = model.Save(0);
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages[0].text, "The settings could not be written to history.ini.");
    EXPECT_TRUE(model.Modes().Editing());
    // The core's record keeps its empty path because the write failed.
    EXPECT_EQ(core.GetEarthquake().Path, "");
}

// Old warnings in a newly chosen folder are not news: they go into the same
// seen names as the trigger's, ".xml" in any case, before the trigger watches the folder.
TEST_F(EqWarningModelTest, SavingANewFolderRecordsItsAlarmFilesAsSeen)
{
    // Names ending in .xml in either letter case count as alarm files; the text file does not.
    Drop(alarmFolder, "old.xml");
    Drop(alarmFolder, "OLDER.XML");
    Drop(alarmFolder, "note.txt");
    Edit([&](EARTHQUAKE_WARNING& fields) { fields.Path = alarmFolder; });
    EXPECT_TRUE(model.Save(0).empty());

    SettingsFile settings = Settings();
    EXPECT_TRUE(settings.ReadEarthquakeFileSeen("old.xml"));
    EXPECT_TRUE(settings.ReadEarthquakeFileSeen("OLDER.XML"));
    EXPECT_FALSE(settings.ReadEarthquakeFileSeen("note.txt"));

    // Saving the same folder again records nothing new: a file the trigger
    // has not looked at yet stays news.
    Drop(alarmFolder, "new.xml");
    // Only Active changes; the folder stays the one already saved.
    Edit([](EARTHQUAKE_WARNING& fields) { fields.Active = false; });
    EXPECT_TRUE(model.Save(0).empty());
    EXPECT_FALSE(Settings().ReadEarthquakeFileSeen("new.xml"));
}

} // namespace
} // namespace zelmora
