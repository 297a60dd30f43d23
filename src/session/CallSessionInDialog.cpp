#include "session/CallSession.h"

#include "media/UDPSource.h"
#include "session/SessionSipLines.h"
#include "sipstack/SDPPacket.h"
#include "sipstack/SdpDirection.h"
#include "sipstack/SipToHeader.h"
#include "sipstack/SipUaDialogState.h"

namespace zelmora {
namespace {

using namespace session_text;

// The method word of a request's start line, which its CSeq repeats.
std::string RequestMethodWord(const std::vector<std::string>& lines)
{
    return lines.empty() ? std::string() : lines.front().substr(0, lines.front().find(' '));
}

} // namespace

// A final answer to a request inside a leg's dialog, made from the request
// itself: its Via lines, From, To with the session's tag, Call-ID and CSeq.
void CallSession::SendAnswerInDialog(int leg, const std::string& status, const std::string& extraLines,
                                     const std::string& body)
{
    const std::string method = RequestMethodWord(SipLines);
    SendSipText(
        leg, "CallSession::SendAnswerInDialog", [&](const SipUaDialogState&) { return "SIP/2.0 " + status; },
        [&](const SipUaDialogState& dialog) {
            SipToHeader to = RecvTo;
            to.SetTag(dialog.GetLocalTag());
            return EchoVia(RecvViaText, leg) + Line(RecvFrom.GetRawText()) + Line(to.BuildValue()) +
                   CallIdLine(dialog) + CSeqLine(RecvCSeq.Number, method.c_str()) + extraLines +
                   (body.empty() ? "" : Line("Content-Type: application/sdp")) +
                   Line("Content-Length: " + std::to_string(body.size())) + kCrLf + body;
        });
}

// A connected station may refresh its session (RFC 4028) or probe its
// dialog during a long broadcast; a request left unanswered would make it
// end the call after its transaction timeout. A re-INVITE, or an UPDATE
// with an offer, is answered with the leg's description: an answer to the
// station's offer when it made one, the leg's offer when it did not.
void CallSession::AnswerStationRequest(int leg)
{
    const SipUaDialogState& dialog = *UaDialog.at(static_cast<size_t>(leg));
    const std::string contactAndAllow = Line("Contact:" + dialog.GetLocalUri()) + Line(kAllowLine);
    switch (RecvStartLine.Method) {
    case SIP_METHOD_ACK:
        break;
    case SIP_METHOD_INVITE:
        SendAnswerInDialog(leg, "200 OK", contactAndAllow,
                           RecvBody.empty() ? MakeOfferForCalled(leg) : AnswerStationOffer(leg));
        break;
    case SIP_METHOD_UPDATE:
        SendAnswerInDialog(leg, "200 OK", contactAndAllow, RecvBody.empty() ? "" : AnswerStationOffer(leg));
        break;
    case SIP_METHOD_INFO:
    case SIP_METHOD_OPTIONS:
    case SIP_METHOD_CANCEL:
        // A CANCEL finds its request answered already and changes nothing (RFC 3261 9.2).
        SendAnswerInDialog(leg, "200 OK", RecvStartLine.Method == SIP_METHOD_OPTIONS ? Line(kAllowLine) : "");
        break;
    default:
        SendAnswerInDialog(leg, "501 Not Implemented", Line(kAllowLine));
        break;
    }
}

// A station's new offer in its dialog, typical of a PBX or B2BUA in front of
// it: its media may move, or be held and taken back. The answer mirrors the
// offer's direction; an offer that cannot be read is answered with the
// leg's description as it stands and changes nothing.
std::string CallSession::AnswerStationOffer(int leg)
{
    SDPPacket& offer = *CallerSdp;
    offer.Clear();
    try {
        if (offer.Decode(session_text::JoinLines(RecvBody)) != SDP_OK)
            return MakeOfferForCalled(leg);
    } catch (const std::exception& error) {
        ReportError("CallSession::AnswerStationRequest", __LINE__, error.what());
        return MakeOfferForCalled(leg);
    }
    const uint8_t direction = AnswerDirection(offer);
    FollowStationMedia(leg, offer, direction);
    return MakeAnswerForCalled(leg, direction);
}

// The station's audio goes where its offer says, as it went where its first
// answer said (PCMA only); an offer without an address (a hold) keeps the
// place. A station that wants nothing sent to it gets nothing until it asks
// again.
void CallSession::FollowStationMedia(int leg, const SDPPacket& offer, uint8_t direction)
{
    if (offer.PCMA == 0)
        return;
    const bool held = offer.ConnAddress == "0.0.0.0" || offer.MediaPort == 0;
    if (!held && TakeSdpMedia(leg, offer.ConnAddress, offer.MediaPort))
        SendEvent("Called RTP moved to " + offer.ConnAddress + ":" + std::to_string(offer.MediaPort) + ".", leg);
    UDPSource* source = RtpSource[static_cast<size_t>(leg)].get();
    const bool send = SendsMedia(direction) && !held;
    if (source == nullptr || source->GetSendEnabled() == send)
        return;
    source->SetSendEnabled(send);
    SendEvent(send ? "Resume Called Send RTP." : "Hold Called Send RTP.", leg);
}

// The caller's requests besides INVITE, ACK, INFO, BYE and CANCEL, once it
// has been answered: an UPDATE is taken as a re-INVITE when it carries an
// offer (RFC 3311) and is a session refresh without one; OPTIONS learns
// what the server takes; NOTIFY, REFER and the rest are not implemented.
void CallSession::AnswerOtherCallerRequest()
{
    SipUaDialogState& caller = *UaDialog[CALLER_INDEX];
    const std::string contact = Line("Contact: <" + caller.GetLocalContact() + ">");
    switch (RecvStartLine.Method) {
    case SIP_METHOD_UPDATE:
        caller.SetRemoteCSeq(RecvCSeq.Number);
        if (RecvBody.empty()) {
            SendAnswerInDialog(CALLER_INDEX, "200 OK", contact + Line(kAllowLine));
            break;
        }
        FollowCallerMedia();
        Send200ForReInviteToCaller(RecvViaText, "UPDATE");
        break;
    case SIP_METHOD_OPTIONS:
        SendAnswerInDialog(CALLER_INDEX, "200 OK", Line(kAllowLine));
        break;
    default:
        SendAnswerInDialog(CALLER_INDEX, "501 Not Implemented", Line(kAllowLine));
        break;
    }
}

} // namespace zelmora
