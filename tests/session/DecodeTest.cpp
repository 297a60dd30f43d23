/*
 * Feeds raw SIP datagrams through a SessionHarness to a CallSession and checks what its decoders
 * store: Via and Record-Route order, compact and lower-case header names, the body, caller-only
 * headers and unreadable lines. Each test calls Decode, which first puts the session into the
 * state that makes the dispatch route the datagram to the wanted decoder. The test then reads the
 * results through the session's GetRecv accessors and the harness's error reports. Decode may run
 * several times on one harness, and each call sets only the state its own target needs.
 */
#include "SessionHarness.h"

#include <gtest/gtest.h>

using namespace zelmora;
using zelmora::test::SessionHarness;

namespace {

const std::string kCrLf = "\r\n";

// Decodes one datagram as the dispatch hands it over: a request on a
// caller leg reserved for it, a response on the caller leg's dialog, or a
// message of station leg 1.
class DecodeTest : public ::testing::Test {
protected:
    enum class Target { CallerRequest, CallerResponse, Station };

    // The branches differ only in what makes the dispatch pick the leg. A caller leg in INCOMING
    // takes a new request, and a caller dialog with Call-ID "c1" takes a response with that
    // Call-ID. For the station, the caller's Call-ID is emptied and its leg made IDLE, so only
    // station leg 1, set up CONNECTED with Call-ID "c1", can match. This branch also undoes what
    // an earlier CallerResponse call set.
    void Decode(Target target, const std::string& datagram)
    {
        CallSession& session = *harness.session;
        switch (target) {
        case Target::CallerRequest:
            CallSessionProbe::SetLegState(session, CALLER_INDEX, INCOMING);
            harness.Handle(SIP_REQUEST_EVENT, "c1", "10.1.1.9", 5060, datagram);
            break;
        case Target::CallerResponse:
            session.GetDialog(CALLER_INDEX).SetCallID("c1");
            harness.Handle(SIP_RESPONSE_EVENT, "c1", "10.1.1.9", 5060, datagram);
            break;
        case Target::Station:
            session.GetDialog(CALLER_INDEX).SetCallID("");
            CallSessionProbe::SetLegState(session, CALLER_INDEX, IDLE);
            harness.SetUpLeg(1, CONNECTED, "Hall", "c1");
            harness.Handle(SIP_RESPONSE_EVENT, "c1", "10.2.0.5", 5060, datagram);
            break;
        }
    }

    // Error reports of the method whose text holds `text`.
    int Reports(const std::string& method, const std::string& text = "") const
    {
        // An empty `text` matches every line, since find of an empty string returns 0, so the
        // default counts all of the method's errors. The space after the name keeps one method
        // from matching a longer name that begins with it.
        int count = 0;
        for (const std::string& line : harness.reports.Errors()) {
            if (line.find("fn:" + method + " ") != std::string::npos && line.find(text) != std::string::npos)
                ++count;
        }
        return count;
    }

    SessionHarness harness;
};

const std::string kInviteLine = "INVITE sip:100@10.0.0.1 SIP/2.0";
const std::string kResponseLine = "SIP/2.0 200 OK";

} // namespace

TEST_F(DecodeTest, ViaValuesComeInReverseWithTheTopmostLast)
{
    Decode(Target::CallerRequest, kInviteLine + kCrLf + "Via: SIP/2.0/UDP 10.1.1.5:5060;branch=z9hG4bKp" + kCrLf +
                                      "Via: SIP/2.0/UDP 10.1.1.9:5060;branch=z9hG4bKa;rport" + kCrLf +
                                      "Call-ID: c1" + kCrLf + kCrLf);
    // Both values lose their "SIP/2.0/UDP " prefix and each ends in CRLF; the datagram's second
    // Via comes first and its first Via last.
    EXPECT_EQ("10.1.1.9:5060;branch=z9hG4bKa;rport\r\n10.1.1.5:5060;branch=z9hG4bKp\r\n",
              harness.session->GetRecvViaText());
}

TEST_F(DecodeTest, RecordRouteOrderDependsOnTheMessageAndTheDecoder)
{
    struct Case {
        Target target;
        std::string startLine;
        std::vector<std::string> routes;
    };
    const std::string routeLines =
        "Record-Route: <sip:p1;lr>, <sip:p2;lr>" + kCrLf + "Record-Route: <sip:p3;lr>" + kCrLf;
    // A caller request keeps message order, with the comma-joined line split. A response to the
    // caller comes out reversed. The station decoder reverses the lines but keeps the comma-joined
    // line as one entry, trimming only its outer angle brackets.
    const Case cases[] = {
        {Target::CallerRequest, kInviteLine, {"sip:p1;lr", "sip:p2;lr", "sip:p3;lr"}},
        {Target::CallerResponse, kResponseLine, {"sip:p3;lr", "sip:p2;lr", "sip:p1;lr"}},
        {Target::Station, kResponseLine, {"sip:p3;lr", "sip:p1;lr>, <sip:p2;lr"}},
    };
    for (const Case& c : cases) {
        Decode(c.target, c.startLine + kCrLf + routeLines + "Call-ID: c1" + kCrLf + kCrLf);
        EXPECT_EQ(c.routes, harness.session->GetRecvRouteList()) << c.startLine;
    }
}

