/*
 * Lets tests play the station or the dial-in caller toward a session. StationAnswer turns a leg's
 * dialog state into SIP response text whose branch, tags, Call-ID and CSeq match the leg's
 * outstanding request. Answer then feeds that text to the session as if it came from the leg's
 * remote address. CallerWaits fills the caller's dialog so the session can build answers to it,
 * and SentStarting filters what the console has sent, keeping the send order.
 */
#pragma once

#include "SessionHarness.h"

#include <string>

namespace zelmora::test {

// A station's answer to the request of a prepared leg: the leg's own
// Call-ID, tag and CSeq number unless the test changes them.
struct StationAnswer {
    int code = 200;
    std::string reason = "OK";
    std::string method = "INVITE";
    int cseq = -1; // -1: the leg's LocalCSeq
    // An empty toTag leaves the To header without any tag.
    std::string toTag = "st";
    std::string body;
    std::string recordRoute;

    std::string Text(const SipUaDialogState& dialog) const
    {
        const int number = cseq >= 0 ? cseq : dialog.GetLocalCSeq();
        std::string text = "SIP/2.0 " + std::to_string(code) + " " + reason + "\r\n" +
                           "Via: SIP/2.0/UDP " + dialog.GetLocalAddress() + ":" +
                           std::to_string(dialog.GetLocalPort()) + ";branch=" + dialog.GetBranch() + "\r\n";
        if (!recordRoute.empty())
            text += "Record-Route: " + recordRoute + "\r\n";
        // The Contact names the station's customer number on port 5062, which is where the session
        // sends the ACK of a 200.
        text += "From:" + dialog.GetLocalUri() + ";tag=" + dialog.GetLocalTag() + "\r\n" +
                "To:" + dialog.GetRemoteUri() + (toTag.empty() ? "" : ";tag=" + toTag) + "\r\n" +
                "Call-ID: " + dialog.GetCallID() + "\r\n" + "CSeq: " + std::to_string(number) + " " + method +
                "\r\n" + "Contact: <sip:" + dialog.GetCustomerNO() + "@" + dialog.GetRemoteAddress() + ":5062>\r\n";
        // Without a body, no Content-Type or Content-Length header is written at all.
        if (!body.empty())
            text += "Content-Type: application/sdp\r\nContent-Length: " + std::to_string(body.size()) + "\r\n";
        return text + "\r\n" + body;
    }
};

// Hands the station's answer on leg `leg` to the session.
inline void Answer(SessionHarness& harness, int leg, const StationAnswer& answer)
{
    // The remote address and port are passed as the sender, so the session sees the answer as
    // coming from the station leg itself.
    const SipUaDialogState& dialog = harness.session->GetDialog(leg);
    harness.Handle(SIP_RESPONSE_EVENT, dialog.GetCallID(), dialog.GetRemoteAddress(), dialog.GetRemotePort(),
                   answer.Text(dialog));
}

inline StationAnswer Answer200WithPcma(const std::string& address = "10.2.0.5", int port = 4000)
{
    StationAnswer answer;
    // The SDP offers payload 8 as PCMA and 101 as telephone-event, at the given media address and
    // port.
    answer.body = "v=0\r\no=- 1 1 IN IP4 " + address + "\r\ns=-\r\nc=IN IP4 " + address +
                  "\r\nt=0 0\r\nm=audio " + std::to_string(port) +
                  " RTP/AVP 8 101\r\na=rtpmap:8 PCMA/8000\r\na=rtpmap:101 telephone-event/8000\r\n";
    return answer;
}

// A dial-in caller whose INVITE still waits for its final answer.
inline void CallerWaits(SessionHarness& harness, CALL_STATE state, int flow)
{
    SipUaDialogState& caller = harness.session->GetDialog(CALLER_INDEX);
    caller.SetCallID("caller-1");
    caller.SetViaSet("10.1.1.9:5060;branch=z9hG4bKc");
    // The URIs start with a space because headers are joined directly after the colon; the 486 the
    // session sends back shows them as "From: <sip:...>".
    caller.SetRemoteUri(" <sip:801@10.1.1.9>;tag=abc");
    caller.SetLocalUri(" <sip:100@10.0.0.1>");
    caller.SetLocalTag("ct");
    caller.SetRemoteCSeq(1);
    caller.SetRemoteAddress("10.1.1.9");
    caller.SetRemotePort(5060);
    CallSessionProbe::SetLegState(*harness.session, CALLER_INDEX, state);
    CallSessionProbe::SetFlow(*harness.session, flow);
}

// The messages sent so far that begin with the text.
inline std::vector<std::string> SentStarting(const SessionHarness& harness, const std::string& start)
{
    std::vector<std::string> texts;
    for (const auto& datagram : harness.console.SentDatagrams()) {
        // Only a prefix of the whole message text is compared, so a start such as "ACK " also
        // excludes longer method names.
        if (datagram.Message.starts_with(start))
            texts.push_back(datagram.Message);
    }
    return texts;
}

} // namespace zelmora::test
