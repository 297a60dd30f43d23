// Requests inside an established dialog that RFC 3261 obliges a user agent
// to answer, a BYE that overtakes the caller's ACK, and a caller that makes
// no offer in its INVITE (RFC 3261 13.2.1).

#include "CallerHarness.h"
#include "StationAnswer.h"

#include "session/BroadcastKind.h"

#include <gtest/gtest.h>

using namespace zelmora;
using namespace zelmora::test;

namespace {

using Probe = CallSessionProbe;

// The answers sent, by status line.
std::vector<std::string> Responses(const SessionHarness& harness)
{
    std::vector<std::string> lines;
    for (const std::string& text : SentStarting(harness, "SIP/2.0 "))
        lines.push_back(text.substr(0, text.find("\r\n")));
    return lines;
}

std::string BodyOf(const std::string& text)
{
    const size_t blank = text.find("\r\n\r\n");
    return blank == std::string::npos ? "" : text.substr(blank + 4);
}

struct InDialogCase {
    std::string method;
    std::string body;
    std::string status;   // the one answer expected
    bool answerHasOffer;  // the answer carries an SDP body
};

const std::string kStationOffer = "v=0\r\no=- 1 2 IN IP4 10.2.0.5\r\ns=-\r\nc=IN IP4 10.2.0.5\r\nt=0 0\r\n"
                                  "m=audio 4000 RTP/AVP 8\r\n";

// A station connected to a console broadcast on leg 0, the other leg still ringing.
struct ConnectedStation : SessionHarness {
    ConnectedStation() : SessionHarness{2, 2}
    {
        PrepareStationLeg(0, "301", "10.2.0.5", 5060);
        PrepareStationLeg(1, "302", "10.2.0.6", 5060);
        Probe::SetFlow(*session, FLOW_DIRECT_INVITING);
        Probe::CustomerInfo(*session).BroadcastKind = DIRECT_STATIONS_BROADCAST;
        for (int leg = 0; leg < 2; ++leg)
            Probe::InviteStation(*session, leg);
        Answer(*this, 0, Answer200WithPcma("10.2.0.5"));
        console.ClearSent();
    }

    void FromStation(const std::string& method, const std::string& body, const std::string& fromTag = "st")
    {
        const SipUaDialogState& dialog = session->GetDialog(0);
        Handle(SIP_REQUEST_EVENT, dialog.GetCallID(), "10.2.0.5", 5060,
               method + " sip:DirectBroadcast@10.0.0.1:3092 SIP/2.0\r\n"
                        "Via: SIP/2.0/UDP 10.2.0.5:5060;branch=z9hG4bKref\r\n"
                        "From: <sip:301@10.2.0.5>;tag=" + fromTag + "\r\n"
                        "To: <sip:DirectBroadcast@10.0.0.1:3092>;tag=" + dialog.GetLocalTag() + "\r\n"
                        "Call-ID: " + dialog.GetCallID() + "\r\nCSeq: 7 " + method + "\r\n"
                        "Content-Length: " + std::to_string(body.size()) + "\r\n\r\n" + body);
    }
};

} // namespace

// A loudspeaker that refreshes its session during a long broadcast (re-INVITE
// or UPDATE, RFC 4028) or probes it (OPTIONS, INFO) gets its answer, or it
// would end the call after its transaction timeout; a method the server does
// not take is refused. The leg stays connected and its media as it was.
TEST(InDialogRequestsTest, EveryRequestOfAConnectedStationIsAnswered)
{
    const InDialogCase cases[] = {
        {"INVITE", kStationOffer, "SIP/2.0 200 OK", true},
        {"INVITE", "", "SIP/2.0 200 OK", true},
        {"UPDATE", "", "SIP/2.0 200 OK", false},
        {"UPDATE", kStationOffer, "SIP/2.0 200 OK", true},
        {"INFO", "", "SIP/2.0 200 OK", false},
        {"OPTIONS", "", "SIP/2.0 200 OK", false},
        {"NOTIFY", "", "SIP/2.0 501 Not Implemented", false},
        {"REFER", "", "SIP/2.0 501 Not Implemented", false},
        // The CANCEL of a request answered already (RFC 3261 9.2).
        {"CANCEL", "", "SIP/2.0 200 OK", false},
        {"ACK", "", "", false},
    };
    for (const InDialogCase& c : cases) {
        SCOPED_TRACE(c.method + (c.body.empty() ? " without body" : " with an offer"));
        ConnectedStation harness;
        ASSERT_EQ(CONNECTED, harness.session->GetLegState(0));
        const SipUaDialogState& dialog = harness.session->GetDialog(0);
        const std::string rtpAddress = dialog.GetRemoteRtpAddress();
        harness.FromStation(c.method, c.body);

        const auto answers = SentStarting(harness, "SIP/2.0 ");
        EXPECT_EQ(harness.console.SentDatagrams().size(), answers.size());
        if (c.status.empty()) {
            EXPECT_TRUE(answers.empty());
            continue;
        }
        ASSERT_EQ(1u, answers.size());
        const std::string& answer = answers.front();
        EXPECT_TRUE(answer.starts_with(c.status + "\r\n")) << answer;
        EXPECT_NE(std::string::npos, answer.find("\r\nCSeq: 7 " + c.method + "\r\n")) << answer;
        EXPECT_NE(std::string::npos, answer.find(";tag=" + dialog.GetLocalTag() + "\r\n")) << answer;
        EXPECT_NE(std::string::npos, answer.find("\r\nVia: SIP/2.0/UDP 10.2.0.5:5060;branch=z9hG4bKref")) << answer;
        EXPECT_NE(std::string::npos, answer.find("\r\nCall-ID: " + dialog.GetCallID() + "\r\n")) << answer;
        // The offer the leg was invited with: its own RTP port.
        const std::string body = BodyOf(answer);
        EXPECT_EQ(c.answerHasOffer, body.find("m=audio ") != std::string::npos) << answer;
        EXPECT_EQ(c.answerHasOffer, answer.find("\r\nContent-Type: application/sdp\r\n") != std::string::npos);
        EXPECT_NE(std::string::npos, answer.find("\r\nContent-Length: " + std::to_string(body.size()) + "\r\n"));
        EXPECT_EQ(CONNECTED, harness.session->GetLegState(0));
        EXPECT_EQ(rtpAddress, dialog.GetRemoteRtpAddress());
        EXPECT_EQ(FLOW_DIRECT_INVITING, harness.session->GetFlow());
    }
    // A request with another dialog's tag is not the station's.
    ConnectedStation stranger;
    stranger.FromStation("UPDATE", "", "someone-else");
    EXPECT_TRUE(stranger.console.SentDatagrams().empty());
}

