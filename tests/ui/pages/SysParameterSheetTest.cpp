#include "ui/pages/SysParameterSheet.h"

#include "config/NewConfigFile.h"
#include "support/FakeAudioBackend.h"
#include "ui/pages/FakePageHost.h"
#include "ui/pages/PageScreenshot.h"

#include <QComboBox>
#include <QDir>
#include <QLabel>
#include <QPushButton>
#include <QSlider>
#include <QSpinBox>

#include <gtest/gtest.h>

#include <filesystem>

namespace zelmora {
namespace {

using test::FakePageHost;

// The page with its folder dialog answered by the test.
class AnsweredSysParameterSheet : public SysParameterSheet {
public:
    using SysParameterSheet::SysParameterSheet;
    QString folder;
    std::vector<QString> titles;
    std::vector<QString> startFolders;

protected:
    QString ChooseFolder(const QString& title, const QString& startFolder) override
    {
        titles.push_back(title);
        startFolders.push_back(startFolder);
        return folder;
    }
};

class SysParameterSheetTest : public ::testing::Test {
protected:
    SysParameterSheetTest()
    {
        MakeNewConfigFile(host.Folder().File("Config.a"), "admin-test");
        StartupEnvironment environment;
        environment.Audio = &audio;
        EXPECT_EQ(host.Core().FormCreate(environment), StageOneResult::Passed);
        host.AddPage(page, "SysParameterSheet");
    }
    template <typename Widget>
    Widget* Control(const char* name)
    {
        return page.findChild<Widget*>(name);
    }
    bool Editing()
    {
        return !Control<QPushButton>("spSkinButton1")->isEnabled() && Control<QPushButton>("spSkinButton2")->isEnabled() &&
               Control<QComboBox>("spSkinComboBox1")->isEnabled() && Control<QSpinBox>("spSkinNumericEdit1")->isEnabled();
    }

