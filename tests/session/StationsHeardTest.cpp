// A station must either hear the broadcast or be named among its failed
// stations: two ways the stations' legs still end otherwise.

#include "RtpBytes.h"
#include "SessionHarness.h"
#include "StationAnswer.h"
#include "support/PortProbe.h"
#include "support/RtpPortBlock.h"
#include "support/WaitFor.h"

#include "config/NewConfigFile.h"
#include "media/SocketTestHelpers.h"
#include "session/BroadcastKind.h"
#include "config/SchemaUpgrades.h"

#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <stdexcept>
#include <thread>

using namespace zelmora;
using namespace zelmora::test;

namespace {

using Probe = CallSessionProbe;

std::string StationOffer(int port, const std::string& address = "10.2.0.5", const std::string& extra = "")
{
    return "v=0\r\no=- 1 2 IN IP4 " + address + "\r\ns=-\r\nc=IN IP4 " + address + "\r\nt=0 0\r\nm=audio " +
           std::to_string(port) + " RTP/AVP 8\r\na=rtpmap:8 PCMA/8000\r\n" + extra;
}

// The station's request in its dialog, carrying `body` as its offer.
void RequestInStationDialog(SessionHarness& harness, int leg, const std::string& method, int cseq, const std::string& body)
{
    const SipUaDialogState& dialog = harness.session->GetDialog(leg);
    harness.Handle(SIP_REQUEST_EVENT, dialog.GetCallID(), dialog.GetRemoteAddress(), dialog.GetRemotePort(),
                   method + " sip:PlanBroadcast@10.0.0.1:3092 SIP/2.0\r\nVia: SIP/2.0/UDP " +
                       dialog.GetRemoteAddress() + ":5060;branch=z9hG4bKm" + std::to_string(cseq) +
                       "\r\nFrom: <sip:301@" + dialog.GetRemoteAddress() + ">;tag=st\r\nTo: <sip:PlanBroadcast@10.0.0.1>;tag=" +
                       dialog.GetLocalTag() + "\r\nCall-ID: " + dialog.GetCallID() + "\r\nCSeq: " +
                       std::to_string(cseq) + " " + method + "\r\nContact: <sip:301@" + dialog.GetRemoteAddress() +
                       ":5060>\r\n" + (body.empty() ? "" : "Content-Type: application/sdp\r\n") +
                       "Content-Length: " + std::to_string(body.size()) + "\r\n\r\n" + body);
}

// A station on leg 0 that answered with PCMA at `address`:`port`, in a
// running session whose leg sockets are open on leased ports.
class MediaMovingStation {
    RtpPortBlock m_ports; // first: leased until the session has closed its sockets

public:
    explicit MediaMovingStation(const std::string& address = "10.2.0.5", int port = 4000)
    {
        if (!LeaseRtpPorts(m_ports, 1))
            throw std::runtime_error("no free block of ports");
        harness.misc.SetCallerRtpPortBase(m_ports.callerBase);
        harness.misc.SetCalledRtpPortBase(m_ports.calledBase);
        harness.session->Resume();
        harness.PrepareStationLeg(0, "301", address, 5060);
        Probe::SetFlow(*harness.session, FLOW_PLAN_PLAYING);
        Probe::InviteStation(*harness.session, 0);
        Answer(harness, 0, Answer200WithPcma(address, port));
        harness.console.ClearSent();
    }
    ~MediaMovingStation() { harness.session->Terminate(); }
    MediaMovingStation(const MediaMovingStation&) = delete;
    MediaMovingStation& operator=(const MediaMovingStation&) = delete;

    // The body of the one 200 sent since the last call.
    std::string Answered()
    {
        const std::vector<std::string> sent = SentStarting(harness, "SIP/2.0 200 OK");
        harness.console.ClearSent();
        if (sent.size() != 1)
            return "";
        return sent[0].substr(sent[0].find("\r\n\r\n") + 4);
    }

    // One frame of the broadcast to the connected legs.
    void Frame(char fill)
    {
        const std::string frame(160, fill);
        Probe::SendWaveDataToCalled(*harness.session, reinterpret_cast<const uint8_t*>(frame.data()), 160);
    }

