/*
 * Runs the system-parameter page model against a real console core built over a temporary folder,
 * a fresh config file and a fake audio backend. Each test starts the core through Start, then
 * drives the model: Modify opens the address editor, Confirm validates and stores the local IP and
 * port, ShowPage lists capture devices, and the volume and microphone setters write the settings
 * file. Results are checked against the SysParameter table, the settings file and a second core
 * started from the same folder.
 */
#include "console/pages/SysParameterModel.h"

#include "config/NewConfigFile.h"
#include "console/ConsoleCore.h"
#include "support/FakeAudioBackend.h"
#include "support/TempFolder.h"

#include <gtest/gtest.h>

#include <fstream>

namespace zelmora {
namespace {

using test::FakeAudioBackend;
using test::TempFolder;

class SysParameterModelTest : public ::testing::Test {
protected:
    // Builds the core in a fixed order: config file first, optional settings text next, then
    // FormCreate, and only then the model, which takes the started core. A non-empty settings
    // string becomes history.ini before start, so tests can seed stored volumes.
    void Start(const std::string& settings = "")
    {
        MakeNewConfigFile(folder.File("Config.a"), "admin-test");
        if (!settings.empty())
            std::ofstream(folder.File("history.ini"), std::ios::binary) << settings;
        StartupEnvironment environment;
        environment.Audio = &audio;
        // The folder path needs the trailing slash.
        core = std::make_unique<ConsoleCore>(folder.Path() + "/", nullptr);
        ASSERT_EQ(core->FormCreate(environment), StageOneResult::Passed);
        // Confirm accepts only an address of this computer, so the tests need at least one host
        // address.
        ASSERT_FALSE(core->GetHostAddresses().empty());
        model = std::make_unique<SysParameterModel>(*core);
    }
    // Reads the whole table, so a test can tell an update of the single row from an added row.
    DatabaseRows Stored() { return core->GetConfigDatabase().Query("select * from SysParameter"); }
    std::string HostAddress() const { return core->GetHostAddresses().front(); }