    test::FakeAudioBackend audio;
    FakePageHost host;
    AnsweredSysParameterSheet page{host, nullptr};
};

TEST_F(SysParameterSheetTest, ShowingThePageListsTheDevicesAndShowsTheRunningValues)
{
    host.Core().SetDefaultMicrophoneSource("Typed earlier");
    host.ShowPage("SysParameterSheet");
    auto* volumeDevices = Control<QComboBox>("spSkinComboBox4");
    ASSERT_EQ(volumeDevices->count(), 2);
    EXPECT_EQ(volumeDevices->currentText(), "Default");
    EXPECT_EQ(Control<QComboBox>("spSkinComboBox21")->currentText(), "Typed earlier");
    EXPECT_EQ(Control<QSlider>("RzTrackBar1")->value(), 10);
    EXPECT_EQ(Control<QLabel>("spSkinLabel50")->text(), "Volume(10):");
    EXPECT_EQ(Control<QComboBox>("spSkinComboBox1")->currentText(),
              QString::fromStdString(host.Core().GetMiscInfo().GetLocalIP()));
    EXPECT_EQ(Control<QSpinBox>("spSkinNumericEdit1")->value(), 3092);
    EXPECT_FALSE(Editing());
    EXPECT_EQ(host.Core().GetSettingsFile().ReadDefaultMicrophoneSource(), "");
}

TEST_F(SysParameterSheetTest, ModifyAndConfirmCheckTheAddressAndPort)
{
    host.ShowPage("SysParameterSheet");
    Control<QPushButton>("spSkinButton1")->click();
    EXPECT_TRUE(Editing());
    auto* address = Control<QComboBox>("spSkinComboBox1");
    EXPECT_EQ(address->count(), static_cast<int>(host.Core().GetHostAddresses().size()));

    address->setCurrentText("");
    Control<QPushButton>("spSkinButton2")->click();
    EXPECT_EQ(host.errorBoxes.back(), "Please enter Local IP.");
    EXPECT_TRUE(Editing());
    address->setCurrentText("203.0.113.5");
    Control<QPushButton>("spSkinButton2")->click();
    EXPECT_EQ(host.errorBoxes.back(), "Local IP is not an address of this computer.");

    address->setCurrentText(QString::fromStdString(host.Core().GetHostAddresses().front()));
    Control<QSpinBox>("spSkinNumericEdit1")->setValue(70000);
    Control<QPushButton>("spSkinButton2")->click();
    EXPECT_EQ(host.errorBoxes.back(), "Local Port must be 1 to 65535.");
    Control<QSpinBox>("spSkinNumericEdit1")->setValue(5088);
    Control<QPushButton>("spSkinButton2")->click();
    EXPECT_FALSE(Editing());
    EXPECT_EQ(host.errorBoxes.size(), 3u);
    EXPECT_TRUE(host.informationBoxes.empty());
    EXPECT_EQ(host.Core().GetConfigDatabase().Query("select LocalPort from SysParameter").at(0).Integer(0), 5088);

    // Leaving and entering the page again shows the running port, not the stored one.
    host.ShowPage("EmptySheet");
    host.ShowPage("SysParameterSheet");
    EXPECT_EQ(Control<QSpinBox>("spSkinNumericEdit1")->value(), 3092);

    Control<QPushButton>("spSkinButton1")->click();
    Control<QSpinBox>("spSkinNumericEdit1")->setValue(1);
    Control<QPushButton>("spSkinButton3")->click();
    EXPECT_FALSE(Editing());
    EXPECT_EQ(Control<QSpinBox>("spSkinNumericEdit1")->value(), 3092);
}

TEST_F(SysParameterSheetTest, TheVolumeBarAndTheDefaultSourceAreStoredAtOnce)
{
    host.ShowPage("SysParameterSheet");
    Control<QComboBox>("spSkinComboBox4")->setCurrentText("Microphone");
    Control<QSlider>("RzTrackBar1")->setValue(15);
    EXPECT_EQ(Control<QLabel>("spSkinLabel50")->text(), "Volume(15):");
    EXPECT_EQ(host.Core().GetMicrophoneVolume("Microphone"), 15);
    const auto volumes = host.Core().GetSettingsFile().ReadMicrophoneVolumes();
    EXPECT_NE(std::find(volumes.begin(), volumes.end(), std::make_pair(std::string("Microphone"), std::string("15"))),
              volumes.end());

    Control<QComboBox>("spSkinComboBox4")->setCurrentText("Default");
    EXPECT_EQ(Control<QSlider>("RzTrackBar1")->value(), 10);
    Control<QComboBox>("spSkinComboBox4")->setCurrentText("Microphone");
    EXPECT_EQ(Control<QSlider>("RzTrackBar1")->value(), 15);

    Control<QComboBox>("spSkinComboBox21")->setCurrentText("Microphone");
    EXPECT_EQ(host.Core().GetSettingsFile().ReadDefaultMicrophoneSource(), "Microphone");
    EXPECT_EQ(host.Core().GetCaptureDeviceIndex(host.Core().GetDefaultMicrophoneSource()), 1);
}

TEST_F(SysParameterSheetTest, ExportAndImportGoThroughTheFolderDialog)
{
    test::TempFolder target;
    page.ActionTriggered("N40"); // cancelled
    EXPECT_TRUE(host.informationBoxes.empty() && host.errorBoxes.empty());
    EXPECT_EQ(page.titles.back(), "Please select export Folder");
    // Not in the working folder, the program's own, where an export is refused.
    EXPECT_EQ(page.startFolders.back(), QDir::homePath());

    host.Core().GetSettingsFile().WriteLanguage(2);
    page.folder = QString::fromStdString(target.Path());
    page.ActionTriggered("N40");
    EXPECT_EQ(host.informationBoxes.back(), "Export completed.");
    EXPECT_TRUE(std::filesystem::exists(target.File("config.backup")));

    host.SetLanguage(1);
    page.ActionTriggered("N41");
    EXPECT_EQ(page.titles.back(), QString::fromUtf8("請選擇匯入目錄"));
    EXPECT_EQ(host.informationBoxes.back(), QString::fromUtf8("系統資料匯入完成，請重新啟動軟體讓設定生效"));
    EXPECT_TRUE(std::filesystem::exists(host.Folder().File("config.backup")));
    EXPECT_TRUE(std::filesystem::exists(host.Folder().File("history.backup")));

    std::filesystem::remove(target.File("history.backup"));
    page.ActionTriggered("N41");
    EXPECT_EQ(host.errorBoxes.back(), QString::fromUtf8("找不到系統資料檔 history.backup,匯入失敗"));
}

TEST_F(SysParameterSheetTest, ScreenshotsInBothLanguages)
{
    host.ShowPage("SysParameterSheet");
    page.resize(1000, 640);
    for (int language : {0, 1}) {
        host.SetLanguage(language);
        page.SetLanguageTexts(language);
        test::SavePageScreenshot(page, "SysParameterSheet", language);
    }
    EXPECT_EQ(Control<QLabel>("spSkinLabel1")->text(), QString::fromUtf8("本機IP:"));
    EXPECT_EQ(Control<QLabel>("spSkinLabel50")->text(), QString::fromUtf8("音量(10):"));
    EXPECT_TRUE(ApplyControlTexts(page, SysParameterSheet::Texts(), 0).isEmpty());
    EXPECT_EQ(Control<QPushButton>("spSkinButton2")->text(), "Confirm");
}

} // namespace
} // namespace zelmora
