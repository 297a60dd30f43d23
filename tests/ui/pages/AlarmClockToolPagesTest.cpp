/*
 * Tests the alarm, clock and tools pages, each mounted on a FakePageHost that records information
 * boxes and OK/Cancel questions and takes its replies from the answers list. The fixture gives the
 * host's database a new, upgraded config file in which group 03 is named Lobby, so group lists
 * show "03(Lobby)". Each test finds controls by object name, drives them as an operator would, and
 * checks both the widgets and what the core stored. Screenshots saves every page in both
 * languages, and WaitForConversion lets the tools page's conversion, which runs off the window
 * thread, report back through the event loop.
 */
#include "ui/pages/EqWarningSheet.h"
#include "ui/pages/NTPSheet.h"
#include "ui/pages/ToolsSheet.h"

#include "config/NewConfigFile.h"
#include "config/SchemaUpgrades.h"
#include "support/ChildProcess.h"
#include "support/SoxWave.h"
#include "support/WaveBytes.h"
#include "ui/pages/FakePageHost.h"
#include "ui/pages/PageScreenshot.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QEventLoop>
#include <QTimer>
#include <QSlider>
#include <QSpinBox>
#include <QTimeEdit>
#include <QWidget>

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>

namespace zelmora {
namespace {

using test::FakePageHost;

class AlarmClockToolPagesTest : public ::testing::Test {
protected:
    // The order matters: the file must exist before the upgrades run on it, and the rename needs
    // the group rows the new file holds.
    AlarmClockToolPagesTest()
    {
        ConfigDatabase& database = host.Core().GetConfigDatabase();
        MakeNewConfigFile(database.FilePath(), "admin-test");
        EXPECT_TRUE(RunSchemaUpgrades(database, std::chrono::system_clock::now()));
        database.Execute("UPDATE GroupInfo SET Name='Lobby' WHERE GroupID='03'");
    }
    // Uses EXPECT rather than ASSERT because gtest's ASSERT macros only work in functions that
    // return void; a missing control is reported by name and the caller gets nullptr.
    template <typename Control>
    Control* Find(QWidget& page, const char* name)
    {
        auto* control = page.findChild<Control*>(name);
        EXPECT_NE(control, nullptr) << name;
        return control;
    }
    // Both the host and the page are switched to each language before the shot. The page is left
    // in language 0 so that later checks can compare English texts.
    void Screenshots(ConsolePage& page, const QString& name, int width, int height)
    {
        page.resize(width, height);
        for (int language : {0, 1}) {
            host.SetLanguage(language);
            page.SetLanguageTexts(language);
            test::SavePageScreenshot(page, name, language);
        }
        host.SetLanguage(0);
        page.SetLanguageTexts(0);
    }

    // Runs the window's event loop until the conversion's result has been shown.
    static bool WaitForConversion(ToolsSheet& page)
    {
        // The handler is connected with the loop as its context, so the connection ends when this
        // loop is destroyed and a later ConversionEnded cannot write to this call's ended flag.
        QEventLoop loop;
        bool ended = false;
        QObject::connect(&page, &ToolsSheet::ConversionEnded, &loop, [&] {
            ended = true;
            loop.quit();
        });
        // The 30 s timer is a child of the loop, so it is dropped with the loop. If it fires
        // first, ended stays false and the caller's ASSERT fails instead of the test hanging.
        QTimer::singleShot(30000, &loop, &QEventLoop::quit);
        loop.exec();
        return ended;
    }

