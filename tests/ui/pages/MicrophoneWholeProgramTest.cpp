// The microphone pages with the whole program: SIPp stations on 127.0.0.1,
// ALSA's "knownsignal" device as the operator's microphone, and the pages
// pressed through their buttons.

#include "ui/pages/MicrophoneSheet.h"
#include "ui/pages/SysParameterSheet.h"
#include "ui/pages/WholeProgramWindow.h"

#include "console/GroupStations.h"
#include "ui/pages/PageTestControls.h"

#include "support/ALawCodes.h"
#include "support/WaveBytes.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QSlider>
#include <QToolButton>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

using namespace zelmora;
using namespace zelmora::test;

namespace {

constexpr const char* kMicrophoneGroupID = "07";
// The known-signal capture device as the console lists it.
constexpr const char* kKnownSignalDevice = "Captures the known test signal";

// One microphone page: its controls and what its broadcast leaves in the log.
struct MicrophonePageCase {
    const char* name;
    const char* sheet;
    const char* button;
    const char* status;
    const char* promptEdit;
    const char* endEdit;
    const char* choiceView;
    const char* targetID;              // the ID of the one item the operator clicks
    std::vector<std::string> stations; // all of them in group 07
    const char* logType;
    const char* logTarget;
};

void PrintTo(const MicrophonePageCase& page, std::ostream* out)
{
    *out << page.name;
}

const MicrophonePageCase kPages[] = {
    {"GroupPageToBothStationsOfTheGroup", "DirectBroadcastSheet", "spSkinSpeedButton2", "spSkinLabel17",
     "spSkinEdit9", "spSkinEdit30", "spSkinListView1", kMicrophoneGroupID, {"701", "702"}, "Groups Broadcast Directly",
     "Lobby"},
    {"StationPageToOneStation", "DirectBroadcastDeviceSheet", "spSkinSpeedButton4", "spSkinLabel16", "spSkinEdit21",
     "spSkinEdit12", "spSkinListView3", "701", {"701"}, "Stations Broadcast Directly", "Station 701"},
};

// A tone gliding from one pitch to another: no 20 ms of it looks like
// another, like silence or like the known signal.
std::vector<int16_t> Glide(double fromHz, double toHz)
{
    std::vector<int16_t> samples(3200);
    double phase = 0.0;
    for (size_t i = 0; i < samples.size(); ++i) {
        phase += 2.0 * M_PI * (fromHz + (toHz - fromHz) * static_cast<double>(i) / 3200.0) / 8000.0;
        samples[i] = static_cast<int16_t>(9000.0 * std::sin(phase));
    }
    return samples;
}

// The samples as a station hears them after A-law (a wave file at the
// stations' own rate is sent as it is).
std::vector<int16_t> ThroughALaw(const std::vector<int16_t>& samples)
{
    return DecodeALaw(EncodeALaw(samples));
}

// Where the run of samples starts in the heard sound, or npos.
size_t FindRun(const std::vector<int16_t>& heard, const std::vector<int16_t>& run)
{
    const auto at = std::search(heard.begin(), heard.end(), run.begin(), run.end());
    return at == heard.end() ? std::string::npos : static_cast<size_t>(at - heard.begin());
}

class MicrophoneWholeProgram : public ::testing::TestWithParam<MicrophonePageCase> {
protected:
    MicrophoneWholeProgram()
    {
        const MicrophonePageCase& page = GetParam();
        window.LogIn();
        for (const std::string& number : page.stations) {
            Station station{number, std::make_unique<RtpReceiver>(), nullptr,
                            window.folder.File(number + ".log"), window.folder.File(number + "-messages.log")};
            station.sipp = window.AddStation(number, kMicrophoneGroupID, station.rtp->Port(), 2, station.messages);
            stations.push_back(std::move(station));
        }
        window.Database().Execute("UPDATE GroupInfo SET Name=? WHERE GroupID=?", {"Lobby", kMicrophoneGroupID});
    }

    // On the system page, as the operator does: the known-signal device as the
    // microphone of the console's broadcasts, at half its volume (5 of 10).
    void ChooseKnownSignalMicrophoneAtHalfVolume()
    {
        auto* systemPage = window.Show<SysParameterSheet>("SysParameterSheet");
        ASSERT_NE(systemPage, nullptr);
        for (const char* box : {"spSkinComboBox21", "spSkinComboBox4"}) {
            auto* devices = FindControl<QComboBox>(*systemPage, box);
            ASSERT_NE(devices, nullptr);
            const int knownSignal = devices->findText(kKnownSignalDevice);
            ASSERT_GE(knownSignal, 0) << box;
            devices->setCurrentIndex(knownSignal);
        }
        FindControl<QSlider>(*systemPage, "RzTrackBar1")->setValue(5);
        ASSERT_EQ(AlsaDeviceIndex("knownsignal"),
                  window.Core().GetCaptureDeviceIndex(window.Core().GetDefaultMicrophoneSource()));
    }

