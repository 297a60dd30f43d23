#include "ui/FileChooser.h"

#include "config/ConfigDatabase.h"
#include "support/NewConfigFileOnce.h"
#include "support/TempFolder.h"
#include "support/WaveBytes.h"
#include "ui/pages/ChooserRun.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>

namespace zelmora {
namespace {

// The byte of the "-shm" file whose read lock tells every other process that
// this one still uses the shared memory; without it, the next process to open
// the database truncates the file under this one's mapping.
const std::string kStillInUse = "READ 128";

// The program's folder as a chooser finds it: "Config.a" in use, so with its
// "-wal" and "-shm" files beside it, a wave file and the "Music" folder.
class FileChooserTest : public ::testing::Test {
protected:
    FileChooserTest()
    {
        test::MakeNewConfigFileOnce(database.FilePath(), "admin-test");
        database.GetKeptConnection().Execute("UPDATE GroupInfo SET Name='Lobby' WHERE GroupID='01'");
        std::ofstream(bell, std::ios::binary) << std::string(80, 'x');
    }

    test::TempFolder folder;
    ConfigDatabase database{folder.File("Config.a")};
    const std::string shm = database.FilePath() + "-shm";
    const std::string bell = folder.File("bell.wav");
};

TEST_F(FileChooserTest, ListingTheDatabasesFolderLeavesItsLocksAlone)
{
    ASSERT_EQ(test::LocksHeldOn(shm).count(kStillInUse), 1u) << "the kept connection uses the log";
    const QString path = QString::fromStdString(folder.Path());
    const QString wave = QString::fromStdString(bell);
    const QString made = QString::fromStdString(folder.File("made.wav"));
    const QString music = QString::fromStdString(folder.File("Music"));
    std::filesystem::create_directory(music.toStdString());
    struct Case {
        const char* name;
        std::function<QString()> open;
        QString listed;
        QString pick;
        QString chosen;
    };
    const std::vector<Case> cases{
        {"open", [&] { return FileChooser::OpenFile(nullptr, path, "wave files (*.wav);;MP3 files (*.mp3)"); },
         wave, wave, wave},
        {"save", [&] { return FileChooser::SaveFile(nullptr, "Save file", path, "Wave files (*.wav)"); }, wave,
         made, made},
        {"folder", [&] { return FileChooser::Folder(nullptr, "Folder", path); }, music, music, music},
    };
    for (const Case& chooserCase : cases) {
        bool listed = false;
        const QString chosen = test::ChooseOnceListed(chooserCase.open, chooserCase.listed, chooserCase.pick, listed);
        EXPECT_TRUE(listed) << chooserCase.name;
        EXPECT_EQ(chosen, chooserCase.chosen) << chooserCase.name;
        EXPECT_EQ(test::LocksHeldOn(shm).count(kStillInUse), 1u) << chooserCase.name;
    }
    // Still the one shared memory: a write goes on as before.
    database.GetKeptConnection().Execute("UPDATE GroupInfo SET Name='Hall' WHERE GroupID='01'");
    EXPECT_EQ(database.Query("SELECT Name FROM GroupInfo WHERE GroupID='01'")[0].Text(0), "Hall");
}

} // namespace
} // namespace zelmora