    FakePageHost host;
};

TEST_F(AlarmClockToolPagesTest, AlarmPageEditsTheRecordThroughModifySaveAndCancel)
{
    EqWarningSheet page(host, nullptr);
    host.AddPage(page, "EqWarningSheet");
    EARTHQUAKE_WARNING start;
    // The alarm folder is not created here, so the status label first reads "Absence".
    start.Path = host.Folder().File("alarms");
    start.AlarmFile = test::WriteTempFile("page-alarm.wav", test::PcmWave({1, 2, 3}));
    start.GroupID = "03";
    // Index 0 is Sunday, as the checks below show: index 0 is false and CheckBox36 (Sunday) is
    // clear, index 1 is true and CheckBox37 (Monday) is checked, index 2 is false and CheckBox38
    // (Tuesday) is clear.
    start.Day = {false, true, false, true, true, true, false};
    start.OnTime = "07:30:00";
    start.OffTime = "18:00:00";
    host.Core().SetEarthquake(start);
    host.ShowPage("EqWarningSheet");

    auto* panel = Find<QWidget>(page, "spSkinPanel21");
    auto* group = Find<QComboBox>(page, "spSkinComboBox5");
    auto* active = Find<QCheckBox>(page, "spSkinCheckBox34");
    // The edit panel stays disabled until Modify (Button77) is clicked.
    EXPECT_FALSE(panel->isEnabled());
    // There are sixteen groups, so index 15 is the last one, GroupID "16", which is the value the
    // save below must store.
    EXPECT_EQ(group->count(), 16);
    EXPECT_EQ(group->currentText(), "03(Lobby)");
    EXPECT_EQ(Find<QTimeEdit>(page, "spSkinTimeEdit5")->text(), "07:30:00");
    EXPECT_FALSE(Find<QCheckBox>(page, "spSkinCheckBox36")->isChecked()); // Sunday
    EXPECT_FALSE(Find<QCheckBox>(page, "spSkinCheckBox38")->isChecked()); // Tuesday
    EXPECT_TRUE(Find<QCheckBox>(page, "spSkinCheckBox37")->isChecked());  // Monday
    EXPECT_EQ(Find<QLabel>(page, "spSkinLabel85")->text(), "Absence");
    // A folder made while the program runs is shown at the next tick.
    std::filesystem::create_directory(start.Path);
    // Tick2s checks the folder again, so the label follows the disk without the page being
    // reopened.
    page.Tick2s();
    EXPECT_EQ(Find<QLabel>(page, "spSkinLabel85")->text(), "Presence");

    Find<QPushButton>(page, "spSkinButton77")->click();
    EXPECT_TRUE(panel->isEnabled());
    // Index 15 selects group "16".
    group->setCurrentIndex(15);
    active->setChecked(true);
    Find<QTimeEdit>(page, "spSkinTimeEdit6")->setTime(QTime(23, 0, 5));
    // Showing the page again keeps the values being edited.
    host.ShowPage("NTPSheet");
    host.ShowPage("EqWarningSheet");
    EXPECT_EQ(group->currentIndex(), 15);
    Screenshots(page, "EqWarningSheet-modify", 760, 420);

    // Button78 saves. A valid record gives no box and disables the panel again. The days were not
    // touched, so Day must equal the starting days.
    Find<QPushButton>(page, "spSkinButton78")->click();
    EXPECT_TRUE(host.informationBoxes.empty());
    EXPECT_FALSE(panel->isEnabled());
    const EARTHQUAKE_WARNING saved = host.Core().GetEarthquake();
    EXPECT_EQ(saved.GroupID, "16");
    EXPECT_TRUE(saved.Active);
    EXPECT_EQ(saved.OffTime, "23:00:05");
    EXPECT_EQ(saved.Day, start.Day);

    // Enabled without a group: refused, said, still editing.
    Find<QPushButton>(page, "spSkinButton77")->click();
    // Index -1 leaves the combo with no group while the alarm is still checked active.
    group->setCurrentIndex(-1);
    Find<QPushButton>(page, "spSkinButton78")->click();
    ASSERT_EQ(host.informationBoxes.size(), 1u);
    EXPECT_EQ(host.informationBoxes[0], "An enabled alarm needs a broadcast group and an alarm file.");
    EXPECT_TRUE(panel->isEnabled());
    // Cancel (Button79) restores the stored record, so the group shows index 15 again and the core
    // still holds "16".
    Find<QPushButton>(page, "spSkinButton79")->click();
    EXPECT_EQ(group->currentIndex(), 15);
    EXPECT_EQ(host.Core().GetEarthquake().GroupID, "16");
}

TEST_F(AlarmClockToolPagesTest, ClockPageSavesAndShowsTheLastSynchronisationWhileActive)
{
    NTPSheet page(host, nullptr);
    host.AddPage(page, "NTPSheet");
    auto* lastSync = Find<QLabel>(page, "Label2");
    // The page is not shown yet, so the tick leaves the label hidden: only the active page shows
    // the last synchronisation time.
    page.Tick400ms();
    EXPECT_TRUE(lastSync->isHidden());

    host.ShowPage("NTPSheet");
    host.Core().SetSntpLastSyncTime("2026/12/14 10:00:00");
    page.Tick400ms();
    EXPECT_FALSE(lastSync->isHidden());
    EXPECT_EQ(lastSync->text(), "2026/12/14 10:00:00");

    // Save (Button81) stays disabled until Modify (Button80) unlocks the panel.
    EXPECT_FALSE(Find<QPushButton>(page, "spSkinButton81")->isEnabled());
    Find<QPushButton>(page, "spSkinButton80")->click();
    Find<QLineEdit>(page, "spSkinEdit81")->setText("time2.example.net");
    auto* sync = Find<QSpinBox>(page, "spSkinNumericEdit2");
    // Entering 500 leaves 240, the value the test expects to be saved.
    sync->setValue(500);
    EXPECT_EQ(sync->value(), 240);
    Screenshots(page, "NTPSheet-modify", 560, 300);
    Find<QPushButton>(page, "spSkinButton81")->click();
    // Saving writes the typed server and the clamped interval, and keeps the LastSyncTime the core
    // already had.
    EXPECT_EQ(host.Core().GetSntpSettings().Server2, "time2.example.net");
    EXPECT_EQ(host.Core().GetSntpSettings().Sync, 240);
    EXPECT_EQ(host.Core().GetSntpSettings().LastSyncTime, "2026/12/14 10:00:00");
    EXPECT_FALSE(Find<QWidget>(page, "spSkinPanel22")->isEnabled());
}

// The conversion runs off the window thread: its result arrives through the event loop.
TEST_F(AlarmClockToolPagesTest, ToolPageConvertsWithSoxAndShowsTheResult)
{
    ToolsSheet page(host, nullptr);
    host.AddPage(page, "ToolsSheet");
    // The source name holds spaces and double quotes, so the conversion has to pass the path to
    // sox exactly as written.
    const std::string source = host.Folder().File("a \"quoted\" tone.wav");
    // sox creates a 0.5 s, 300 Hz sine at 16000 Hz with two channels, so the conversion has real
    // input to work on.
    test::ChildProcess sox({"sox", "-n", "-r", "16000", "-c", "2", source, "synth", "0.5", "sine", "300"},
                           host.Folder().File("sox.log"));
    ASSERT_TRUE(sox.Started());
    ASSERT_EQ(sox.Wait(std::chrono::seconds(30)), 0);

    auto* level = Find<QSlider>(page, "spSkinTrackBar5");
    // At -3 the level shows as "-3 DB" on both the label and the slider's tooltip.
    level->setValue(-3);
    EXPECT_EQ(Find<QLabel>(page, "spSkinShadowLabel6")->text(), "-3 DB");
    EXPECT_EQ(level->toolTip(), "-3 DB");
    Find<QLineEdit>(page, "spSkinEdit22")->setText(QString::fromStdString(source));
    Find<QLineEdit>(page, "spSkinEdit23")->setText(QString::fromStdString(host.Folder().File("out 8k.wav")));
    Screenshots(page, "ToolsSheet", 640, 220);

    auto* convert = Find<QPushButton>(page, "spSkinXFormButton1");
    convert->click();
    // The button is disabled while the conversion runs and enabled again once ConversionEnded has
    // been handled.
    EXPECT_FALSE(convert->isEnabled());
    ASSERT_TRUE(WaitForConversion(page));
    EXPECT_TRUE(convert->isEnabled());
    ASSERT_EQ(host.informationBoxes.size(), 1u);
    EXPECT_EQ(host.informationBoxes[0], "Finish.");
    EXPECT_TRUE(std::filesystem::exists(host.Folder().File("out 8k.wav")));

    // A source that does not exist still ends through the same signal, with a failure box instead
    // of "Finish.".
    Find<QLineEdit>(page, "spSkinEdit22")->setText(QString::fromStdString(host.Folder().File("missing.wav")));
    convert->click();
    ASSERT_TRUE(WaitForConversion(page));
    ASSERT_EQ(host.informationBoxes.size(), 2u);
    EXPECT_TRUE(host.informationBoxes[1].startsWith("The conversion failed: ")) << host.informationBoxes[1].toStdString();
}

// A typed name of an existing wave file is replaced only after the operator said so.
TEST_F(AlarmClockToolPagesTest, ToolPageAsksBeforeReplacingATypedWave)
{
    ToolsSheet page(host, nullptr);
    host.AddPage(page, "ToolsSheet");
    const std::string source = host.Folder().File("tone.wav");
    test::MakeSoxWave(source, {"synth", "0.2", "sine", "300"}, host.Folder().File("sox.log"));
    const std::string earlier = host.Folder().File("earlier.wav");
    test::MakeSoxWave(earlier, {"synth", "0.5", "sine", "500"}, host.Folder().File("sox.log"));
    const auto earlierSize = std::filesystem::file_size(earlier);
    Find<QLineEdit>(page, "spSkinEdit22")->setText(QString::fromStdString(source));
    Find<QLineEdit>(page, "spSkinEdit23")->setText(QString::fromStdString(earlier));
    auto* convert = Find<QPushButton>(page, "spSkinXFormButton1");

    // The first question is declined: nothing runs, so there is no box, the button stays enabled
    // and the earlier file keeps its size.
    host.answers = {false};
    convert->click();
    ASSERT_EQ(host.okCancelQuestions.size(), 1u);
    EXPECT_EQ(host.okCancelQuestions[0].toStdString(), earlier + " already exists. Do you want to replace it?");
    EXPECT_TRUE(convert->isEnabled());
    EXPECT_TRUE(host.informationBoxes.empty());
    EXPECT_EQ(std::filesystem::file_size(earlier), earlierSize);

    // This time the question is accepted. The 0.2 s source replaces the 0.5 s earlier file, so the
    // result must be smaller.
    host.answers = {true};
    convert->click();
    ASSERT_TRUE(WaitForConversion(page));
    EXPECT_EQ(host.okCancelQuestions.size(), 2u);
    ASSERT_EQ(host.informationBoxes.size(), 1u);
    EXPECT_EQ(host.informationBoxes[0], "Finish.");
    EXPECT_LT(std::filesystem::file_size(earlier), earlierSize);
}

// Typed destinations that are no wave file of the operator's are refused on
// the page, before sox runs; the files keep their bytes and the button stays usable.
TEST_F(AlarmClockToolPagesTest, ToolPageLeavesFilesOtherThanWaveFilesAlone)
{
    ToolsSheet page(host, nullptr);
    host.AddPage(page, "ToolsSheet");
    const std::string source = host.Folder().File("tone.wav");
    test::MakeSoxWave(source, {"synth", "0.2", "sine", "300"}, host.Folder().File("sox.log"));
    // Each destination is paired with the refusal it must produce: a name without .wav, two names
    // of the program's own files, and an existing .wav whose content is not a wave.
    const std::pair<const char*, const char*> cases[] = {
        {"notes.txt", "The destination must be a wave file ending in .wav."},
        {"zelmora", "The file belongs to the program and may not be written over."},
        {"Config.a-wal", "The file belongs to the program and may not be written over."},
        {"notes.wav", "The destination exists and is no wave file; it is left as it is."},
    };
    auto* convert = Find<QPushButton>(page, "spSkinXFormButton1");
    for (const auto& [name, text] : cases) {
        SCOPED_TRACE(name);
        const std::string victim = host.Folder().File(name);
        // Each destination is given known content first, so the check after the click proves the
        // refused file was not written.
        std::ofstream(victim) << "precious";
        // The boxes are cleared so that each case is checked for exactly one message of its own.
        host.informationBoxes.clear();
        Find<QLineEdit>(page, "spSkinEdit22")->setText(QString::fromStdString(source));
        Find<QLineEdit>(page, "spSkinEdit23")->setText(QString::fromStdString(victim));
        convert->click();
        EXPECT_TRUE(convert->isEnabled());
        ASSERT_EQ(host.informationBoxes.size(), 1u);
        EXPECT_EQ(host.informationBoxes[0].toStdString(), text);
        std::ifstream in(victim);
        std::string content;
        std::getline(in, content);
        EXPECT_EQ(content, "precious");
    }
}

} // namespace
} // namespace zelmora