    TempFolder folder;
    FakeAudioBackend audio;
    std::unique_ptr<ConsoleCore> core;
    std::unique_ptr<SysParameterModel> model;
};

TEST_F(SysParameterModelTest, ConfirmRefusesWhatTheNextStartCouldNotUse)
{
    Start();
    // Modify hands back the host addresses, which are the only choices the editor offers.
    EXPECT_EQ(model->Modify(), core->GetHostAddresses());
    struct Case {
        std::string address;
        int port;
        std::string english;
        std::string chinese;
    };
    // Each case fails a different check: missing address, an address not on this host, a host
    // name, a real address with SQL text after it, and ports outside 1 to 65535. Language 0 gives
    // the English text and 1 the Chinese.
    const Case cases[] = {
        {"", 5060, "Please enter Local IP.", "本地IP未輸入"},
        {"203.0.113.77", 5060, "Local IP is not an address of this computer.", "本機IP不是這台電腦的位址"},
        {"localhost", 5060, "Local IP is not an address of this computer.", "本機IP不是這台電腦的位址"},
        {HostAddress() + "' OR '1'='1", 5060, "Local IP is not an address of this computer.", "本機IP不是這台電腦的位址"},
        {HostAddress(), 0, "Local Port must be 1 to 65535.", "本機Port必須是1到65535"},
        {HostAddress(), 65536, "Local Port must be 1 to 65535.", "本機Port必須是1到65535"},
        {HostAddress(), -5, "Local Port must be 1 to 65535.", "本機Port必須是1到65535"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(model->Confirm(c.address, c.port, 0).ErrorText, c.english) << c.address << ":" << c.port;
        EXPECT_EQ(model->Confirm(c.address, c.port, 1).ErrorText, c.chinese) << c.address << ":" << c.port;
        EXPECT_TRUE(model->Editing()); // the editor stays open for a correction
    }
    // No refused case wrote a row.
    EXPECT_TRUE(Stored().empty());
}

TEST_F(SysParameterModelTest, ConfirmStoresTheAddressAndPortButTheSocketKeepsItsPortUntilTheNextStart)
{
    Start();
    model->Modify();
    // Both port limits and an ordinary port are accepted, one after the other, through the same
    // single row.
    for (const int port : {1, 65535, 5062}) {
        const SysParameterModel::ConfirmResult result = model->Confirm(HostAddress(), port, 0);
        EXPECT_EQ(result.ErrorText, "");
        EXPECT_EQ(result.InformationText, "");
        EXPECT_FALSE(model->Editing());
        const DatabaseRows rows = Stored();
        ASSERT_EQ(rows.size(), 1u); // the one row is updated, never added to
        EXPECT_EQ(rows[0].Text(0), HostAddress());
        EXPECT_EQ(rows[0].Integer(1), port);
    }
    // The confirmed address is in use at once, but the running port stays at the 3092 the core
    // started with, even after ShowPage.
    EXPECT_EQ(model->RunningLocalIP(), HostAddress());
    model->ShowPage();
    EXPECT_EQ(model->RunningLocalPort(), 3092);

    // The model goes first, since it holds a reference to the core; the second core then reads the
    // stored row at its own start.
    model.reset();
    core.reset();
    ConsoleCore nextStart(folder.Path() + "/", nullptr);
    StartupEnvironment environment;
    environment.Audio = &audio;
    ASSERT_EQ(nextStart.FormCreate(environment), StageOneResult::Passed);
    // Only the next start picks up the last stored port, 5062.
    EXPECT_EQ(nextStart.GetMiscInfo().GetLocalPort(), 5062);
}

TEST_F(SysParameterModelTest, AFailedWriteLeavesTheRunningAddressAsItWas)
{
    Start();
    // A running address unlike the host's shows whether a failed write leaves it alone.
    core->GetMiscInfo().SetLocalIP("198.51.100.9");
    // The trigger makes every insert into SysParameter fail with a known message.
    core->GetConfigDatabase().Execute("CREATE TRIGGER refuse BEFORE INSERT ON SysParameter "
                                      "BEGIN SELECT RAISE(ABORT, 'disk refused'); END");
    model->Modify();
    const SysParameterModel::ConfirmResult result = model->Confirm(HostAddress(), 5070, 0);
    EXPECT_EQ(result.ErrorText, "");
    // A write failure comes back as information text, not as an error, carrying the database's own
    // message.
    EXPECT_EQ(result.InformationText, "write data error: disk refused");
    EXPECT_EQ(model->RunningLocalIP(), "198.51.100.9");
    EXPECT_EQ(model->RunningLocalPort(), 3092);
    EXPECT_TRUE(Stored().empty());
}

TEST_F(SysParameterModelTest, ThePageListsTheCaptureDevicesAnewAndTheDefaultSourceIsStoredAsTyped)
{
    Start();
    // The core's list is emptied, so ShowPage must ask the audio backend again; it gives the fake
    // devices "Default" and "Microphone".
    core->SetCaptureDevices({});
    EXPECT_EQ(model->ShowPage(), (std::vector<std::string>{"Default", "Microphone"}));
    EXPECT_EQ(core->GetCaptureDeviceIndex("Microphone"), 1);

    EXPECT_TRUE(model->SetDefaultMicrophoneSource("Microphone"));
    EXPECT_EQ(core->GetCaptureDeviceIndex(core->GetDefaultMicrophoneSource()), 1);
    // A name that matches no device is still stored as typed, and looking it up gives index -1.
    EXPECT_TRUE(model->SetDefaultMicrophoneSource("Typed by hand"));
    EXPECT_EQ(core->GetSettingsFile().ReadDefaultMicrophoneSource(), "Typed by hand");
    EXPECT_EQ(model->DefaultMicrophoneSource(), "Typed by hand");
    EXPECT_EQ(core->GetCaptureDeviceIndex(core->GetDefaultMicrophoneSource()), -1);
}

TEST_F(SysParameterModelTest, AVolumeGoesToTheSettingsFileAndToTheCapture)
{
    Start();
    // With nothing stored, both an empty device name and a real device read as volume 10.
    EXPECT_EQ(model->VolumeOf(""), 10);
    EXPECT_EQ(model->VolumeOf("Microphone"), 10);
    // Zero is a volume Confirm-free setters take like any other.
    EXPECT_TRUE(model->SetVolume("Microphone", 0));
    EXPECT_TRUE(model->SetVolume("Microphone", 17));
    EXPECT_EQ(model->VolumeOf("Microphone"), 17);
    EXPECT_EQ(core->GetMicrophoneVolume("Microphone"), 17);
    // Only the last volume of a device stays in the settings file, stored as text.
    EXPECT_EQ(core->GetSettingsFile().ReadMicrophoneVolumes(),
              (std::vector<std::pair<std::string, std::string>>{{"Microphone", "17"}}));

    EXPECT_TRUE(model->SetVolume("", 3)); // no device chosen: nothing stored
    EXPECT_EQ(core->GetSettingsFile().ReadMicrophoneVolumes().size(), 1u);
    // The volume set with no device chosen leaves the second microphone entry without a device.
    EXPECT_EQ(core->GetMicrophoneInfo()[1].Device, "");

    // The label shows the volume in the chosen language; without a device the number is left out.
    EXPECT_EQ(SysParameterModel::VolumeLabel(17, 0), "Volume(17):");
    EXPECT_EQ(SysParameterModel::VolumeLabel(0, 1), "音量(0):");
    EXPECT_EQ(SysParameterModel::VolumeLabelWithoutDevice(0), "Volume:");
    EXPECT_EQ(SysParameterModel::VolumeLabelWithoutDevice(1), "音量:");
}

TEST_F(SysParameterModelTest, EachStoredDeviceKeepsItsOwnVolumeEvenWhenItsNameIsPartOfAnother)
{
    // Two stored names, one the start of the other, check that a lookup does not stop at a shorter
    // name.
    Start("[MicrophoneVolume]\nUSB Mic Pro=14\nUSB Mic=6\n");
    EXPECT_EQ(model->VolumeOf("USB Mic Pro"), 14);
    EXPECT_EQ(model->VolumeOf("USB Mic"), 6);
    model->SetVolume("USB Mic", 8);
    EXPECT_EQ(model->VolumeOf("USB Mic Pro"), 14);
    EXPECT_EQ(model->VolumeOf("USB Mic"), 8);
    // A name cut short still finds the longer stored name.
    EXPECT_EQ(model->VolumeOf("USB Mic P"), 14);
}

} // namespace
} // namespace zelmora
