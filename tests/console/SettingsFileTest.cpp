/*
 * Exercises SettingsFile against an INI file in a fresh temporary folder. It checks the defaults
 * when the file is missing, the defaults derived from the file's folder once it exists, stored
 * values that are clamped or mapped on reading, and writes that read back as written. Tests either
 * write raw text with WriteText or use the setters, and then read back through the getters, so
 * every read sees whatever file is on disk at that moment.
 */
#include "config/SettingsFile.h"

#include "support/TempFolder.h"

#include <gtest/gtest.h>

#include <fstream>

#include <sys/stat.h>

using namespace zelmora;
using zelmora::test::TempFolder;

namespace {

class SettingsFileTest : public ::testing::Test {
protected:
    // The temporary stream closes at the end of the statement, so the text is on disk before the
    // next read; each call replaces the whole file.
    void WriteText(const std::string& text) { std::ofstream(settings.FilePath()) << text; }

    // folder must stay declared before settings, which is built from a path inside it.
    TempFolder folder;
    SettingsFile settings{folder.File("history.ini")};
};

} // namespace

TEST_F(SettingsFileTest, MissingFileGivesEveryDefault)
{
    // With no file every getter falls back to its default, and reading never creates the file:
    // Exists() is still false at the end.
    EXPECT_EQ(settings.ReadLanguage(), 0);
    EXPECT_FALSE(settings.ReadLog());
    EXPECT_EQ(settings.ReadCalledLegCount(), 200);
    const LOGIN_INFO login = settings.ReadLogin();
    EXPECT_EQ(login.UserID, "");
    EXPECT_EQ(login.UserGroup, kNobodyLoggedIn);
    EXPECT_FALSE(login.AutoLogin);
    EXPECT_EQ(settings.ReadLoginUserID("admin"), "admin");
    EXPECT_TRUE(settings.ReadToolbarButton(10));
    // The quick-broadcast default depends on the language argument: language 1 gives the form
    // expected for slot 3, and language 0 gives the English form.
    EXPECT_EQ(settings.ReadQuickBroadcastName(3, SettingsFile::DefaultQuickBroadcastName(3, 1)), "快播3");
    EXPECT_EQ(SettingsFile::DefaultQuickBroadcastName(12, 0), "ShortBroadcasting12");

    const DirectBroadcastSettings page = settings.ReadDirectBroadcast(MicrophonePage::Device);
    EXPECT_TRUE(page.DefaultVolume);
    EXPECT_EQ(page.Volume, 35);
    EXPECT_TRUE(page.PromptBeepTone);

    // Without the file the alarm is off with every text empty.
    const EARTHQUAKE_WARNING earthquake = settings.ReadEarthquake();
    EXPECT_EQ(earthquake.Path, "");
    EXPECT_EQ(earthquake.OnTime, "");
    EXPECT_FALSE(earthquake.Day[0]);

    const SNTP_SETTINGS sntp = settings.ReadSntp();
    EXPECT_EQ(sntp.Server1, kDefaultSntpServer);
    EXPECT_EQ(sntp.Sync, 24);
    EXPECT_TRUE(sntp.Active);
    EXPECT_FALSE(settings.Exists());
}

