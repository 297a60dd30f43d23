/*
 * Tests the ATA, peer-host and PBX pages against a real "Config.a" through a FakePageHost. The
 * fixture upgrades the schema and seeds one station, two ATA lines and two peer hosts, each row
 * with its own volume settings. Each test shows a page, checks the grid and editors, switches
 * between browse, add and modify modes with the page's buttons, then reads back what the database
 * or console core holds. Screenshots saves each page in both languages and then returns everything
 * to language 0.
 */
#include "ui/pages/ATASheet.h"
#include "ui/pages/P2PSheet.h"
#include "ui/pages/PBXInfoSheet.h"

#include "config/NewConfigFile.h"
#include "config/SchemaUpgrades.h"
#include "console/ConsoleCore.h"
#include "console/pages/AccountPassword.h"
#include "platform/Base64.h"
#include "ui/pages/FakePageHost.h"
#include "ui/pages/PageScreenshot.h"

#include <QCheckBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSlider>
#include <QSpinBox>
#include <QTableWidget>

#include <gtest/gtest.h>

#include <chrono>

namespace zelmora {
namespace {

using test::FakePageHost;

// A page host over a real "Config.a" with one station, two ATA lines and two peer hosts.
class DialInPagesTest : public ::testing::Test {
protected:
    DialInPagesTest()
    {
        MakeNewConfigFile(Database().FilePath(), "admin-test");
        // Upgraded before the inserts, so every column the inserts name exists.
        EXPECT_TRUE(RunSchemaUpgrades(Database(), std::chrono::system_clock::now()));
        // Station 20010 is seeded so the ATA test can type a number already used by a station.
        Database().Execute("INSERT INTO DeviceLists (CustomerNO,CustomerPwd,UseState,UserName) "
                           "VALUES ('20010',?,'true','Lobby')",
                           {Base64Encode("pw")});
        // Passwords are stored Base64-encoded; the first line has DefaultVolume 'false' with
        // volume 40, the second 'true'.
        Database().Execute("INSERT INTO AtaList (CustomerNO,CustomerPwd,UseState,UserName,PromptMusic,EndMusic,"
                           "Volume,DefaultVolume) VALUES ('20002',?,'true','Front desk','/tones/ding.wav',"
                           "'/tones/dong.wav',40,'false'), ('20003',?,'false','Gate','','',35,'true')",
                           {Base64Encode("ata-secret"), Base64Encode("x")});
        Database().Execute("INSERT INTO DMZ (HostAddr,HostName,UseState,NoteText,PromptMusic,EndMusic,Volume,"
                           "DefaultVolume) VALUES ('10.0.0.5','Hall B','true','east wing','/tones/a.wav','',50,"
                           "'false'), ('10.0.0.6','Yard','false','','','',35,'true')");
    }

    ConfigDatabase& Database() { return host.Core().GetConfigDatabase(); }
    template <typename Control>
    Control* Find(QWidget& page, const char* name)
    {
        auto* control = page.findChild<Control*>(name);
        // A missing control is reported by name as a failure, and whatever findChild gave is
        // returned.
        EXPECT_NE(control, nullptr) << name;
        return control;
    }
    void Click(QWidget& page, const char* button) { Find<QPushButton>(page, button)->click(); }
    void Screenshots(ConsolePage& page, const QString& name, int width, int height)
    {
        page.resize(width, height);
        for (int language : {0, 1}) {
            host.SetLanguage(language);
            page.SetLanguageTexts(language);
            test::SavePageScreenshot(page, name, language);
        }
        // Reset to language 0 so assertions after the screenshots still see the English texts.
        host.SetLanguage(0);
        page.SetLanguageTexts(0);
    }