    SessionHarness harness{0, 1};
};

std::string OriginLineOf(const std::string& sdp)
{
    const size_t start = sdp.find("o=");
    return start == std::string::npos ? "" : sdp.substr(start, sdp.find("\r\n", start) - start);
}

std::string StationMediaPacket()
{
    return RtpBytes(8, 1, 160, std::string(160, '\xd5'));
}

// A new configuration file for the broadcast's row.
bool MakeBroadcastLogFile(SessionHarness& harness)
{
    MakeNewConfigFile(harness.folder.File("Config.a"), "secret");
    return RunSchemaUpgrades(harness.console.GetConfigDatabase(), std::chrono::system_clock::now());
}

// The failed stations of the one broadcast row written ("rows: N" when there are N rows).
std::string FailureTargetWritten(SessionHarness& harness)
{
    const DatabaseRows rows =
        harness.console.GetConfigDatabase().Query("select FailureTarget from BroadcastLog order by LogID");
    return rows.size() == 1 ? rows[0].Text(0) : "rows: " + std::to_string(rows.size());
}

} // namespace

// A connected station that moves its media in its dialog (a re-INVITE or an
// UPDATE with a new offer) is answered 200: from then on its audio must go
// where that offer says, or it hears nothing while counted as reached.
TEST(StationMediaInDialog, AStationThatMovesItsMediaIsSentToItsNewPort)
{
    for (const std::string method : {"INVITE", "UPDATE"}) {
        SCOPED_TRACE(method);
        MediaMovingStation station;
        CallSession& session = *station.harness.session;
        ASSERT_EQ(CONNECTED, session.GetLegState(0));
        ASSERT_EQ(4000, session.GetDialog(0).GetRemoteRtpPort());

        RequestInStationDialog(station.harness, 0, method, 5, StationOffer(4010));

        ASSERT_NE("", station.Answered());
        EXPECT_EQ(CONNECTED, session.GetLegState(0));
        EXPECT_EQ(4010, session.GetDialog(0).GetRemoteRtpPort()) << "the 200 accepted the move, the audio did not follow";
    }
}

// The moved station hears the broadcast at its new port, nothing goes to
// the old one, and a hold silences it until it takes the call back.
TEST(StationMediaInDialog, TheMovedStationHearsTheBroadcastAtItsNewPort)
{
    LoopbackPeer before;
    LoopbackPeer after;
    MediaMovingStation station("127.0.0.1", before.Port());
    station.Frame('a');
    ASSERT_TRUE(before.Receive(2000));

    RequestInStationDialog(station.harness, 0, "INVITE", 5, StationOffer(after.Port(), "127.0.0.1"));
    station.Frame('b');
    EXPECT_TRUE(after.Receive(2000)) << "the moved station hears nothing";
    EXPECT_FALSE(before.Receive(50));

    RequestInStationDialog(station.harness, 0, "UPDATE", 6, StationOffer(after.Port(), "127.0.0.1", "a=sendonly\r\n"));
    station.Frame('c');
    EXPECT_FALSE(after.Receive(50)) << "a held station is still sent the broadcast";
    RequestInStationDialog(station.harness, 0, "UPDATE", 7, StationOffer(after.Port(), "127.0.0.1"));
    station.Frame('d');
    EXPECT_TRUE(after.Receive(2000));
}

// A move to another address takes the leg's RTP from there (and only from
// there or the station's SIP address): the latch follows the move, and a
// refresh that names the same place again does not undo the latch.
TEST(StationMediaInDialog, TheLatchFollowsTheMovedAddress)
{
    MediaMovingStation station;
    CallSession& session = *station.harness.session;
    RequestInStationDialog(station.harness, 0, "INVITE", 5, StationOffer(4010, "10.2.0.9"));
    ASSERT_EQ("10.2.0.9", session.GetDialog(0).GetRemoteRtpAddress());

    Probe::UdpReadDataFromCalled(session, 0, "10.9.9.9", 4010, StationMediaPacket());
    EXPECT_EQ(1, session.GetForeignRtpCount(0)) << "a stranger is no source of the moved leg";
    Probe::UdpReadDataFromCalled(session, 0, "10.2.0.9", 40010, StationMediaPacket());
    EXPECT_EQ(1, session.GetForeignRtpCount(0));
    EXPECT_EQ(40010, session.GetDialog(0).GetRemoteRtpPort()) << "the first packet from the new address latches";

    RequestInStationDialog(station.harness, 0, "INVITE", 6, StationOffer(4010, "10.2.0.9"));
    EXPECT_EQ("10.2.0.9", session.GetDialog(0).GetRemoteRtpAddress());
    EXPECT_EQ(40010, session.GetDialog(0).GetRemoteRtpPort()) << "a refresh moved the latched leg back";
}