TEST_F(DecodeTest, HeaderNamesAreReadInAnyCaseAndInCompactForm)
{
    // f, t, m and c are the compact SIP forms of From, To, Contact and Content-Type; port 5062
    // shows the Contact came from the m line.
    Decode(Target::CallerRequest, kInviteLine + kCrLf + "call-id: lower@host" + kCrLf + "cseq: 7 INVITE" + kCrLf +
                                      "f: <sip:801@10.1.1.9>;tag=ft" + kCrLf + "t: <sip:100@10.0.0.1>" + kCrLf +
                                      "m: <sip:801@10.1.1.9:5062>" + kCrLf + "c: application/sdp" + kCrLf + kCrLf);
    const CallSession& session = *harness.session;
    EXPECT_EQ("lower@host", session.GetRecvCallID());
    EXPECT_EQ(7, session.GetRecvCSeq().Number);
    EXPECT_EQ(SIP_METHOD_INVITE, session.GetRecvCSeq().Method);
    EXPECT_EQ("ft", session.GetRecvFrom().GetTag());
    EXPECT_EQ(5062, session.GetRecvContact().URL.Port);
    EXPECT_EQ("application/sdp", session.GetRecvContentType());
}

TEST_F(DecodeTest, TheBodyIsEverythingAfterTheFirstEmptyLine)
{
    // The blank line inside the body becomes an empty entry, the trailing CRLF adds none, and
    // Content-Length 2 does not shorten the body.
    Decode(Target::CallerRequest, kInviteLine + kCrLf + "Call-ID: c1" + kCrLf + "Content-Length: 2" + kCrLf + kCrLf +
                                      "v=0" + kCrLf + kCrLf + "o=- 1 1 IN IP4 10.1.1.9" + kCrLf);
    EXPECT_EQ((std::vector<std::string>{"v=0", "", "o=- 1 1 IN IP4 10.1.1.9"}), harness.session->GetRecvBody());

    // No empty line ends the headers, so there is no body; the Call-ID is still read and the first
    // decode's body is replaced.
    Decode(Target::CallerRequest, kInviteLine + kCrLf + "Call-ID: c1" + kCrLf + "Content-Length: 10");
    EXPECT_TRUE(harness.session->GetRecvBody().empty());
    EXPECT_EQ("c1", harness.session->GetRecvCallID());
}

TEST_F(DecodeTest, OnlyTheCallerDecoderReadsTheCallingPartyAndCredentials)
{
    const std::string headers = "Remote-Party-ID: <sip:801@10.1.1.9>;party=calling" + kCrLf +
                                "Proxy-Authorization: Digest username=\"801\", nonce=\"n1\"" + kCrLf;
    Decode(Target::CallerRequest, kInviteLine + kCrLf + headers + "Call-ID: c1" + kCrLf + kCrLf);
    EXPECT_EQ("801", harness.session->GetRecvRemotePartyId().GetUser());
    EXPECT_EQ("801", harness.session->GetRecvProxyAuthorization().GetUsername());

    // This decode replaces the stored values: a party=called identity is not taken as the
    // caller's, and the missing Proxy-Authorization leaves the username empty.
    Decode(Target::CallerRequest,
           kInviteLine + kCrLf + "Remote-Party-ID: <sip:900@10.1.1.9>;party=called" + kCrLf + "Call-ID: c1" + kCrLf);
    EXPECT_EQ("", harness.session->GetRecvRemotePartyId().GetUser());
    EXPECT_EQ("", harness.session->GetRecvProxyAuthorization().GetUsername());

    // The same Remote-Party-ID in a station's response is not read by the station decoder.
    Decode(Target::Station, kResponseLine + kCrLf + headers + "Call-ID: c1" + kCrLf);
    EXPECT_EQ("", harness.session->GetRecvRemotePartyId().GetUser());
}

TEST_F(DecodeTest, ALineThatCannotBeReadIsReportedAndDecodingGoesOn)
{
    // The From line lacks its closing bracket; exactly one report names the caller decoder, and
    // the Call-ID after it is still read.
    Decode(Target::CallerRequest,
           kInviteLine + kCrLf + "From: <sip:801@10.1.1.9" + kCrLf + "Call-ID: after-bad-from" + kCrLf + kCrLf);
    EXPECT_EQ("after-bad-from", harness.session->GetRecvCallID());
    EXPECT_EQ(1, Reports("CallSession::DecodeSipMessageFromCaller", "Unavailable From"));

    harness.reports.Clear();
    // In the station decoder, a CSeq number that is not an integer is reported with the text
    // quoted.
    Decode(Target::Station, kResponseLine + kCrLf + "CSeq: x INVITE" + kCrLf + "Call-ID: c1" + kCrLf + kCrLf);
    EXPECT_EQ("c1", harness.session->GetRecvCallID());
    EXPECT_EQ(1, Reports("CallSession::DecodeSipMessageFromCalled", "'x' is not a valid integer value"));
}

TEST_F(DecodeTest, AFirstLineThatIsNeitherRequestNorResponseChangesNothing)
{
    // A bare word, an empty line and a protocol token without a status code each give
    // SIP_START_NONE. No header is read, nothing is reported, and the caller leg keeps the
    // INCOMING state that Decode gave it.
    for (const std::string& first : {std::string("HELLO"), std::string(""), std::string("SIP/2.0")}) {
        harness.reports.Clear();
        Decode(Target::CallerRequest, first + kCrLf + "Call-ID: c1" + kCrLf + kCrLf);
        EXPECT_EQ(SIP_START_NONE, harness.session->GetRecvStartLine().Kind) << first;
        EXPECT_EQ("", harness.session->GetRecvCallID()) << first;
        EXPECT_EQ(0, Reports("CallSession::DecodeSipMessageFromCaller")) << first;
        EXPECT_EQ(INCOMING, harness.session->GetLegState(CALLER_INDEX));
    }
}
