#include "RtpBytes.h"
#include "support/RtpPortBlock.h"
#include "SessionHarness.h"
#include "media/SocketTestHelpers.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>

using namespace zelmora;
using namespace zelmora::test;

namespace {

using Probe = CallSessionProbe;

struct Header {
    bool marker;
    uint8_t payloadType;
    uint16_t sequence;
    uint32_t timestamp;
    uint32_t ssrc;
};

Header ReadHeader(const std::string& bytes)
{
    const auto* b = reinterpret_cast<const uint8_t*>(bytes.data());
    return {(b[1] & 0x80) != 0, static_cast<uint8_t>(b[1] & 0x7F), static_cast<uint16_t>(b[2] << 8 | b[3]),
            uint32_t{b[4]} << 24 | uint32_t{b[5]} << 16 | uint32_t{b[6]} << 8 | b[7],
            uint32_t{b[8]} << 24 | uint32_t{b[9]} << 16 | uint32_t{b[10]} << 8 | b[11]};
}

// A session with its sockets open on a free block of ports; its legs are
// set up as a station's answer leaves them, their media at a loopback peer.
class LiveSession {
public:
    explicit LiveSession(int legs = 3) : h(0, legs)
    {
        if (!LeaseRtpPorts(ports, legs))
            throw std::runtime_error("no free block of ports");
        h.misc.SetCallerRtpPortBase(ports.callerBase);
        h.misc.SetCalledRtpPortBase(ports.calledBase);
        calledBase_ = ports.calledBase;
        h.session->Resume();
    }
    ~LiveSession() { h.session->Terminate(); }

    void Connect(int leg, const LoopbackPeer& peer, CALL_STATE state = CONNECTED, bool sending = true)
    {
        SipUaDialogState& dialog = h.session->GetDialog(leg);
        dialog.SetRemoteRtpAddress("127.0.0.1");
        dialog.SetRemoteRtpPort(peer.Port());
        Probe::SetLegState(*h.session, leg, state);
        Probe::SwitchLegSocket(*h.session, leg, sending);
    }
    void Frame(char fill)
    {
        const std::string frame(160, fill);
        Probe::SendWaveDataToCalled(*h.session, reinterpret_cast<const uint8_t*>(frame.data()), 160);
    }
    int LegPort(int leg) const { return CalledRtpPort(calledBase_, 0, leg); }

    RtpPortBlock ports; // declared first: leased until the session has closed its sockets
    SessionHarness h;

private:
    int calledBase_ = 0;
};

} // namespace

TEST(StationAudio, OneFrameReachesEveryConnectedLegAsTheSamePacket)
{
    LiveSession live;
    LoopbackPeer first, inviting, second;
    live.Connect(0, first);
    live.Connect(1, inviting, CALL_OUT);
    live.Connect(2, second);

    live.Frame('a');
    live.Frame('b');

    const auto a0 = first.Receive(2000), a1 = first.Receive(2000);
    const auto b0 = second.Receive(2000), b1 = second.Receive(2000);
    ASSERT_TRUE(a0 && a1 && b0 && b1);
    EXPECT_EQ(*a0, *b0);
    EXPECT_EQ(*a1, *b1);
    EXPECT_FALSE(inviting.Receive(50));
    const Header h0 = ReadHeader(*a0), h1 = ReadHeader(*a1);
    EXPECT_EQ(a0->size(), 172u);
    EXPECT_EQ(a0->substr(12), std::string(160, 'a'));
    EXPECT_EQ(h0.payloadType, 8);
    EXPECT_TRUE(h0.marker);
    EXPECT_FALSE(h1.marker);
    EXPECT_EQ(static_cast<uint16_t>(h0.sequence + 1), h1.sequence);
    EXPECT_EQ(h0.timestamp + 160, h1.timestamp);
    EXPECT_EQ(h0.ssrc, h1.ssrc);
    EXPECT_EQ(live.h.session->GetDialog(0).GetSentPackets(), 2);
    EXPECT_EQ(live.h.session->GetDialog(0).GetLastRtpSendTick(), static_cast<int32_t>(SessionHarness::kTick));
}

// A leg whose sending is off ahead of the others neither gets the frame nor
// makes the stations see a gap in the sequence.
TEST(StationAudio, ALegWithSendingOffLeavesNoSequenceGap)
{
    LiveSession live;
    LoopbackPeer muted, listening;
    live.Connect(0, muted, CONNECTED, false);
    live.Connect(1, listening);

    live.Frame('a');
    live.Frame('b');

    const auto p0 = listening.Receive(2000), p1 = listening.Receive(2000);
    ASSERT_TRUE(p0 && p1);
    EXPECT_EQ(static_cast<uint16_t>(ReadHeader(*p0).sequence + 1), ReadHeader(*p1).sequence);
    EXPECT_FALSE(muted.Receive(50));
}

