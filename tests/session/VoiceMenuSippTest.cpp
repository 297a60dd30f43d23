#include "RtpBytes.h"

#include "console/SippStation.h"
#include "media/SocketTestHelpers.h"
#include "registration/ChildProcess.h"
#include "registration/SippProcess.h"

#include "platform/MediaTimer.h"
#include "platform/UdpSocket.h"

#include <gtest/gtest.h>

#include <filesystem>

using namespace zelmora;
using namespace zelmora::test;

namespace {

const std::string kSippFixtures = std::string(ZELMORA_FIXTURES) + "/sipp/";
constexpr const char* kPassword = "4711";
constexpr const char* kKeys = "4711#10#";
constexpr uint8_t kEventPayloadType = 101;

// A UDP socket on one loopback address: the PBX's media end (its RTP to the
// session) and the sender of the test's word to the PBX's SIPp.
class PbxSocket {
public:
    explicit PbxSocket(const std::string& address)
    {
        ParseIPv4Address(address, m_address);
        m_socket = CreateUdpSocket();
        if (m_socket < 0 || BindUdpSocket(m_socket, m_address, 0) != 0)
            throw std::runtime_error("no socket on " + address);
    }
    ~PbxSocket() { CloseSocket(m_socket); }
    PbxSocket(const PbxSocket&) = delete;
    PbxSocket& operator=(const PbxSocket&) = delete;

    void SendTo(const std::string& address, int port, const std::string& bytes) const
    {
        uint32_t to = 0;
        ParseIPv4Address(address, to);
        SendDatagram(m_socket, to, static_cast<uint16_t>(port), bytes.data(), bytes.size());
    }

private:
    uint32_t m_address = 0;
    int m_socket = -1;
};

// A free UDP port on that loopback address (free a moment ago).
int FreePortOn(const char* address)
{
    const LoopbackPeer probe(address);
    return probe.Port();
}

struct Station {
    std::string number;
    std::unique_ptr<LoopbackPeer> rtp;
    std::unique_ptr<SippProcess> sipp;
    std::string log;
};

// The console engine with the PBX at its own loopback address, the voice
// menu asking for a password, prompts made by sox in the Music folder, and
// group 10 ("Hall") of two on-line stations, each a SIPp UAS whose answer
// names an RTP socket of the test. The media timer paces the players.
class VoiceMenuCall {
public:
    explicit VoiceMenuCall(const char* pbxAddress) : pbx(pbxAddress), pbxSocket(pbxAddress)
    {
        PBX_INFO info = engine.core.GetPbxInfo();
        info.ServerIP = pbx;
        info.IvrInspect = true;
        info.IvrPassword = kPassword;
        info.Volume = 30;
        engine.core.SetPbxInfo(info);
        MakePrompts();

        ConfigDatabase& db = engine.core.GetConfigDatabase();
        db.Execute("INSERT OR REPLACE INTO GroupInfo (GroupID,Name) VALUES ('10','Hall')");
        for (const std::string number : {"301", "302"}) {
            Station station{number, std::make_unique<LoopbackPeer>(), nullptr, engine.folder.File(number + ".log")};
            station.sipp = StartSippStation(engine, number, "10", station.rtp->Port(), station.log);
            stations.push_back(std::move(station));
        }
        mediaTimer.Start();
    }

    // SIPp plays the PBX and calls the menu with this scenario.
    void Call(const std::string& scenario)
    {
        sipPort = FreePortOn(pbx.c_str());
        pbxLog = engine.folder.File("pbx.log");
        if (!pbxSipp.Start({"127.0.0.1:" + std::to_string(engine.Port()), "-sf", kSippFixtures + scenario, "-i", pbx,
                            "-p", std::to_string(sipPort), "-mp", std::to_string(FreePortOn(pbx.c_str())), "-s",
                            "9000", "-m", "1", "-cid_str", "voice-menu-%u@%s", "-timeout", "60s", "-timeout_error",
                            "-nostdin"},
                           pbxLog))
            throw std::runtime_error("SIPp did not start");
    }

    // The seat whose caller is in this flow; -1 when none got there in time.
    int SeatInFlow(int flow)
    {
        int found = -1;
        ConsoleEngine::WaitFor([&] {
            for (int seat = 0; seat < ConsoleEngine::kSessions; ++seat) {
                if (engine.Session(seat).GetFlow() == flow && engine.Session(seat).GetLegState(CALLER_INDEX) == CONNECTED)
                    found = seat;
            }
            return found >= 0;
        });
        return found;
    }

