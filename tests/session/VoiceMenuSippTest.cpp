#include "DialInCall.h"

#include "support/SoxWave.h"

#include <gtest/gtest.h>

#include <filesystem>

using namespace zelmora;
using namespace zelmora::test;

namespace {

constexpr const char* kMenuPassword = "4711";
constexpr const char* kKeys = "4711#10#";
constexpr uint8_t kEventPayloadType = 101;

// The console engine with the PBX at its own loopback address, the voice
// menu asking for a password and prompts made by sox in the Music folder.
class VoiceMenuCall : public DialInCall {
public:
    explicit VoiceMenuCall(const char* pbxAddress) : DialInCall(pbxAddress)
    {
        PBX_INFO info = engine.core.GetPbxInfo();
        info.ServerIP = caller.address;
        info.IvrInspect = true;
        info.IvrPassword = kMenuPassword;
        info.Volume = 30;
        engine.core.SetPbxInfo(info);
        MakePrompts();
    }

    // The keys as RFC 2833 events from the PBX's media address: each event
    // three times under one timestamp, the last with the end bit.
    void SendKeyEvents(int seat, const std::string& keys)
    {
        uint16_t sequence = 100;
        uint32_t timestamp = 8000;
        for (const char key : keys) {
            const uint8_t event = key == '#' ? 11 : key == '*' ? 10 : static_cast<uint8_t>(key - '0');
            timestamp += 1600;
            for (int copy = 0; copy < 3; ++copy) {
                const std::string payload = {static_cast<char>(event), static_cast<char>(copy == 2 ? 0x8A : 0x0A),
                                             0x00, static_cast<char>(0xA0)};
                caller.socket.SendTo("127.0.0.1", CallerRtpPortOf(seat),
                                     RtpBytes(kEventPayloadType, sequence++, timestamp, payload));
            }
        }
    }

private:
    // Every prompt of the menu as a short tone (the wait prompt a little longer, so that it is still
    // playing when the stations answer), in both languages.
    void MakePrompts()
    {
        const std::string music = engine.folder.File("Music");
        std::filesystem::create_directories(music);
        engine.core.GetMiscInfo().SetMusicFolder(music);
        for (const char* stem : {"Password", "EnterID", "PasswordError", "PasswordFail", "NoValidID", "PleaseWait"}) {
            for (const char* language : {"0", "1"}) {
                const std::string file = music + "/" + stem + "-" + language + ".wav";
                const std::string seconds = std::string(stem) == "PleaseWait" ? "0.6" : "0.2";
                MakeSoxWave(file, {"synth", seconds, "sine", "600"}, engine.folder.File("sox.log"));
            }
        }
    }
};

} // namespace

TEST(VoiceMenuSippTest, ThePbxTypesByInfoAndIsHeardByTheGroupsStations)
{
    VoiceMenuCall call("127.0.0.7");
    // A prompt that is missing ends at once: the number entry goes on without it.
    ASSERT_TRUE(std::filesystem::remove(call.engine.core.GetMiscInfo().GetMusicFolder() + "/EnterID-0.wav"));
    call.Call("voice-menu-info.xml", "9000");

    const int seat = call.SeatInFlow(FLOW_IVR_LIVE);
    ASSERT_GE(seat, 0) << ReadFile(call.caller.log);
    EXPECT_TRUE(call.CallerReachesEveryStation(seat));

    call.TellCallerToHangUp();
    call.ExpectBroadcastEnded();
}

TEST(VoiceMenuSippTest, ThePbxTypesByTelephoneEventsAndIsHeardByTheGroupsStations)
{
    VoiceMenuCall call("127.0.0.8");
    call.Call("voice-menu-events.xml", "9000");

    const int menuSeat = call.SeatInFlow(FLOW_IVR_PASSWORD);
    ASSERT_GE(menuSeat, 0) << ReadFile(call.caller.log);
    call.SendKeyEvents(menuSeat, kKeys);

    const int seat = call.SeatInFlow(FLOW_IVR_LIVE);
    ASSERT_EQ(menuSeat, seat) << ReadFile(call.caller.log);
    EXPECT_TRUE(call.CallerReachesEveryStation(seat));

    call.TellCallerToHangUp();
    call.ExpectBroadcastEnded();
}