TEST(StationAudio, AResumedLegJumpsTheTimestampByTheSilence)
{
    LiveSession live;
    LoopbackPeer peer;
    live.Connect(0, peer);
    live.Frame('a');
    SipUaDialogState& dialog = live.h.session->GetDialog(0);
    dialog.SetLastRtpSendTick(static_cast<int32_t>(SessionHarness::kTick - 3000));
    dialog.SetRtpResume(1);

    live.Frame('b');

    const auto p0 = peer.Receive(2000), p1 = peer.Receive(2000);
    ASSERT_TRUE(p0 && p1);
    EXPECT_EQ(ReadHeader(*p0).timestamp + 24000 + 160, ReadHeader(*p1).timestamp);
    EXPECT_EQ(dialog.GetRtpResume(), 0);
}

// Only the signalled address may send on a leg; the port may change (NAT).
TEST(StationAudio, RtpFromAnotherAddressIsDroppedAndCounted)
{
    SessionHarness h;
    CallSession& session = *h.session;
    SipUaDialogState& dialog = session.GetDialog(1);
    dialog.SetRemoteRtpAddress("10.0.0.7");
    dialog.SetRemoteRtpPort(4000);
    Probe::SetLegState(session, 1, CONNECTED);
    h.zone.SetElapsedMs(90'000);
    const std::string packet = RtpBytes(8, 1, 160, std::string(160, 'x'));

    Probe::UdpReadDataFromCalled(session, 1, "10.0.0.8", 4000, packet);
    Probe::UdpReadDataFromCalled(session, 1, "not an address", 4000, packet);
    EXPECT_EQ(dialog.GetRemoteRtpAddress(), "10.0.0.7");
    EXPECT_EQ(dialog.GetReceivedPackets(), 0);
    EXPECT_EQ(session.GetForeignRtpCount(1), 2);

    Probe::UdpReadDataFromCalled(session, 1, "10.0.0.7", 4002, packet);
    EXPECT_EQ(dialog.GetRemoteRtpPort(), 4002);
    EXPECT_EQ(dialog.GetReceivedPackets(), 1);
    EXPECT_EQ(dialog.GetLastRtpTime(), 90);
    // The leg is not being listened to: nothing reaches the sound card.
    EXPECT_TRUE(h.audio.Writes().empty());

    // A leg that has not been told any address takes nothing.
    Probe::UdpReadDataFromCalled(session, 2, "10.0.0.7", 4000, packet);
    EXPECT_EQ(session.GetDialog(2).GetReceivedPackets(), 0);
}

TEST(StationAudio, AForeignFloodOnARealSocketTouchesOnlyTheCounter)
{
    LiveSession live;
    LoopbackPeer station;
    live.Connect(0, station);
    LoopbackPeer stranger("127.0.0.2");
    // Few enough to fit the socket's receive buffer, so the kernel drops none.
    for (int i = 0; i < 10; ++i)
        stranger.Send(static_cast<uint16_t>(live.LegPort(0)), RtpBytes(8, 1, 160, std::string(160, 'x')));
    station.Send(static_cast<uint16_t>(live.LegPort(0)), RtpBytes(8, 1, 160, std::string(160, 'x')));

    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (live.h.session->GetDialog(0).GetReceivedPackets() < 1 || live.h.session->GetForeignRtpCount(0) < 10) {
        ASSERT_LT(std::chrono::steady_clock::now(), deadline) << "the datagrams were not all read";
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    EXPECT_EQ(live.h.session->GetDialog(0).GetReceivedPackets(), 1);
    EXPECT_EQ(live.h.session->GetDialog(0).GetRemoteRtpPort(), station.Port());
    // The RTP thread names the stranger in the event log, once.
    const std::vector<std::string> messages = live.h.reports.Messages();
    EXPECT_EQ(std::count_if(messages.begin(), messages.end(),
                            [&](const std::string& message) {
                                return message.starts_with("Called[0] RTP dropped from 127.0.0.2:" +
                                                           std::to_string(stranger.Port()) + ": ");
                            }),
              1);
}

TEST(CallerAudio, LiveFlowsRelayTheCallersDatagramToConnectedLegs)
{
    LiveSession live;
    LoopbackPeer connected, inviting;
    live.Connect(0, connected);
    live.Connect(1, inviting, PROCEEDING);
    Probe::SetFlow(*live.h.session, FLOW_IVR_LIVE);
    live.h.session->GetDialog(CALLER_INDEX).SetRemoteRtpAddress("10.1.1.9");
    const std::string packet = RtpBytes(8, 77, 9999, std::string(160, 'v'));

    Probe::UdpReadDataFromCaller(*live.h.session, "10.1.1.9", 7078, packet);
    Probe::UdpReadDataFromCaller(*live.h.session, "10.1.1.10", 7078, packet);

    const auto relayed = connected.Receive(2000);
    ASSERT_TRUE(relayed);
    EXPECT_EQ(*relayed, packet);
    EXPECT_FALSE(connected.Receive(50));
    EXPECT_FALSE(inviting.Receive(50));
    EXPECT_EQ(Probe::RelayedPackets(*live.h.session, 0), 1);
    EXPECT_EQ(Probe::RelayedPackets(*live.h.session, 1), 0);
    EXPECT_EQ(live.h.session->GetForeignRtpCount(CALLER_INDEX), 1);
}

TEST(CallerAudio, TelephoneEventsAreTakenOncePerTimestampAcrossTheWrap)
{
    SessionHarness h;
    CallSession& session = *h.session;
    SipUaDialogState& caller = session.GetDialog(CALLER_INDEX);
    caller.SetRemoteAddress("10.1.1.9");
    caller.SetTelephoneEvent(1);
    const std::string digit5 = std::string("\x05\x0a\x00\xa0", 4);
    auto send = [&](uint8_t payloadType, uint32_t timestamp, const std::string& payload) {
        Probe::UdpReadDataFromCaller(session, "10.1.1.9", 7078, RtpBytes(payloadType, 1, timestamp, payload));
    };

    for (int repeat = 0; repeat < 3; ++repeat)
        send(101, 0xFFFFFF00u, digit5);
    EXPECT_EQ(session.GetQueueCount(), 1);
    // After the 32-bit clock wraps, a later event is still later.
    send(101, 0x00000100u, digit5);
    EXPECT_EQ(session.GetQueueCount(), 2);
    // An older one is not.
    send(101, 0xFFFFF000u, digit5);
    // Audio is never a digit, whatever its length.
    send(8, 0x00000200u, digit5);
    send(0, 0x00000300u, digit5);
    send(18, 0x00000400u, digit5);
    EXPECT_EQ(session.GetQueueCount(), 2);

    caller.SetTelephoneEvent(0);
    send(101, 0x00001000u, digit5);
    EXPECT_EQ(session.GetQueueCount(), 2);
    EXPECT_EQ(caller.GetReceivedPackets(), 9);
}

TEST(CallerAudio, ACallerWithoutACommonCodecGetsNothing)
{
    LiveSession live;
    LoopbackPeer caller;
    SipUaDialogState& dialog = live.h.session->GetDialog(CALLER_INDEX);
    dialog.SetRemoteRtpAddress("127.0.0.1");
    dialog.SetRemoteRtpPort(caller.Port());
    live.h.session->GetDialog(CALLER_INDEX).SetPayloadType(255);
    const std::string frame(160, 'c');

    Probe::SendWaveDataToCaller(*live.h.session, reinterpret_cast<const uint8_t*>(frame.data()), 160);

    EXPECT_FALSE(caller.Receive(50));
    EXPECT_EQ(dialog.GetSentPackets(), 0);
}

// A station or caller behind NAT names its private address in SDP but
// signals, and sends its RTP, from its public one: RTP from that address is
// taken and latched as well; a stranger's stays dropped.
TEST(LegRtpSource, RtpFromTheSignalledAddressIsTakenAndLatched)
{
    for (const int leg : {0, CALLER_INDEX}) {
        SCOPED_TRACE(leg);
        SessionHarness h;
        CallSession& session = *h.session;
        SipUaDialogState& dialog = session.GetDialog(leg);
        dialog.SetRemoteAddress("203.0.113.5");
        dialog.SetRemoteRtpAddress("192.168.1.50");
        dialog.SetRemoteRtpPort(4000);
        Probe::SetLegState(session, leg, CONNECTED);
        const std::string packet = RtpBytes(8, 1, 160, std::string(160, 'x'));
        const auto receive = [&](const std::string& address, int port) {
            if (leg == CALLER_INDEX)
                Probe::UdpReadDataFromCaller(session, address, port, packet);
            else
                Probe::UdpReadDataFromCalled(session, leg, address, port, packet);
        };

        receive("203.0.113.6", 61000);
        EXPECT_EQ(dialog.GetReceivedPackets(), 0);
        EXPECT_EQ(session.GetForeignRtpCount(leg), 1);
        EXPECT_EQ(dialog.GetRemoteRtpAddress(), "192.168.1.50");

        receive("203.0.113.5", 61000);
        EXPECT_EQ(dialog.GetReceivedPackets(), 1);
        EXPECT_EQ(session.GetForeignRtpCount(leg), 1);
        EXPECT_EQ(dialog.GetRemoteRtpAddress(), "203.0.113.5");
        EXPECT_EQ(dialog.GetRemoteRtpPort(), 61000);
    }
}

// RTP that a leg drops for its source is said in the event log: once, when
// the leg starts dropping, with the address and port and the leg, and by its
// count when the leg ends. A leg that dropped nothing says nothing as it ends,
// and the leg's next call starts counting afresh.
TEST(LegRtpSource, ALegSaysWhereTheRtpItDropsComesFromAndHowMuchItDropped)
{
    struct Case {
        int leg;
        const char* started; // the message of the first drop
        const char* counted; // the message as the leg ends
        const char* legPart; // how the line of the count names the leg
    };
    const Case cases[] = {
        {1, "Called[1] RTP dropped from 203.0.113.6:61000: not an address of the leg.",
         "RTP dropped from other addresses: 3 packets.", " Called[1:1001]:CONNECTED "},
        {CALLER_INDEX, "Caller RTP dropped from 203.0.113.6:61000: not an address of the leg.",
         "Caller RTP dropped from other addresses: 3 packets.", " Caller:CONNECTED "},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.leg);
        SessionHarness h;
        CallSession& session = *h.session;
        const auto startLeg = [&] {
            if (c.leg != CALLER_INDEX) {
                UaInfo station;
                station.UserInfo = "1001";
                Probe::SetUaInfo(session, c.leg, station);
            }
            session.GetDialog(c.leg).SetRemoteAddress("203.0.113.5");
            Probe::SetLegState(session, c.leg, CONNECTED);
        };
        const auto endLeg = [&] {
            if (c.leg == CALLER_INDEX)
                session.ClearRuntimeDataForCaller();
            else
                session.ClearRuntimeDataForCalled(c.leg);
        };
        const auto receive = [&](const std::string& address, int port) {
            const std::string packet = RtpBytes(8, 1, 160, std::string(160, 'x'));
            if (c.leg == CALLER_INDEX)
                Probe::UdpReadDataFromCaller(session, address, port, packet);
            else
                Probe::UdpReadDataFromCalled(session, c.leg, address, port, packet);
        };
        const auto said = [&](const std::string& part) {
            const std::vector<std::string> events = h.reports.Events();
            return std::count_if(events.begin(), events.end(),
                                 [&](const std::string& event) { return event.find(part) != std::string::npos; });
        };

        startLeg();
        receive("203.0.113.5", 61000);
        endLeg();
        EXPECT_EQ(said("RTP dropped"), 0) << "nothing was dropped";

        startLeg();
        receive("203.0.113.6", 61000);
        receive("203.0.113.6", 61000);
        receive("203.0.113.7", 61002);
        receive("203.0.113.5", 61000);
        EXPECT_EQ(said("RTP dropped from"), 1);
        EXPECT_EQ(said(" RIP:203.0.113.6"), 1);
        EXPECT_EQ(said(" Msg:" + std::string(c.started)), 1);
        endLeg();
        EXPECT_EQ(session.GetForeignRtpCount(c.leg), 0);
        EXPECT_EQ(said(" Msg:" + std::string(c.counted)), 1);
        const std::vector<std::string> events = h.reports.Events();
        EXPECT_TRUE(std::any_of(events.begin(), events.end(), [&](const std::string& event) {
            return event.find(c.legPart) != std::string::npos && event.ends_with(c.counted);
        })) << c.legPart;

        startLeg();
        receive("203.0.113.8", 61004);
        EXPECT_EQ(said("RTP dropped from 203.0.113.8:61004"), 1) << "the next call starts afresh";
    }
}

// The station's answer names 127.0.0.250, where nothing listens; it signals
// and speaks from 127.0.0.3. Its first RTP packet brings it the page.
TEST(StationAudio, AStationBehindNatHearsThePageOnceItsFirstPacketArrives)
{
    LiveSession live;
    LoopbackPeer station("127.0.0.3");
    SipUaDialogState& dialog = live.h.session->GetDialog(0);
    dialog.SetRemoteAddress("127.0.0.3");
    dialog.SetRemoteRtpAddress("127.0.0.250");
    dialog.SetRemoteRtpPort(station.Port());
    Probe::SetLegState(*live.h.session, 0, CONNECTED);
    Probe::SwitchLegSocket(*live.h.session, 0, true);
    live.Frame('a');
    EXPECT_FALSE(station.Receive(100));

    station.Send(static_cast<uint16_t>(live.LegPort(0)), RtpBytes(8, 1, 160, std::string(160, 'x')));
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (dialog.GetReceivedPackets() < 1 && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    live.Frame('b');
    const auto heard = station.Receive(2000);
    ASSERT_TRUE(heard);
    EXPECT_EQ(heard->substr(12), std::string(160, 'b'));
}