// The answer mirrors the station's direction (RFC 3264 section 6.1); a
// station that holds (sendonly, inactive, no address) is sent nothing until
// its next offer takes the call back.
TEST(StationMediaInDialog, TheAnswerMirrorsTheOfferedDirection)
{
    struct Case {
        std::string offer;
        const char* answered; // the answer's direction line, "" for none
        bool sending;
    };
    const Case cases[] = {
        {StationOffer(4000), "", true},
        {StationOffer(4000, "10.2.0.5", "a=sendrecv\r\n"), "a=sendrecv\r\n", true},
        {StationOffer(4000, "10.2.0.5", "a=sendonly\r\n"), "a=recvonly\r\n", false},
        {StationOffer(4000, "10.2.0.5", "a=recvonly\r\n"), "a=sendonly\r\n", true},
        {StationOffer(4000, "10.2.0.5", "a=inactive\r\n"), "a=inactive\r\n", false},
        {StationOffer(4000, "0.0.0.0"), "a=recvonly\r\n", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.offer);
        MediaMovingStation station;
        CallSession& session = *station.harness.session;
        ASSERT_TRUE(Probe::LegRtpSource(session, 0).GetSendEnabled());

        RequestInStationDialog(station.harness, 0, "INVITE", 5, c.offer);
        const std::string answer = station.Answered();
        for (const char* line : {"a=sendrecv", "a=sendonly", "a=recvonly", "a=inactive"}) {
            const bool expected = std::string(c.answered).starts_with(line);
            EXPECT_EQ(expected, answer.find(line) != std::string::npos) << line << " in " << answer;
        }
        EXPECT_EQ(c.sending, Probe::LegRtpSource(session, 0).GetSendEnabled());
        EXPECT_EQ(4000, session.GetDialog(0).GetRemoteRtpPort());
        EXPECT_EQ("10.2.0.5", session.GetDialog(0).GetRemoteRtpAddress()) << "a hold keeps the place";

        RequestInStationDialog(station.harness, 0, "UPDATE", 6, StationOffer(4000));
        EXPECT_TRUE(Probe::LegRtpSource(session, 0).GetSendEnabled()) << "taken back";
    }
}

// The leg keeps one SDP session (RFC 3264 section 8): a refresh is answered
// with the o= line of the leg's offer, a changed description raises only
// the version, and a resent INVITE carries the very offer of the first.
TEST(StationMediaInDialog, ARefreshKeepsTheOriginOfTheLegsOffer)
{
    SessionHarness harness{2, 1};
    harness.PrepareStationLeg(0, "301", "10.2.0.5", 5060);
    CallSession& session = *harness.session;
    Probe::SetFlow(session, FLOW_PLAN_PLAYING);
    Probe::InviteStation(session, 0);
    Probe::SendInviteToCalled(session, 0);
    const std::vector<std::string> invites = SentStarting(harness, "INVITE ");
    ASSERT_EQ(2u, invites.size());
    const std::string offer = invites[0].substr(invites[0].find("\r\n\r\n") + 4);
    EXPECT_EQ(offer, invites[1].substr(invites[1].find("\r\n\r\n") + 4));
    const std::string origin = OriginLineOf(offer);
    ASSERT_NE("", origin);
    Answer(harness, 0, Answer200WithPcma("10.2.0.5", 4000));
    harness.console.ClearSent();

    const auto answered = [&] {
        const std::vector<std::string> sent = SentStarting(harness, "SIP/2.0 200 OK");
        harness.console.ClearSent();
        return sent.size() == 1 ? sent[0].substr(sent[0].find("\r\n\r\n") + 4) : std::string();
    };
    RequestInStationDialog(harness, 0, "INVITE", 5, StationOffer(4000));
    EXPECT_EQ(offer, answered()) << "a refresh is answered with the leg's description unchanged";
    RequestInStationDialog(harness, 0, "INVITE", 6, "");
    EXPECT_EQ(offer, answered()) << "an INVITE without an offer gets the same offer";

    // "o=- <id> <version> IN IP4 10.0.0.1": a hold raises the version by one, taking back by one more.
    const std::string id = origin.substr(0, origin.find(' ', 5));
    const uint64_t version = std::stoull(origin.substr(id.size() + 1));
    RequestInStationDialog(harness, 0, "UPDATE", 7, StationOffer(4000, "10.2.0.5", "a=sendonly\r\n"));
    EXPECT_EQ(id + " " + std::to_string(version + 1) + " IN IP4 10.0.0.1", OriginLineOf(answered()));
    RequestInStationDialog(harness, 0, "UPDATE", 8, StationOffer(4000));
    EXPECT_EQ(id + " " + std::to_string(version + 2) + " IN IP4 10.0.0.1", OriginLineOf(answered()));
    RequestInStationDialog(harness, 0, "INVITE", 9, StationOffer(4000));
    EXPECT_EQ(id + " " + std::to_string(version + 2) + " IN IP4 10.0.0.1", OriginLineOf(answered()));
}