// The PBX in the voice menu refreshes its session or probes the dialog: an
// UPDATE is a re-INVITE when it carries an offer (its media is followed) and
// a refresh without one; OPTIONS is answered; NOTIFY and REFER are refused.
TEST(InDialogRequestsTest, EveryRequestOfTheCallersDialogIsAnswered)
{
    const std::string moved = "v=0\r\no=- 1 2 IN IP4 10.1.1.77\r\ns=-\r\nc=IN IP4 10.1.1.77\r\nt=0 0\r\n"
                              "m=audio 5004 RTP/AVP 8\r\n";
    const InDialogCase cases[] = {
        {"UPDATE", "", "SIP/2.0 200 OK", false},
        {"UPDATE", moved, "SIP/2.0 200 OK", true},
        {"OPTIONS", "", "SIP/2.0 200 OK", false},
        {"NOTIFY", "", "SIP/2.0 501 Not Implemented", false},
        {"REFER", "", "SIP/2.0 501 Not Implemented", false},
    };
    for (const InDialogCase& c : cases) {
        SCOPED_TRACE(c.method + (c.body.empty() ? " without body" : " with an offer"));
        CallerHarness harness;
        harness.ConnectPbxCaller();
        ASSERT_EQ(CONNECTED, harness.session->GetLegState(CALLER_INDEX));
        harness.ClearSent();
        harness.FromCaller(CallerRequest(c.method, 2, "", c.body), kPbx);

        ASSERT_EQ(std::vector<std::string>{c.status}, harness.SentStartLines());
        const std::string answer = harness.LastSent();
        EXPECT_NE(std::string::npos, answer.find("\r\nCSeq: 2 " + c.method + "\r\n")) << answer;
        EXPECT_NE(std::string::npos, answer.find("\r\nTo: <sip:10@10.0.0.1>;tag=")) << answer;
        EXPECT_EQ(c.answerHasOffer, BodyOf(answer).find("m=audio ") != std::string::npos) << answer;
        EXPECT_EQ(CONNECTED, harness.session->GetLegState(CALLER_INDEX));
        const SipUaDialogState& caller = harness.session->GetDialog(CALLER_INDEX);
        EXPECT_EQ(c.answerHasOffer ? "10.1.1.77" : "10.1.1.9", caller.GetRemoteRtpAddress());
    }
}

// The caller's BYE that arrives before its ACK (the ACK lost or overtaken):
// the dialog is confirmed on our side once the 200 is sent (RFC 3261 12.1.1),
// so the BYE is answered, the 200 is not resent and the seat is free at once.
TEST(InDialogRequestsTest, AByeBeforeTheAckIsAnsweredAndEndsTheCall)
{
    CallerHarness harness;
    harness.FromCaller(Invite(), kPbx);
    ASSERT_EQ(CONNECTING, harness.session->GetLegState(CALLER_INDEX));
    harness.ClearSent();
    harness.FromCaller(CallerRequest("BYE", 2), kPbx);

    ASSERT_EQ(std::vector<std::string>{"SIP/2.0 200 OK"}, harness.SentStartLines());
    EXPECT_NE(std::string::npos, harness.LastSent().find("\r\nCSeq: 2 BYE\r\n"));
    EXPECT_TRUE(harness.session->IsIdle());
    harness.RunTimers(4000);
    EXPECT_EQ(1u, harness.console.SentDatagrams().size());
    EXPECT_TRUE(harness.session->IsIdle());
}

