#include "SessionHarness.h"

#include <gtest/gtest.h>

#include <regex>

using namespace zelmora;
using zelmora::test::SessionHarness;

namespace {

using Probe = CallSessionProbe;

const std::string kAllow = "Allow: INVITE, OPTIONS, ACK, BYE, CANCEL, INFO, UPDATE\r\n";

// A harness with leg 0 prepared for station 301 at 10.2.0.5:5060.
class StationRequestsTest : public ::testing::Test {
protected:
    StationRequestsTest() { harness.PrepareStationLeg(0, "301", "10.2.0.5", 5060); }

    CallSession& Session() { return *harness.session; }
    SipUaDialogState& Dialog() { return Session().GetDialog(0); }

    std::vector<std::string> Sent()
    {
        std::vector<std::string> texts;
        for (const auto& datagram : harness.console.SentDatagrams())
            texts.push_back(datagram.Message);
        return texts;
    }
    std::string Last()
    {
        const auto texts = Sent();
        return texts.empty() ? "" : texts.back();
    }

    // The leg's MESSAGE and INVITE as the set-up sends them on a cleared leg.
    void SendMessageAndInvite()
    {
        Dialog().IncLocalCSeq();
        Dialog().NewBranch();
        Probe::SetVolumeMessageToCalled(Session(), 0, 35);
        Probe::InviteStation(Session(), 0);
    }

    SessionHarness harness;
};

std::string BranchOf(const std::string& text)
{
    std::smatch match;
    return std::regex_search(text, match, std::regex("branch=(z9hG4bK[0-9a-fA-F]{16})")) ? match[1].str() : "";
}

std::string CSeqOf(const std::string& text)
{
    std::smatch match;
    return std::regex_search(text, match, std::regex("\r\nCSeq: ([^\r]*)\r\n")) ? match[1].str() : "";
}

std::string StartLine(const std::string& text)
{
    return text.substr(0, text.find("\r\n"));
}

} // namespace

TEST_F(StationRequestsTest, InviteCarriesTheOfferForTheLegsOwnPort)
{
    SendMessageAndInvite();
    const std::string invite = Last();
    const std::string branch = BranchOf(invite);
    ASSERT_FALSE(branch.empty());
    const size_t bodyStart = invite.find("\r\n\r\n") + 4;
    const std::string body = invite.substr(bodyStart);
    EXPECT_EQ("INVITE sip:301@10.2.0.5:5060 SIP/2.0\r\n"
              "From: <sip:DirectBroadcast@10.0.0.1:3092>;tag=tag0\r\n"
              "To: <sip:301@10.2.0.5:5060>\r\n"
              "Contact: <sip:DirectBroadcast@10.0.0.1:3092>\r\n"
              "CSeq: 2 INVITE\r\n"
              "Via: SIP/2.0/UDP 10.0.0.1:3092;branch=" +
                  branch +
                  "\r\n"
                  "Call-ID: call-0@10.0.0.1\r\n"
                  "Call-Info: <sip:10.0.0.1>;answer-after=0\r\n"
                  "Max-Forwards: 32\r\n" +
                  kAllow +
                  "Supported: replaces\r\n"
                  "Content-Type: application/sdp\r\n"
                  "Content-Length: " +
                  std::to_string(body.size()) + "\r\n\r\n",
              invite.substr(0, bodyStart));
    // Seat 2, leg 0: the called base plus 400 for each seat before it.
    const std::string offer = std::regex_replace(body, std::regex("o=- [0-9]+ [0-9]+ "), "o=- T T ");
    EXPECT_EQ("v=0\r\n"
              "o=- T T IN IP4 10.0.0.1\r\n"
              "s=-\r\n"
              "c=IN IP4 10.0.0.1\r\n"
              "t=0 0\r\n"
              "m=audio 13850 RTP/AVP 8 101\r\n"
              "a=rtpmap:8 PCMA/8000\r\n"
              "a=rtpmap:101 telephone-event/8000/1\r\n"
              "a=fmtp:101 0-15\r\n",
              offer);
    EXPECT_TRUE(harness.reports.HasMessage("Send SIP:INVITE sip:301@10.2.0.5:5060 SIP/2.0"));
    // Every message goes to the leg's address and port.
    for (const auto& datagram : harness.console.SentDatagrams()) {
        EXPECT_EQ("10.2.0.5", datagram.Address);
        EXPECT_EQ(5060, datagram.Port);
    }
}

TEST_F(StationRequestsTest, OfferFollowsSeatLegAndCodecSwitches)
{
    SessionHarness other(1, 4);
    other.PrepareStationLeg(3, "302", "10.2.0.6", 5060);
    other.audioInfo.SetTelephoneEvent(0);
    Probe::InviteStation(*other.session, 3);
    const std::string invite = other.console.SentDatagrams().back().Message;
    EXPECT_NE(std::string::npos, invite.find("m=audio " + std::to_string(CALLED_RTP_PORT_BASE + 406) + " RTP/AVP 8\r\n"));
    EXPECT_EQ(std::string::npos, invite.find("telephone-event")); // "101" could sit in a random branch or tag

    // Without a local address there is no offer, but the INVITE still goes.
    other.session->GetDialog(3).SetLocalAddress("");
    Probe::SendInviteToCalled(*other.session, 3);
    const std::string bare = other.console.SentDatagrams().back().Message;
    EXPECT_TRUE(bare.ends_with("Content-Type: application/sdp\r\nContent-Length: 0\r\n\r\n"));
}