TEST_F(SettingsFileTest, EarthquakeDefaultsWithTheFileAndGroupPositions)
{
    WriteText("[SYSTEM]\nLanguage=2\n");
    EARTHQUAKE_WARNING earthquake = settings.ReadEarthquake();
    // Once the file exists, the alarm's folder and sound file default to paths under the folder
    // holding the settings file, every day is on and the on/off window spans the whole day.
    EXPECT_EQ(earthquake.Path, folder.Path() + "/eq-alarm");
    EXPECT_EQ(earthquake.AlarmFile, folder.Path() + "/Music/Earthquake warning.wav");
    EXPECT_EQ(earthquake.GroupID, "");
    EXPECT_TRUE(earthquake.Day[6]);
    EXPECT_EQ(earthquake.OnTime, "00:00:00");
    EXPECT_EQ(earthquake.OffTime, "23:59:59");

    // The stored number is read as a two-digit ID one higher: 4 gives 05, 0 gives 01 and 15 gives
    // 16. A negative or non-numeric value, or an empty one, gives an empty ID.
    const std::pair<const char*, const char*> positions[] = {
        {"4", "05"}, {"0", "01"}, {"15", "16"}, {"-1", ""}, {"x", ""}, {"", ""}};
    for (const auto& [stored, groupID] : positions) {
        WriteText(std::string("[EARTHQUAKE]\nGroupID=") + stored + "\n");
        EXPECT_EQ(settings.ReadEarthquake().GroupID, groupID) << stored;
    }

    earthquake.GroupID = "07";
    earthquake.Active = true;
    earthquake.Day[2] = false;
    // Writing "07" must store it so that reading gives "07" again; the day flags are stored one by
    // one.
    EXPECT_TRUE(settings.WriteEarthquake(earthquake));
    const EARTHQUAKE_WARNING back = settings.ReadEarthquake();
    EXPECT_EQ(back.GroupID, "07");
    EXPECT_TRUE(back.Active);
    EXPECT_FALSE(back.Day[2]);
    EXPECT_TRUE(back.Day[3]);
}

TEST_F(SettingsFileTest, QuickSlots)
{
    EXPECT_TRUE(settings.WriteShortData(3, SHORT_DATA{1, "01,02"}));
    SHORT_DATA slot = settings.ReadShortData(3);
    EXPECT_EQ(slot.TargetType, 1);
    EXPECT_EQ(slot.Target, "01,02");
    EXPECT_TRUE(slot.IsUsed());

    // A cleared slot has neither key and reads as empty.
    EXPECT_TRUE(settings.ClearShortData(3));
    slot = settings.ReadShortData(3);
    EXPECT_EQ(slot.TargetType, -1);
    EXPECT_EQ(slot.Target, "");
    EXPECT_FALSE(slot.IsUsed());
    // The record's own start value (no settings file) counts as empty too.
    EXPECT_FALSE(SHORT_DATA{}.IsUsed());
}

TEST_F(SettingsFileTest, CalledLegCountIsLimited)
{
    // The stored count is held to 1..200: 0 and -5 rise to 1, 500 falls to 200, and text that is
    // not a number gives the default of 200.
    const std::pair<const char*, int> cases[] = {{"37", 37}, {"0", 1}, {"-5", 1}, {"500", 200}, {"x", 200}};
    for (const auto& [stored, legs] : cases) {
        WriteText(std::string("[SYSTEM]\nCalledLegCount=") + stored + "\n");
        EXPECT_EQ(settings.ReadCalledLegCount(), legs) << stored;
    }
}