    int CallerRtpPortOf(int seat) { return CallerRtpPort(engine.core.GetMiscInfo().GetCallerRtpPortBase(), seat); }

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
                pbxSocket.SendTo("127.0.0.1", CallerRtpPortOf(seat), RtpBytes(kEventPayloadType, sequence++, timestamp, payload));
            }
        }
    }

    // The caller speaks (A-law frames of its own pattern) until every station
    // has received one of its packets unchanged; false after ten seconds.
    bool CallerReachesEveryStation(int seat)
    {
        std::vector<std::string> sent;
        std::vector<bool> reached(stations.size(), false);
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        for (uint16_t frame = 0; std::chrono::steady_clock::now() < deadline; ++frame) {
            sent.push_back(RtpBytes(8, static_cast<uint16_t>(1000 + frame), 160u * frame, std::string(160, static_cast<char>(frame))));
            pbxSocket.SendTo("127.0.0.1", CallerRtpPortOf(seat), sent.back());
            for (size_t i = 0; i < stations.size(); ++i) {
                while (const auto datagram = stations[i].rtp->Receive(reached[i] ? 0 : 20)) {
                    if (std::find(sent.begin(), sent.end(), *datagram) != sent.end())
                        reached[i] = true;
                }
            }
            if (std::all_of(reached.begin(), reached.end(), [](bool station) { return station; }))
                return true;
        }
        return false;
    }

    // The word to hang up: an OPTIONS in the PBX's call, to its SIPp.
    void TellPbxToHangUp()
    {
        const std::string callID = "voice-menu-1@" + pbx;
        pbxSocket.SendTo(pbx, sipPort,
                         "OPTIONS sip:pbx@" + pbx + ":" + std::to_string(sipPort) + " SIP/2.0\r\n"
                         "Via: SIP/2.0/UDP " + pbx + ":9;branch=z9hG4bK-hang-up\r\n"
                         "From: <sip:test@" + pbx + ">;tag=test\r\n"
                         "To: <sip:pbx@" + pbx + ">\r\n"
                         "Call-ID: " + callID + "\r\n"
                         "CSeq: 1 OPTIONS\r\n"
                         "Content-Length: 0\r\n\r\n");
    }

    // The PBX's and the stations' SIPp have ended with success, every seat is
    // idle again, and one broadcast-log row names the group.
    void ExpectBroadcastEnded()
    {
        EXPECT_EQ(0, pbxSipp.Wait(std::chrono::seconds(60))) << ReadFile(pbxLog);
        for (Station& station : stations) {
            SCOPED_TRACE(station.number);
            EXPECT_EQ(0, station.sipp->Wait(std::chrono::seconds(60))) << ReadFile(station.log);
        }
        EXPECT_TRUE(ConsoleEngine::WaitFor([&] {
            for (int seat = 0; seat < ConsoleEngine::kSessions; ++seat) {
                if (!engine.Session(seat).IsIdle())
                    return false;
            }
            return true;
        }));
        mediaTimer.Stop();
        const DatabaseRows rows =
            engine.core.GetConfigDatabase().Query("SELECT BroadcastTarget,FailureTarget FROM BroadcastLog", {});
        ASSERT_EQ(1u, rows.size());
        EXPECT_NE(std::string::npos, rows[0].Text(0).find("Hall")) << rows[0].Text(0);
        EXPECT_EQ("", rows[0].Text(1));
    }

    ConsoleEngine engine{true};
    const std::string pbx;
    PbxSocket pbxSocket;
    std::vector<Station> stations;
    SippProcess pbxSipp;
    std::string pbxLog;
    int sipPort = 0;
    MediaTimer mediaTimer{2000, [this] { engine.core.MediaTimerProc(); }};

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
                ChildProcess sox({"sox", "-n", "-r", "8000", "-c", "1", "-b", "16", file, "synth", seconds, "sine", "600"},
                                 engine.folder.File("sox.log"));
                if (!sox.Started() || sox.Wait(std::chrono::seconds(30)) != 0 || !std::filesystem::exists(file))
                    throw std::runtime_error("sox did not make " + file + ":\n" + ReadFile(engine.folder.File("sox.log")));
            }
        }
    }
};

} // namespace

TEST(VoiceMenuSippTest, ThePbxTypesByInfoAndIsHeardByTheGroupsStations)
{
    VoiceMenuCall call("127.0.0.7");
    call.Call("voice-menu-info.xml");

    const int seat = call.SeatInFlow(FLOW_IVR_LIVE);
    ASSERT_GE(seat, 0) << ReadFile(call.pbxLog);
    EXPECT_TRUE(call.CallerReachesEveryStation(seat));

    call.TellPbxToHangUp();
    call.ExpectBroadcastEnded();
}

TEST(VoiceMenuSippTest, ThePbxTypesByTelephoneEventsAndIsHeardByTheGroupsStations)
{
    VoiceMenuCall call("127.0.0.8");
    call.Call("voice-menu-events.xml");

    const int menuSeat = call.SeatInFlow(FLOW_IVR_PASSWORD);
    ASSERT_GE(menuSeat, 0) << ReadFile(call.pbxLog);
    call.SendKeyEvents(menuSeat, kKeys);

    const int seat = call.SeatInFlow(FLOW_IVR_LIVE);
    ASSERT_EQ(menuSeat, seat) << ReadFile(call.pbxLog);
    EXPECT_TRUE(call.CallerReachesEveryStation(seat));

    call.TellPbxToHangUp();
    call.ExpectBroadcastEnded();
}