    // Every packet a station got is PCMA and follows the one before it;
    // the sound of their payloads, decoded.
    static std::vector<int16_t> Heard(const Station& station)
    {
        std::vector<uint8_t> codes;
        const std::vector<RtpReceiver::Packet> packets = station.rtp->Packets();
        for (size_t i = 0; i < packets.size(); ++i) {
            const std::vector<uint8_t>& bytes = packets[i].bytes;
            if (bytes.size() <= 12) {
                ADD_FAILURE() << "packet " << i << " has no payload";
                continue;
            }
            EXPECT_EQ(8, bytes[1] & 0x7F) << "packet " << i;
            if (i > 0) {
                const std::vector<uint8_t>& previous = packets[i - 1].bytes;
                const uint16_t step =
                    static_cast<uint16_t>(((bytes[2] << 8) | bytes[3]) - ((previous[2] << 8) | previous[3]));
                EXPECT_EQ(1, step) << "packet " << i;
            }
            codes.insert(codes.end(), bytes.begin() + 12, bytes.end());
        }
        codes.resize(codes.size() / 10 * 10);
        return DecodeALaw(codes);
    }

    QString Status(QWidget& page) const { return FindControl<QLabel>(page, GetParam().status)->text(); }

    WholeProgramWindow window;
    std::vector<Station> stations;
};

// A press starts the prompt to every chosen station, then the microphone;
// a second press plays the end music and hangs up, and one broadcast log
// row is written. The stations hear the three in that order.
TEST_P(MicrophoneWholeProgram, PressSpeaksToTheStationsAndSecondPressEndsWithTheEndMusic)
{
    const MicrophonePageCase& c = GetParam();
    ChooseKnownSignalMicrophoneAtHalfVolume();
    const std::vector<int16_t> prompt = Glide(300.0, 1500.0);
    const std::vector<int16_t> end = Glide(2500.0, 900.0);
    const std::string promptFile = WriteTempFile("prompt.wav", PcmWave(prompt));
    const std::string endFile = WriteTempFile("end.wav", PcmWave(end));

    auto* page = window.Show<MicrophoneSheet>(c.sheet);
    ASSERT_NE(page, nullptr);
    FindControl<QLineEdit>(*page, c.promptEdit)->setText(QString::fromStdString(promptFile));
    FindControl<QLineEdit>(*page, c.endEdit)->setText(QString::fromStdString(endFile));
    auto& choices = *FindControl<QListWidget>(*page, c.choiceView);
    int row = 0;
    while (row < choices.count() && choices.item(row)->data(Qt::UserRole).toString() != c.targetID)
        ++row;
    ASSERT_LT(row, choices.count()) << c.targetID << " is not in " << c.choiceView;
    ClickViewItem(choices, row);

    auto* microphone = FindControl<QToolButton>(*page, c.button);
    microphone->click();
    ASSERT_TRUE(window.RunUntil([&] { return Status(*page) == "Broadcasting on line"; }))
        << Status(*page).toStdString();

    // The whole known signal, from the capture's first sample on, each sample
    // halved toward zero by the microphone volume.
    std::vector<int16_t> signal = KnownSignal(4000);
    for (int16_t& sample : signal)
        sample = static_cast<int16_t>(sample / 2);
    const std::vector<int16_t> spoken = ThroughALaw(signal);
    ASSERT_TRUE(window.RunUntil([&] {
        return std::all_of(stations.begin(), stations.end(),
                           [&](const Station& s) { return FindRun(Heard(s), spoken) != std::string::npos; });
    })) << "the microphone's signal did not reach every station";

    microphone->click();
    ASSERT_TRUE(window.RunUntil([&] {
        return Status(*page) == "Push the icon to broadcast." &&
               std::all_of(stations.begin(), stations.end(), [](Station& s) { return s.sipp->HasEnded(); });
    }));

    for (Station& station : stations) {
        SCOPED_TRACE(station.number);
        EXPECT_EQ(0, station.sipp->Wait(std::chrono::seconds(1))) << ReadFile(station.log);
        EXPECT_EQ(1, station.Received("BYE"));
        const std::vector<int16_t> heard = Heard(station);
        const size_t promptAt = FindRun(heard, ThroughALaw(prompt));
        const size_t spokenAt = FindRun(heard, spoken);
        const size_t endAt = FindRun(heard, ThroughALaw(end));
        ASSERT_NE(std::string::npos, promptAt) << "no prompt music";
        ASSERT_NE(std::string::npos, endAt) << "no end music";
        EXPECT_LT(promptAt, spokenAt);
        EXPECT_LT(spokenAt, endAt);
    }
    const DatabaseRows rows =
        window.Database().Query("SELECT BroadcastType,BroadcastTarget,FailureTarget FROM BroadcastLog", {});
    ASSERT_EQ(1u, rows.size());
    EXPECT_EQ(c.logType, rows[0].Text(0));
    EXPECT_EQ(c.logTarget, rows[0].Text(1));
    EXPECT_EQ("", rows[0].Text(2));
    const DatabaseRows lines = window.Database().Query("SELECT ContentText FROM SystemLogs ORDER BY rowid", {});
    std::vector<std::string> texts;
    for (const auto& line : lines)
        texts.push_back(line.Text(0));
    EXPECT_EQ(1, std::count(texts.begin(), texts.end(), "Start Broadcasting."));
    EXPECT_EQ(1, std::count(texts.begin(), texts.end(), "Stop Broadcasting."));
    EXPECT_TRUE(window.form->errorBoxes.empty()) << window.form->errorBoxes.front().toStdString();
}

INSTANTIATE_TEST_SUITE_P(Pages, MicrophoneWholeProgram, ::testing::ValuesIn(kPages),
                         [](const ::testing::TestParamInfo<MicrophonePageCase>& info) { return info.param.name; });

} // namespace