TEST_F(SettingsFileTest, RoundTrips)
{
    // Values with '=', spaces, brackets, an apostrophe and base64 padding must all read back
    // unchanged.
    EXPECT_TRUE(settings.WriteLog(true));
    EXPECT_TRUE(settings.WriteLoginUserID("op"));
    EXPECT_TRUE(settings.WriteCertificate("cGFzcw=="));
    EXPECT_TRUE(settings.WriteCertificateUserID("op's"));
    EXPECT_TRUE(settings.WriteAutoLogin(true));
    EXPECT_TRUE(settings.WriteDefaultMicrophoneSource("USB Mic = left [1]"));
    EXPECT_TRUE(settings.WriteMicrophoneVolume("USB Mic = left [1]", 14));
    EXPECT_TRUE(settings.WriteMicrophoneVolume("Line In", 8));
    // The last field is given a value but reads back empty, so WriteSntp does not store it.
    EXPECT_TRUE(settings.WriteSntp(SNTP_SETTINGS{"time.example", "", 6, false, "ignored"}));
    EXPECT_TRUE(settings.WriteDirectBroadcast(MicrophonePage::Group, {}, {"in.wav", "out.wav", false, 20, false}));
    EXPECT_TRUE(settings.WriteEarthquakeFileSeen("alarm 1.xml"));

    EXPECT_TRUE(settings.ReadLog());
    const LOGIN_INFO login = settings.ReadLogin();
    EXPECT_EQ(login.UserID, "op");
    EXPECT_EQ(login.Certificate, "cGFzcw==");
    EXPECT_EQ(login.CertificateUserID, "op's");
    EXPECT_TRUE(login.AutoLogin);
    EXPECT_EQ(settings.ReadDefaultMicrophoneSource(), "USB Mic = left [1]");
    // Microphone volumes come back as name/text pairs in the order they were written.
    const auto volumes = settings.ReadMicrophoneVolumes();
    ASSERT_EQ(volumes.size(), 2u);
    EXPECT_EQ(volumes[0], std::make_pair(std::string("USB Mic = left [1]"), std::string("14")));
    EXPECT_EQ(volumes[1], std::make_pair(std::string("Line In"), std::string("8")));
    const SNTP_SETTINGS sntp = settings.ReadSntp();
    EXPECT_EQ(sntp.Server1, "time.example");
    EXPECT_EQ(sntp.Sync, 6);
    EXPECT_FALSE(sntp.Active);
    EXPECT_EQ(sntp.LastSyncTime, "");
    const DirectBroadcastSettings group = settings.ReadDirectBroadcast(MicrophonePage::Group);
    EXPECT_EQ(group.EndMusic, "out.wav");
    EXPECT_FALSE(group.DefaultVolume);
    EXPECT_EQ(group.Volume, 20);
    // Writing the group page leaves the device page at its defaults.
    EXPECT_TRUE(settings.ReadDirectBroadcast(MicrophonePage::Device).PromptBeepTone);
    EXPECT_TRUE(settings.ReadEarthquakeFileSeen("alarm 1.xml"));
    EXPECT_FALSE(settings.ReadEarthquakeFileSeen("alarm 2.xml"));
}

// A microphone page writes only the key that changed, and nothing when none
// did: every write rewrites the whole file, which may hold thousands of alarm
// names, and a key edited meanwhile elsewhere is not put back.
TEST_F(SettingsFileTest, TheMicrophonePagesWriteOnlyWhatChanged)
{
    WriteText("[DircetBroadcast]\nPromptMusic=p.wav\nEndMusic=e.wav\nDefaultVolume=0\nVolume=20\nPromptBeepTone=1\n");
    const DirectBroadcastSettings stored = settings.ReadDirectBroadcast(MicrophonePage::Group);
    struct stat before {};
    // The inode number is read before and after the write; the test expects any rewrite to show up
    // as a new inode, so an equal st_ino means nothing was written.
    ASSERT_EQ(stat(settings.FilePath().c_str(), &before), 0);
    EXPECT_TRUE(settings.WriteDirectBroadcast(MicrophonePage::Group, stored, stored));
    struct stat after {};
    ASSERT_EQ(stat(settings.FilePath().c_str(), &after), 0);
    EXPECT_EQ(after.st_ino, before.st_ino) << "the file was rewritten without a change";

    // Stands for an edit made elsewhere after stored was read: EndMusic now differs on disk, while
    // stored and wanted still hold e.wav.
    WriteText("[DircetBroadcast]\nPromptMusic=p.wav\nEndMusic=elsewhere.wav\nDefaultVolume=0\nVolume=20\n"
              "PromptBeepTone=1\n");
    DirectBroadcastSettings wanted = stored;
    wanted.Volume = 44;
    EXPECT_TRUE(settings.WriteDirectBroadcast(MicrophonePage::Group, stored, wanted));
    const DirectBroadcastSettings read = settings.ReadDirectBroadcast(MicrophonePage::Group);
    // Only Volume differs between stored and wanted, so the outside EndMusic must survive the
    // write.
    EXPECT_EQ(read.Volume, 44);
    EXPECT_EQ(read.EndMusic, "elsewhere.wav");
    EXPECT_EQ(read.PromptMusic, "p.wav");
    EXPECT_FALSE(read.DefaultVolume);
}
