#pragma once

// A call from outside into a whole console engine on loopback: SIPp plays
// the caller from its own loopback address, the test sends the caller's RTP
// from that address, and group 10 ("Hall") holds two on-line stations, each
// a SIPp UAS whose answer names an RTP socket of the test. The media timer
// paces the players.

#include "DialInCaller.h"

#include "console/SippStation.h"

#include "platform/MediaTimer.h"

#include <gtest/gtest.h>

#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

namespace zelmora::test {

class DialInCall {
public:
    struct Station {
        std::string number;
        std::unique_ptr<LoopbackPeer> rtp;
        std::unique_ptr<SippProcess> sipp;
        std::string log;
    };

    // Each station plays `stationScenario` (station.xml answers and waits for the BYE).
    explicit DialInCall(const char* callerAddress, const std::string& stationScenario = "station.xml")
        : caller(callerAddress, engine.folder.File("caller.log"))
    {
        ConfigDatabase& db = engine.core.GetConfigDatabase();
        db.Execute("INSERT OR REPLACE INTO GroupInfo (GroupID,Name) VALUES ('10','Hall')");
        for (const std::string number : {"301", "302"}) {
            Station station{number, std::make_unique<LoopbackPeer>(), nullptr, engine.folder.File(number + ".log")};
            station.sipp =
                StartSippStation(engine, number, "10", station.rtp->Port(), station.log, 2, "", stationScenario);
            stations.push_back(std::move(station));
        }
        mediaTimer.Start();
    }

    // SIPp calls `number` with this scenario from the caller's address (see DialInCaller::Call).
    void Call(const std::string& scenario, const std::string& number, const std::vector<std::string>& more = {})
    {
        caller.Call("127.0.0.1", engine.Port(), scenario, number, more);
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

    // The caller speaks until every station has heard it (see DialInCaller::ReachesEveryStation).
    bool CallerReachesEveryStation(int seat)
    {
        std::vector<LoopbackPeer*> receivers;
        for (Station& station : stations)
            receivers.push_back(station.rtp.get());
        return caller.ReachesEveryStation("127.0.0.1", CallerRtpPortOf(seat), receivers);
    }

    void TellCallerToHangUp() { caller.HangUp(); }

    // The caller's and the stations' SIPp have ended with success, every seat
    // is idle again, and one broadcast-log row names the group.
    void ExpectBroadcastEnded()
    {
        EXPECT_EQ(0, caller.sipp->Wait(std::chrono::seconds(60))) << ReadFile(caller.log);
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
    DialInCaller caller;
    std::vector<Station> stations;
    MediaTimer mediaTimer{2000, [this] { return engine.core.MediaTimerProc(); }};
};

} // namespace zelmora::test