// A peer host hangs up after a station answered but before its own ACK: the
// station is hung up too.
TEST(InDialogRequestsTest, APeerHostsByeBeforeItsAckReleasesTheStations)
{
    CallerHarness harness;
    harness.FromCaller(Invite());
    ASSERT_EQ(CALL_OUT, harness.session->GetLegState(0));
    Answer(harness, 0, Answer200WithPcma());
    ASSERT_EQ(CONNECTING, harness.session->GetLegState(CALLER_INDEX));
    harness.ClearSent();
    harness.FromCaller(CallerRequest("BYE", 2));

    EXPECT_EQ((std::vector<std::string>{"SIP/2.0 200 OK", "BYE sip:301@10.2.0.5:5062 SIP/2.0"}),
              harness.SentStartLines());
    EXPECT_EQ(IDLE, harness.session->GetLegState(CALLER_INDEX));
    EXPECT_EQ(DISCONNECTING, harness.session->GetLegState(0));
    EXPECT_EQ(FLOW_IDLE, harness.session->GetFlow());
}

// A PBX trunk that makes no offer (RFC 3261 13.2.1): the 200 carries the
// server's offer, the ACK the answer, and the voice menu starts with it.
TEST(InDialogRequestsTest, ACallerWithoutAnOfferGetsOneAndAnswersInItsAck)
{
    CallerHarness harness;
    harness.FromCaller(Invite("", ""), kPbx);

    ASSERT_EQ((std::vector<std::string>{"SIP/2.0 100 Trying", "SIP/2.0 200 OK"}), harness.SentStartLines());
    const std::string offer = BodyOf(harness.LastSent());
    EXPECT_NE(std::string::npos, offer.find("m=audio ")) << offer;
    EXPECT_NE(std::string::npos, offer.find("a=rtpmap:8 PCMA/8000")) << offer;
    EXPECT_EQ(CONNECTING, harness.session->GetLegState(CALLER_INDEX));
    // Timer A resends the same offer.
    harness.RunTimers(1000);
    EXPECT_EQ(offer, BodyOf(harness.LastSent()));

    harness.FromCaller(CallerRequest("ACK", 1, "Content-Type: application/sdp\r\n", Offer("8")), kPbx);
    EXPECT_EQ(CONNECTED, harness.session->GetLegState(CALLER_INDEX));
    EXPECT_EQ(FLOW_IVR_TARGET, harness.session->GetFlow());
    const SipUaDialogState& caller = harness.session->GetDialog(CALLER_INDEX);
    EXPECT_EQ("10.1.1.9", caller.GetRemoteRtpAddress());
    EXPECT_EQ(4000, caller.GetRemoteRtpPort());
    EXPECT_EQ(8, caller.GetPayloadType());
}

// An ACK without an answer the server can use ends the call with a BYE; so
// does a caller that never acknowledges the offer.
TEST(InDialogRequestsTest, ACallerThatGivesNoUsableAnswerIsHungUp)
{
    const struct {
        const char* name;
        std::string ack; // "" when the ACK never comes
    } cases[] = {
        {"no body", CallerRequest("ACK", 1)},
        {"codec not offered", CallerRequest("ACK", 1, "", Offer("0"))},
        {"no address", CallerRequest("ACK", 1, "", "v=0\r\no=- 1 1 IN IP4 0.0.0.0\r\ns=-\r\nc=IN IP4 0.0.0.0\r\n"
                                                   "t=0 0\r\nm=audio 4000 RTP/AVP 8\r\n")},
        {"no ACK", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        CallerHarness harness;
        harness.FromCaller(Invite("", ""), kPbx);
        harness.ClearSent();
        if (c.ack.empty())
            harness.RunTimers(7000);
        else
            harness.FromCaller(c.ack, kPbx);

        const auto sent = harness.SentStartLines();
        ASSERT_FALSE(sent.empty());
        EXPECT_EQ("BYE sip:801@10.1.1.9:5060 SIP/2.0", sent.back());
        EXPECT_EQ(DISCONNECTING, harness.session->GetLegState(CALLER_INDEX));
        EXPECT_EQ(FLOW_IDLE, harness.session->GetFlow());
        harness.Handle(SIP_RESPONSE_EVENT, kCallID, kPbx, 5060,
                       "SIP/2.0 200 OK\r\nVia: SIP/2.0/UDP 10.0.0.1:5060\r\nFrom: <sip:10@10.0.0.1>;tag=" +
                           harness.session->GetDialog(CALLER_INDEX).GetLocalTag() +
                           "\r\nTo: <sip:801@10.1.1.9>;tag=ct\r\nCall-ID: " + kCallID +
                           "\r\nCSeq: 1 BYE\r\nContent-Length: 0\r\n\r\n");
        EXPECT_TRUE(harness.session->IsIdle());
    }
}