TEST_F(StationRequestsTest, VolumeMessageGolden)
{
    Dialog().IncLocalCSeq();
    Dialog().NewBranch();
    for (int volume : {35, 0, -1}) {
        Probe::SetVolumeMessageToCalled(Session(), 0, volume);
        const std::string body = "Volume=" + std::to_string(volume);
        EXPECT_EQ("MESSAGE sip:301@10.2.0.5:5060 SIP/2.0\r\n"
                  "From: <sip:DirectBroadcast@10.0.0.1:3092>;tag=tag0\r\n"
                  "To: <sip:301@10.2.0.5:5060>\r\n"
                  "Contact: <sip:DirectBroadcast@10.0.0.1:3092>\r\n"
                  "CSeq: 1 MESSAGE\r\n"
                  "Via: SIP/2.0/UDP 10.0.0.1:3092;branch=" +
                      Dialog().GetBranch() +
                      "\r\n"
                      "Call-ID: call-0@10.0.0.1\r\n"
                      "Max-Forwards: 32\r\n"
                      "Content-Type: text/plain\r\n"
                      "Content-Length: " +
                      std::to_string(body.size()) + "\r\n\r\n" + body,
                  Last());
    }
    EXPECT_TRUE(Last().ends_with("Content-Length: 9\r\n\r\nVolume=-1"));
}

TEST_F(StationRequestsTest, CancelAndErrorAcksUseTheInvitesTransaction)
{
    SendMessageAndInvite();
    const std::string branch = Dialog().GetBranch();
    const std::string common = "From: <sip:DirectBroadcast@10.0.0.1:3092>;tag=tag0\r\n"
                               "To: <sip:301@10.2.0.5:5060>\r\n";
    const std::string via = "Via: SIP/2.0/UDP 10.0.0.1:3092;branch=" + branch + "\r\n";
    Probe::SendCancelToCalled(Session(), 0);
    EXPECT_EQ("CANCEL sip:301@10.2.0.5:5060 SIP/2.0\r\n" + common +
                  "Call-ID: call-0@10.0.0.1\r\nMax-Forwards: 32\r\nCSeq: 2 CANCEL\r\n" + via +
                  "Content-Length: 0\r\n\r\n",
              Last());
    const std::string ack = "ACK sip:301@10.2.0.5:5060 SIP/2.0\r\n" + common + "CSeq: 2 ACK\r\n" + via +
                            "Max-Forwards: 32\r\nCall-ID: call-0@10.0.0.1\r\nContent-Length: 0\r\n\r\n";
    Probe::SendAckForErrorToCalled(Session(), 0);
    EXPECT_EQ(ack, Last());
    Probe::SendAckFor487ToCalled(Session(), 0);
    EXPECT_EQ(ack, Last());
}

// MESSAGE 1; INVITE, CANCEL and the ACK for an error 2 with the INVITE's
// branch; the ACK for a 200 2 with a branch of its own; the BYE 3 with another.
TEST_F(StationRequestsTest, CSeqAndBranchThroughALegsLife)
{
    SendMessageAndInvite();
    Probe::SendCancelToCalled(Session(), 0);
    Probe::SendAckForErrorToCalled(Session(), 0);
    Dialog().SetRemoteTarget("sip:301@10.2.0.5:5060");
    Dialog().NewBranch();
    Probe::SendAckFor200ToCalled(Session(), 0);
    Dialog().IncLocalCSeq();
    Dialog().NewBranch();
    Probe::SendByeToCalled(Session(), 0);

    const auto sent = Sent();
    ASSERT_EQ(6u, sent.size());
    const std::vector<std::string> cseqs = {"1 MESSAGE", "2 INVITE", "2 CANCEL", "2 ACK", "2 ACK", "3 BYE"};
    for (size_t i = 0; i < sent.size(); ++i)
        EXPECT_EQ(cseqs[i], CSeqOf(sent[i])) << i;
    EXPECT_NE(BranchOf(sent[0]), BranchOf(sent[1]));
    EXPECT_EQ(BranchOf(sent[1]), BranchOf(sent[2]));
    EXPECT_EQ(BranchOf(sent[1]), BranchOf(sent[3]));
    EXPECT_NE(BranchOf(sent[1]), BranchOf(sent[4]));
    EXPECT_NE(BranchOf(sent[4]), BranchOf(sent[5]));
    EXPECT_NE(BranchOf(sent[1]), BranchOf(sent[5]));
}