    FakePageHost host;
};

TEST_F(DialInPagesTest, AtaPageMasksPasswordsAndRefusesAStationsNumber)
{
    ATASheet page(host, nullptr);
    host.AddPage(page, "ATASheet");
    page.SetLanguageTexts(0);
    page.PageShow();

    auto* grid = Find<QTableWidget>(page, "spSkinStringGrid10");
    ASSERT_EQ(grid->rowCount(), 2);
    // The grid masks the password, while the editor below shows the decoded text with a password
    // echo mode.
    EXPECT_EQ(grid->item(0, 1)->text().toStdString(), kMaskedPassword);
    EXPECT_EQ(grid->item(0, 6)->text(), "No");
    auto* password = Find<QLineEdit>(page, "spSkinEdit58");
    EXPECT_EQ(password->echoMode(), QLineEdit::Password);
    EXPECT_EQ(password->text(), "ata-secret");
    auto* editorBox = Find<QGroupBox>(page, "spSkinGroupBox40");
    auto* slider = Find<QSlider>(page, "spSkinTrackBar12");
    // isEnabledTo ignores the disabled group box, so this checks only the slider's own state,
    // which the row's set volume enables.
    EXPECT_TRUE(slider->isEnabledTo(editorBox)); // a "Setting Vol." row
    EXPECT_EQ(Find<QRadioButton>(page, "spSkinRadioButton40")->text(), "Setting Vol.(40):");
    EXPECT_FALSE(editorBox->isEnabled());

    Click(page, "spSkinButton58");
    // The proposed number, 20011, is above both ATA numbers and the station's 20010.
    EXPECT_EQ(Find<QLineEdit>(page, "spSkinEdit50")->text(), "20011");
    EXPECT_EQ(password->text().size(), 8);
    EXPECT_FALSE(slider->isEnabled());
    Screenshots(page, "ATASheet", 1100, 560);

    // Reusing the station's number must be refused: one message box, and Save stays enabled
    // because the page is still adding.
    Find<QLineEdit>(page, "spSkinEdit50")->setText("20010");
    Click(page, "spSkinButton59");
    ASSERT_EQ(host.errorBoxes.size() + host.informationBoxes.size(), 1u);
    EXPECT_TRUE(Find<QPushButton>(page, "spSkinButton59")->isEnabled()) << "still editing";

    // Showing the page during add returns it to browse.
    page.PageShow();
    // PageShow drops the unfinished add, and the table still has only the two seeded rows.
    EXPECT_FALSE(Find<QPushButton>(page, "spSkinButton59")->isEnabled());
    EXPECT_EQ(Database().Query("select * from AtaList").size(), 2u);
}

TEST_F(DialInPagesTest, PeerPageAddsAHostAndRefusesAMalformedAddress)
{
    P2PSheet page(host, nullptr);
    host.AddPage(page, "P2PSheet");
    page.SetLanguageTexts(0);
    page.PageShow();

    auto* grid = Find<QTableWidget>(page, "spSkinStringGrid9");
    ASSERT_EQ(grid->rowCount(), 2);
    EXPECT_EQ(grid->item(0, 0)->text(), "10.0.0.5");
    EXPECT_EQ(Find<QLineEdit>(page, "spSkinEdit49")->text(), "Hall B");
    Screenshots(page, "P2PSheet", 1100, 520);

    Click(page, "spSkinButton52");
    auto* address = Find<QLineEdit>(page, "spSkinEdit48");
    EXPECT_TRUE(address->isEnabled());
    // An octet above 255 makes the address malformed, so nothing is inserted.
    address->setText("10.0.0.300");
    Click(page, "spSkinButton53");
    EXPECT_EQ(Database().Query("select * from DMZ").size(), 2u);
    address->setText("10.0.0.7");
    Find<QLineEdit>(page, "spSkinEdit49")->setText("Gym's door");
    Click(page, "spSkinButton53");
    // The apostrophe in the name survives the insert unchanged.
    EXPECT_EQ(Database().Query("select HostName from DMZ WHERE HostAddr='10.0.0.7'").at(0).Text(0), "Gym's door");
    EXPECT_EQ(grid->rowCount(), 3);
    // The new host is appended as the third row and becomes the current row.
    EXPECT_EQ(grid->currentRow(), 2);

    Click(page, "spSkinButton57");
    EXPECT_FALSE(address->isEnabled()) << "the key cannot change in modify mode";
}

TEST_F(DialInPagesTest, PbxPageSavesTheRecordAndShowsTheRegistrationState)
{
    PBX_INFO stored;
    stored.ServerIP = "127.0.0.1";
    stored.ServerPort = 5060;
    stored.UserName = "8001";
    stored.UserPassword = "pw";
    // The registration state and text set here are what Tick400ms turns into the status label.
    stored.IntervalTime = 20; // outside the control's range
    stored.RegisterState = PBX_REGISTERED;
    stored.RegisterText = "2026/12/14 10:00:00";
    host.Core().SetPbxInfo(stored);

    PBXInfoSheet page(host, nullptr);
    host.AddPage(page, "PBXInfoSheet");
    page.SetLanguageTexts(0);
    host.ShowPage("PBXInfoSheet");
    page.Tick400ms();
    EXPECT_EQ(Find<QLabel>(page, "spSkinLabel25")->text(), "Registered(2026/12/14 10:00:00)");
    // The out-of-range interval of 20 is shown as 60, and 60 is what Save later stores.
    EXPECT_EQ(Find<QSpinBox>(page, "spSkinSpinEdit2")->value(), 60);
    EXPECT_EQ(Find<QLineEdit>(page, "spSkinEdit29")->echoMode(), QLineEdit::Password);
    EXPECT_EQ(Find<QLineEdit>(page, "spSkinEdit26")->echoMode(), QLineEdit::Password);
    EXPECT_FALSE(Find<QGroupBox>(page, "spSkinGroupBox19")->isEnabled());

    Click(page, "spSkinButton40");
    EXPECT_TRUE(Find<QGroupBox>(page, "spSkinGroupBox19")->isEnabled());
    auto* extensionPassword = Find<QLineEdit>(page, "spSkinEdit29");
    // Leading and trailing whitespace is trimmed as it is typed, and the inner space is kept.
    extensionPassword->setText(" pass word\t");
    EXPECT_EQ(extensionPassword->text(), "pass word");
    Screenshots(page, "PBXInfoSheet", 900, 480);

    Find<QLineEdit>(page, "spSkinEdit28")->setText("o'user");
    Click(page, "spSkinButton36");
    ASSERT_EQ(host.informationBoxes.size(), 1u);
    EXPECT_EQ(host.informationBoxes[0], "Successfully modified.");
    const PBX_INFO running = host.Core().GetPbxInfo();
    EXPECT_EQ(running.UserName, "o'user");
    EXPECT_EQ(running.UserPassword, "pass word");
    EXPECT_EQ(running.IntervalTime, 60);
    // Saving changed credentials resets the running state to unregistered; the next tick then
    // shows "Unregister".
    EXPECT_EQ(running.RegisterState, PBX_UNREGISTERED);
    EXPECT_EQ(Database().Query("select IntervalTime, UserName from PBXInfo").at(0).Text(1), "o'user");
    page.Tick400ms();
    EXPECT_EQ(Find<QLabel>(page, "spSkinLabel25")->text(), "Unregister");
}

// Modifying, a visit to another page keeps the typed values and the mode, and Save stores them.
TEST_F(DialInPagesTest, PbxPageKeepsTypedValuesOverAVisitToAnotherPage)
{
    PBXInfoSheet page(host, nullptr);
    host.AddPage(page, "PBXInfoSheet");
    page.SetLanguageTexts(0);
    host.ShowPage("PBXInfoSheet");
    Click(page, "spSkinButton40");
    Find<QLineEdit>(page, "spSkinEdit28")->setText("8002");
    // EmptySheet has no page, but it becomes the active page, so the next ShowPage of the PBX
    // sheet runs its PageShow again.
    host.ShowPage("EmptySheet");
    host.ShowPage("PBXInfoSheet");
    EXPECT_TRUE(Find<QPushButton>(page, "spSkinButton36")->isEnabled());
    EXPECT_EQ(Find<QLineEdit>(page, "spSkinEdit28")->text(), "8002");
    Click(page, "spSkinButton36");
    ASSERT_EQ(host.informationBoxes.size(), 1u);
    EXPECT_EQ(host.informationBoxes[0], "Successfully modified.");
    EXPECT_EQ(host.Core().GetPbxInfo().UserName, "8002");
}

} // namespace
} // namespace zelmora
