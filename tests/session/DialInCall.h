#pragma once

// A call from outside into a whole console engine on loopback: SIPp plays
// the caller from its own loopback address, the test sends the caller's RTP
// from that address, and group 10 ("Hall") holds two on-line stations, each
// a SIPp UAS whose answer names an RTP socket of the test. The media timer
// paces the players.

#include "RtpBytes.h"

#include "console/SippStation.h"
#include "media/SocketTestHelpers.h"
#include "registration/SippProcess.h"

#include "platform/MediaTimer.h"
#include "platform/UdpSocket.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

namespace zelmora::test {

// A UDP socket on one loopback address: the caller's media end (its RTP to
// the session) and the sender of the test's word to the caller's SIPp.
class CallerSocket {
public:
    explicit CallerSocket(const std::string& address)
    {
        ParseIPv4Address(address, m_address);
        m_socket = CreateUdpSocket();
        if (m_socket < 0 || BindUdpSocket(m_socket, m_address, 0) != 0)
            throw std::runtime_error("no socket on " + address);
    }
    ~CallerSocket() { CloseSocket(m_socket); }
    CallerSocket(const CallerSocket&) = delete;
    CallerSocket& operator=(const CallerSocket&) = delete;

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

class DialInCall {
public:
    struct Station {
        std::string number;
        std::unique_ptr<LoopbackPeer> rtp;
        std::unique_ptr<SippProcess> sipp;
        std::string log;
    };

    explicit DialInCall(const char* callerAddress) : caller(callerAddress), callerSocket(callerAddress)
    {
        ConfigDatabase& db = engine.core.GetConfigDatabase();
        db.Execute("INSERT OR REPLACE INTO GroupInfo (GroupID,Name) VALUES ('10','Hall')");
        for (const std::string number : {"301", "302"}) {
            Station station{number, std::make_unique<LoopbackPeer>(), nullptr, engine.folder.File(number + ".log")};
            station.sipp = StartSippStation(engine, number, "10", station.rtp->Port(), station.log);
            stations.push_back(std::move(station));
        }
        mediaTimer.Start();
    }

    // SIPp calls `number` with this scenario from the caller's address; the
    // call's Call-ID is "dial-in-1@" + that address. `more` goes on SIPp's
    // command line too.
    void Call(const std::string& scenario, const std::string& number, const std::vector<std::string>& more = {})
    {
        sipPort = FreeLoopbackPort(caller);
        callerLog = engine.folder.File("caller.log");
        std::vector<std::string> arguments{"sipp", "127.0.0.1:" + std::to_string(engine.Port()), "-sf",
                                           std::string(ZELMORA_FIXTURES) + "/sipp/" + scenario, "-i", caller, "-p",
                                           std::to_string(sipPort), "-mp", std::to_string(FreeLoopbackPort(caller)),
                                           "-s", number, "-m", "1", "-cid_str", "dial-in-%u@%s", "-timeout", "60s",
                                           "-timeout_error", "-nostdin"};
        arguments.insert(arguments.end(), more.begin(), more.end());
        callerSipp = std::make_unique<SippProcess>(arguments, callerLog);
        if (!callerSipp->Started())
            throw std::runtime_error("SIPp did not start");
    }

    // The seat whose caller is connected in this flow; -1 when none got there in time.
    int SeatInFlow(int flow)
    {
        int found = -1;
        WaitFor([&] {
            for (int seat = 0; seat < ConsoleEngine::kSessions; ++seat) {
                CallSession& session = engine.Session(seat);
                if (session.GetFlow() == flow && session.GetLegState(CALLER_INDEX) == CONNECTED)
                    found = seat;
            }
            return found >= 0;
        });
        return found;
    }

    int CallerRtpPortOf(int seat) { return CallerRtpPort(engine.core.GetMiscInfo().GetCallerRtpPortBase(), seat); }

    // The seat's flow and leg states, for a failure message.
    std::string Describe(int seat)
    {
        CallSession& session = engine.Session(seat);
        std::string text = "flow " + std::to_string(session.GetFlow()) + ", caller " +
                           std::to_string(session.GetLegState(CALLER_INDEX)) + ", stations";
        for (int leg = 0; leg < ConsoleEngine::kStationLegs; ++leg)
            text += " " + std::to_string(session.GetLegState(leg));
        return text;
    }

    // The caller speaks (A-law frames of its own pattern) until every station
    // has received one of its packets unchanged; false after twenty seconds,
    // room for a loaded machine under a sanitizer.
    bool CallerReachesEveryStation(int seat)
    {
        std::vector<std::string> sent;
        std::vector<bool> reached(stations.size(), false);
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        for (uint16_t frame = 0; std::chrono::steady_clock::now() < deadline; ++frame) {
            sent.push_back(RtpBytes(8, static_cast<uint16_t>(1000 + frame), 160u * frame,
                                    std::string(160, static_cast<char>(frame))));
            callerSocket.SendTo("127.0.0.1", CallerRtpPortOf(seat), sent.back());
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

    // The word to hang up: an OPTIONS in the caller's call, to its SIPp.
    void TellCallerToHangUp()
    {
        const std::string callID = "dial-in-1@" + caller;
        callerSocket.SendTo(caller, sipPort,
                            "OPTIONS sip:caller@" + caller + ":" + std::to_string(sipPort) + " SIP/2.0\r\n"
                            "Via: SIP/2.0/UDP " + caller + ":9;branch=z9hG4bK-hang-up\r\n"
                            "From: <sip:test@" + caller + ">;tag=test\r\n"
                            "To: <sip:caller@" + caller + ">\r\n"
                            "Call-ID: " + callID + "\r\n"
                            "CSeq: 1 OPTIONS\r\n"
                            "Content-Length: 0\r\n\r\n");
    }

    // The caller's and the stations' SIPp have ended with success, every seat
    // is idle again, and one broadcast-log row names the group.
    void ExpectBroadcastEnded()
    {
        EXPECT_EQ(0, callerSipp->Wait(std::chrono::seconds(60))) << ReadFile(callerLog);
        for (Station& station : stations) {
            SCOPED_TRACE(station.number);
            EXPECT_EQ(0, station.sipp->Wait(std::chrono::seconds(60))) << ReadFile(station.log);
        }
        EXPECT_TRUE(WaitFor([&] { return engine.EverySessionIdle(); }));
        mediaTimer.Stop();
        const DatabaseRows rows =
            engine.core.GetConfigDatabase().Query("SELECT BroadcastTarget,FailureTarget FROM BroadcastLog", {});
        ASSERT_EQ(1u, rows.size());
        EXPECT_NE(std::string::npos, rows[0].Text(0).find("Hall")) << rows[0].Text(0);
        EXPECT_EQ("", rows[0].Text(1));
    }

    ConsoleEngine engine{true};
    const std::string caller;
    CallerSocket callerSocket;
    std::vector<Station> stations;
    std::unique_ptr<SippProcess> callerSipp;
    std::string callerLog;
    int sipPort = 0;
    MediaTimer mediaTimer{2000, [this] { return engine.core.MediaTimerProc(); }};
};

} // namespace zelmora::test