TEST_F(StationRequestsTest, RequestUriAndRouteLinesInsideTheDialog)
{
    struct Case {
        std::string routeSet;
        std::string requestUri;
        std::string routeLines;
    };
    const std::string target = "sip:301@10.2.0.5:5062";
    const Case cases[] = {
        {"", target, ""},
        {"sip:p1.test;lr", target, "Route: <sip:p1.test;lr>\r\n"},
        {"sip:p1.test\r\nsip:p2.test;lr", "sip:p1.test", "Route: <sip:p2.test;lr>\r\nRoute: <" + target + ">\r\n"},
        // Any "lr" in the first route counts, also in its host name.
        {"sip:wlr.test", target, "Route: <sip:wlr.test>\r\n"},
    };
    Dialog().SetRemoteTarget(target);
    Dialog().SetRemoteTag("st1");
    Dialog().SetRemoteUri(Dialog().GetRemoteUri() + ";tag=st1");
    Dialog().SetLocalCSeq(2);
    for (const Case& c : cases) {
        Dialog().SetRouteSet(c.routeSet);
        Probe::SendByeToCalled(Session(), 0);
        EXPECT_EQ("BYE " + c.requestUri + " SIP/2.0\r\n" + c.routeLines +
                      "From: <sip:DirectBroadcast@10.0.0.1:3092>;tag=tag0\r\n"
                      "To: <sip:301@10.2.0.5:5060>;tag=st1\r\n"
                      "Call-ID: call-0@10.0.0.1\r\n"
                      "CSeq: 2 BYE\r\n"
                      "Via: SIP/2.0/UDP 10.0.0.1:3092;branch=" +
                      Dialog().GetBranch() + "\r\nMax-Forwards: 32\r\nContent-Length: 0\r\n\r\n",
                  Last())
            << c.routeSet;
        Probe::SendAckFor200ToCalled(Session(), 0);
        EXPECT_EQ("ACK " + c.requestUri + " SIP/2.0", StartLine(Last()));
    }
    // The tag after the brackets does not reach the bracket form of the Request-URI.
    Probe::SendCancelToCalled(Session(), 0);
    EXPECT_EQ("CANCEL sip:301@10.2.0.5:5060 SIP/2.0", StartLine(Last()));
    EXPECT_NE(std::string::npos, Last().find("\r\nTo: <sip:301@10.2.0.5:5060>;tag=st1\r\n"));
}

TEST_F(StationRequestsTest, OkForAStationsByeEchoesItsVias)
{
    Dialog().SetRemoteUri(" <sip:301@10.2.0.5:5060>;tag=st1");
    Dialog().SetRemoteCSeq(7);
    // The received order was the station's own Via (with rport) over a proxy's.
    // Received from where the Via says, the top Via is rebuilt without change.
    const std::string viaText = "10.9.9.9:5060;branch=z9hG4bKp\r\n10.2.0.5:5062;rport;branch=z9hG4bKs\r\n";
    const std::string rest = "From: <sip:301@10.2.0.5:5060>;tag=st1\r\n"
                             "To: <sip:DirectBroadcast@10.0.0.1:3092>;tag=tag0\r\n"
                             "CSeq: 7 BYE\r\n"
                             "Call-ID: call-0@10.0.0.1\r\n"
                             "Content-Length: 0\r\n\r\n";

    Dialog().SetRemotePort(5062);
    Probe::Send200ForByeToCalled(Session(), viaText, 0);
    EXPECT_EQ("SIP/2.0 200 OK\r\n"
              "Via: SIP/2.0/UDP 10.2.0.5:5062;branch=z9hG4bKs\r\n"
              "Via: SIP/2.0/UDP 10.9.9.9:5060;branch=z9hG4bKp\r\n" +
                  rest,
              Last());

    Dialog().SetRemoteAddress("10.2.0.99");
    Probe::Send200ForByeToCalled(Session(), viaText, 0);
    EXPECT_NE(std::string::npos, Last().find("\r\nVia: SIP/2.0/UDP 10.2.0.5:5062;received=10.2.0.99;branch=z9hG4bKs\r\n"));

    // A top Via that cannot be read: nothing goes out, the reason is reported.
    const size_t before = harness.console.SentDatagrams().size();
    Probe::Send200ForByeToCalled(Session(), "10.2.0.5:x;rport\r\n", 0);
    EXPECT_EQ(before, harness.console.SentDatagrams().size());
    EXPECT_EQ(1u, harness.reports.Errors().size());
    EXPECT_NE(std::string::npos, harness.reports.Errors().front().find("fn:CallSession::Send200ForByeToCalled"));
}

TEST(StationRequestsUnwiredTest, WithoutASendRoutineOnlyTheEventLineIsWritten)
{
    SessionHarness harness;
    CallSession::Wiring wiring = harness.MakeWiring(2);
    wiring.OnSend = nullptr;
    CallSession session(wiring);
    harness.PrepareStationLeg(0, "301", "10.2.0.5", 5060);
    session.GetDialog(0).SetRemoteUri(" <sip:301@10.2.0.5:5060>");
    session.GetDialog(0).SetRemoteAddress("10.2.0.5");
    Probe::SendCancelToCalled(session, 0);
    EXPECT_TRUE(harness.console.SentDatagrams().empty());
    EXPECT_TRUE(harness.reports.HasMessage("Send SIP:CANCEL sip:301@10.2.0.5:5060 SIP/2.0"));
    EXPECT_TRUE(harness.reports.Errors().empty());
}
