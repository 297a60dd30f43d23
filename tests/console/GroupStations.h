#pragma once

// Three on-line loudspeaker stations of group 07 ("Lobby") beside a running
// console engine on 127.0.0.1: each station a SIPp UAS whose answer names an
// RTP receiver of the test, with its messages traced to a file, and the
// engine's media timer pacing the players.

#include "ConsoleEngine.h"
#include "SippStation.h"

#include "platform/MediaTimer.h"
#include "platform/UdpSocket.h"
#include "session/BroadcastKind.h"
#include "support/WaveBytes.h"

#include <gtest/gtest.h>

#include <chrono>
#include <fstream>
#include <functional>
#include <memory>
#include <mutex>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

namespace zelmora::test {

// A station's RTP port on 127.0.0.1 at a port the kernel chose: it keeps
// every datagram with its arrival time until it goes, and speaks from it.
class RtpReceiver {
public:
    struct Packet {
        std::chrono::steady_clock::time_point arrival;
        std::vector<uint8_t> bytes;
    };

    RtpReceiver()
    {
        uint32_t address = 0;
        ParseIPv4Address("127.0.0.1", address);
        m_socket = CreateUdpSocket();
        if (m_socket < 0 || BindUdpSocket(m_socket, address, 0) != 0)
            throw std::runtime_error("the RTP receiver did not open");
        m_thread = std::thread([this] { Run(); });
    }
    ~RtpReceiver()
    {
        WakeBlockedReceive(m_socket);
        m_thread.join();
        CloseSocket(m_socket);
    }

    int Port() const { return GetBoundPort(m_socket); }
    // Sends from this port, as the station's media end does.
    void Send(const std::string& address, int port, const std::string& bytes) const
    {
        uint32_t destination = 0;
        ParseIPv4Address(address, destination);
        SendDatagram(m_socket, destination, static_cast<uint16_t>(port), bytes.data(), bytes.size());
    }
    std::vector<Packet> Packets() const
    {
        std::lock_guard guard(m_lock);
        return m_packets;
    }
    size_t PacketCount() const
    {
        std::lock_guard guard(m_lock);
        return m_packets.size();
    }

private:
    void Run()
    {
        std::vector<uint8_t> buffer(2048);
        for (;;) {
            DatagramSender sender;
            const long length = ReceiveDatagram(m_socket, buffer.data(), buffer.size(), sender);
            if (length <= 0)
                return;
            std::lock_guard guard(m_lock);
            m_packets.push_back({std::chrono::steady_clock::now(),
                                 std::vector<uint8_t>(buffer.begin(), buffer.begin() + length)});
        }
    }

    int m_socket = -1;
    mutable std::mutex m_lock;
    std::vector<Packet> m_packets;
    std::thread m_thread;
};

// Starts a run-now schedule to the group as the schedule poller does;
// `source` fills in what it plays. The seat, or -1.
inline int StartPlanBroadcast(ConsoleCore& core, const std::string& groupID,
                              const std::function<void(CallSessionCustomerInfo&)>& source)
{
    const int seat = core.FindIdleHandleForPlanBroadcast(groupID);
    if (seat < 0)
        return seat;
    CallSession& session = *core.GetCallSession(seat);
    session.UpdateCustomerInfo([&](CallSessionCustomerInfo& info) {
        info.BroadcastKind = PLAN_GROUPS_BROADCAST;
        info.PlanKind = 4;
        info.PlanTypeText = "Run now";
        info.PlanDateTime = "2026/12/13 23:00:00";
        info.PlanLogID = 1;
        info.Volume = 30;
        source(info);
    });
    auto record = std::make_unique<CallSessionEventData>();
    record->SetEventType(START_BROADCAST_EVENT);
    session.DispatchNewMem(std::move(record));
    return seat;
}

struct Station {
    std::string number;
    std::unique_ptr<RtpReceiver> rtp;
    std::unique_ptr<SippProcess> sipp;
    std::string log;
    std::string messages; // every SIP message SIPp received or sent, written as it goes

    // How many requests of the method reached the station so far.
    int Received(const std::string& method) const
    {
        const std::string text = ReadFile(messages);
        const std::string requestLine = "\n" + method + " sip:";
        int count = 0;
        for (size_t at = text.find(requestLine); at != std::string::npos; at = text.find(requestLine, at + 1))
            ++count;
        return count;
    }

    // When each request of the method reached the station, as SIPp stamped it.
    std::vector<std::chrono::system_clock::time_point> ReceivedAt(const std::string& method) const
    {
        return SippRequestTimes(messages, method);
    }
};

class GroupStations {
public:
    static constexpr const char* kGroupID = "07";
    static constexpr const char* kGroupName = "Lobby";

    // Each station's SIPp ends after `callsEach` calls; a broadcast costs two
    // (the volume MESSAGE and the INVITE that ends with a BYE).
    explicit GroupStations(int callsEach = 2, AudioBackend* soundCard = nullptr) : engine(true, soundCard)
    {
        engine.core.GetConfigDatabase().Execute("INSERT OR REPLACE INTO GroupInfo (GroupID,Name) VALUES (?,?)",
                                                {kGroupID, kGroupName});
        for (const std::string number : {"701", "702", "703"}) {
            Station station{number, std::make_unique<RtpReceiver>(), nullptr, engine.folder.File(number + ".log"),
                            engine.folder.File(number + "-messages.log")};
            station.sipp = StartSippStation(engine, number, kGroupID, station.rtp->Port(), station.log, callsEach,
                                            station.messages);
            stations.push_back(std::move(station));
        }
        mediaTimer.Start();
    }

    // Starts a run-now schedule to group 07 as the schedule poller does;
    // `source` fills in what it plays. The seat, or -1.
    int StartPlanBroadcast(const std::function<void(CallSessionCustomerInfo&)>& source)
    {
        return test::StartPlanBroadcast(engine.core, kGroupID, source);
    }

    // A music file of the samples (16-bit mono PCM at 8000 samples/s) in the engine's folder.
    std::string WriteMusic(const std::string& name, const std::vector<int16_t>& samples)
    {
        const std::string path = engine.folder.File(name);
        const std::vector<uint8_t> bytes = PcmWave(samples);
        std::ofstream(path, std::ios::binary)
            .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
        return path;
    }

    // Waits until every station has answered the seat's broadcast.
    bool WaitForEveryStation(int seat)
    {
        return WaitFor([&] {
            CallSession& session = engine.Session(seat);
            for (int leg = 0; leg < ConsoleEngine::kStationLegs; ++leg) {
                if (session.GetLegState(leg) != CONNECTED)
                    return false;
            }
            return true;
        });
    }

    // Every station's SIPp has ended with success: each call it was given
    // came and was answered as the scenario expects.
    void ExpectEveryStationDone()
    {
        for (Station& station : stations) {
            SCOPED_TRACE(station.number);
            EXPECT_EQ(0, station.sipp->Wait(std::chrono::seconds(60))) << ReadFile(station.log);
        }
    }

    ConsoleEngine engine;
    std::vector<Station> stations;
    MediaTimer mediaTimer{2000, [this] { return engine.core.MediaTimerProc(); }};
};

} // namespace zelmora::test