// A station behind NAT registered from 203.0.113.7 naming 192.168.1.20 (its
// Contact host). Its answer names 192.168.1.20, which cannot be reached: its
// audio goes to 203.0.113.7 at the SDP port until its first packet latches
// the port the NAT uses. Any other answer is taken as it names itself.
TEST(StationBehindNat, AnAnswerNamingTheContactHostIsSentToTheRegisteredAddress)
{
    struct Case {
        const char* name;
        std::string sdpAddress;
        std::string recordRoute;
        bool registeredBehindNat;
        const char* expected;
    };
    const Case cases[] = {
        {"private Contact host", "192.168.1.20", "", true, "203.0.113.7"},
        {"answer through a proxy", "192.168.1.20", "<sip:10.2.0.1;lr>", true, "192.168.1.20"},
        {"another address", "192.168.1.99", "", true, "192.168.1.99"},
        {"not behind NAT", "192.168.1.20", "", false, "192.168.1.20"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SessionHarness harness{2, 1};
        harness.PrepareStationLeg(0, "301", "203.0.113.7", 5060);
        UaInfo info;
        info.UserInfo = "301";
        info.CustomerNO = "301";
        info.DisplayName = "Station 301";
        info.MediaAddr = "203.0.113.7";
        info.MediaPort = 5060;
        if (c.registeredBehindNat) {
            info.HostAddr = "192.168.1.20";
            info.HostPort = 5060;
        }
        Probe::SetUaInfo(*harness.session, 0, info);
        CallSession& session = *harness.session;
        Probe::SetFlow(session, FLOW_PLAN_PLAYING);
        Probe::InviteStation(session, 0);
        StationAnswer answer = Answer200WithPcma(c.sdpAddress, 4000);
        answer.recordRoute = c.recordRoute;
        Answer(harness, 0, answer);
        ASSERT_EQ(CONNECTED, session.GetLegState(0));
        EXPECT_EQ(c.expected, session.GetDialog(0).GetRemoteRtpAddress());
        EXPECT_EQ(4000, session.GetDialog(0).GetRemoteRtpPort());

        // Its packets come from the registered address or the one its SDP names.
        Probe::UdpReadDataFromCalled(session, 0, "203.0.113.7", 40001, StationMediaPacket());
        Probe::UdpReadDataFromCalled(session, 0, c.sdpAddress, 4000, StationMediaPacket());
        EXPECT_EQ(0, session.GetForeignRtpCount(0));
    }
}

// A station still ringing when the broadcast is cut (the caller hung up, Cut
// All, or the program stops) never heard it: its name belongs in the row.
TEST(StationsCutWhileRinging, ARingingStationIsNamedAmongTheFailedOnes)
{
    struct Case {
        const char* name;
        int flow;
        int kind;
    };
    const Case cases[] = {
        {"schedule", FLOW_PLAN_PLAYING, PLAN_GROUPS_BROADCAST},
        {"console", FLOW_DIRECT_LIVE, DIRECT_STATIONS_BROADCAST},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SessionHarness harness{2, 2};
        ASSERT_TRUE(MakeBroadcastLogFile(harness));
        CallSession& session = *harness.session;
        harness.PrepareStationLeg(0, "301", "10.2.0.5", 5060);
        harness.PrepareStationLeg(1, "302", "10.2.0.6", 5060);
        Probe::CustomerInfo(session).BroadcastKind = c.kind;
        Probe::SetFlow(session, c.flow);
        Probe::InviteStation(session, 0);
        Probe::InviteStation(session, 1);
        Answer(harness, 0, Answer200WithPcma("10.2.0.5", 4000));
        StationAnswer ringing;
        ringing.code = 180;
        ringing.reason = "Ringing";
        Answer(harness, 1, ringing);
        ASSERT_EQ(CONNECTED, session.GetLegState(0));

        harness.Handle(CALL_DISCONNECT_EVENT);

        ASSERT_EQ(1u, SentStarting(harness, "CANCEL ").size());
        EXPECT_EQ("Station 302", FailureTargetWritten(harness));
    }
}

// A station whose audio keeps coming back refused and that never sent a
// packet heard nothing, whatever its 200 said: it is named with the reason.
// A receive-only station whose port is open gives no sign of life either and
// is not named; nor is one that sent RTP, though its audio is refused later.
TEST(StationsUnreachable, AStationWhoseAudioIsRefusedIsNamedWithTheReason)
{
    enum class Station { NothingListens, ReceiveOnly, SentRtp };
    struct Case {
        const char* name;
        Station station;
        int language;
        const char* failed;
    };
    const Case cases[] = {
        {"nothing listens at its port", Station::NothingListens, 0, "Station 301 (unreachable)"},
        {"nothing listens, console in Chinese", Station::NothingListens, 1, "Station 301 (無法送達)"},
        {"a receive-only station", Station::ReceiveOnly, 0, ""},
        {"a station that sent RTP", Station::SentRtp, 0, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto listening = std::make_unique<LoopbackPeer>();
        const uint16_t port = c.station == Station::ReceiveOnly ? listening->Port() : ClosedLoopbackPort();
        ASSERT_NE(0, port);
        MediaMovingStation station("127.0.0.1", port);
        SessionHarness& harness = station.harness;
        CallSession& session = *harness.session;
        ASSERT_TRUE(MakeBroadcastLogFile(harness));
        harness.console.SetLanguage(c.language);
        Probe::CustomerInfo(session).BroadcastKind = PLAN_GROUPS_BROADCAST;
        if (c.station == Station::SentRtp) {
            // Its packet moves the leg's audio to the port it came from, which then closes.
            listening->Send(BoundPort(Probe::SocketOf(session, 0)), StationMediaPacket());
            ASSERT_TRUE(WaitFor([&] { return session.GetDialog(0).GetReceivedPackets() == 1; }));
            listening.reset();
        }

        for (int frame = 0; frame < 10; ++frame) {
            station.Frame('\xd5');
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        if (c.station == Station::ReceiveOnly) {
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
            EXPECT_FALSE(Probe::KeptFailing(session, 0));
        } else {
            ASSERT_TRUE(WaitFor([&] { return Probe::KeptFailing(session, 0); })) << "the refusals came back";
        }
        Probe::WriteBroadcastLog(session);
        EXPECT_EQ(c.failed, FailureTargetWritten(harness));
    }
}

// A station whose port opens a second late (its first fifty frames come back
// refused) and that then hears the rest of the page heard it: it is not named.
TEST(StationsUnreachable, AStationWhosePortOpensLateAndHearsTheRestIsNotNamed)
{
    const uint16_t port = ClosedLoopbackPort();
    ASSERT_NE(0, port);
    MediaMovingStation station("127.0.0.1", port);
    SessionHarness& harness = station.harness;
    CallSession& session = *harness.session;
    ASSERT_TRUE(MakeBroadcastLogFile(harness));
    Probe::CustomerInfo(session).BroadcastKind = PLAN_GROUPS_BROADCAST;

    for (int frame = 0; frame < 50; ++frame) {
        station.Frame('\xd5');
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    ASSERT_TRUE(WaitFor([&] { return Probe::KeptFailing(session, 0); })) << "the refusals came back";
    LoopbackPeer opened("127.0.0.1", port);
    // Two seconds of frames to the end of the page, each taken by the station.
    for (int frame = 0; frame < 100; ++frame) {
        station.Frame('\xd5');
        ASSERT_TRUE(opened.Receive(2000)) << "frame " << frame;
    }

    EXPECT_FALSE(Probe::KeptFailing(session, 0));
    Probe::WriteBroadcastLog(session);
    EXPECT_EQ("", FailureTargetWritten(harness));
}
