#include "session/CallSession.h"

#include "runtime/MiscellaneousInfo.h"
#include "runtime/TextHelpers.h"
#include "session/SessionSipLines.h"
#include "sipstack/AudioInformation.h"
#include "sipstack/DigestCalc.h"
#include "sipstack/NonceKeyCache.h"
#include "sipstack/SDPPacket.h"
#include "sipstack/SdpDirection.h"
#include "sipstack/SipUaDialogState.h"

namespace zelmora {
namespace {

using namespace session_text;

std::string FromCallerLine(const SipUaDialogState& caller)
{
    return Line("From:" + caller.GetRemoteUri());
}

std::string ToWithoutTagLine(const SipUaDialogState& caller)
{
    return Line("To:" + caller.GetLocalUri());
}

std::string ToWithTagLine(const SipUaDialogState& caller)
{
    return Line("To:" + caller.GetLocalUri() + ";tag=" + caller.GetLocalTag());
}

std::string RecordRouteLines(const SipUaDialogState& caller)
{
    std::string lines;
    for (int index = 0; index < caller.GetRouteCount(); ++index)
        lines += Line("Record-Route: <" + caller.GetRoute(index) + ">");
    return lines;
}

std::string StatusLine(const char* status)
{
    return std::string("SIP/2.0 ") + status;
}

// The codec of the caller leg as the one static payload of an answer.
void SetAnswerCodec(SDPPacket& answer, const SipUaDialogState& caller)
{
    switch (caller.GetPayloadType()) {
    case 0: answer.PCMU = 1; break;
    case 4: answer.G723 = 1; break;
    case 8: answer.PCMA = 1; break;
    case 18: answer.G729 = 1; break;
    default: break;
    }
    answer.TelephoneEvent = caller.GetTelephoneEvent();
    answer.TelephoneEventPayload = caller.GetTelephoneEventPayload();
}

// A hold is recognised by a plain search of the whole body.
bool IsHoldOffer(const std::vector<std::string>& body)
{
    std::string text;
    for (const std::string& line : body)
        text += line + kCrLf;
    return text.find("c=IN IP4 0.0.0.0") != std::string::npos || text.find("a=sendonly") != std::string::npos;
}

// The Request-URI of a request to the caller made from its From value. A
// value with a display name in front of the bracketed URI still gives the URI;
// a bare value gives the address without its header parameters.
std::string CallerRequestUri(const std::string& fromValue)
{
    const std::string value = TrimText(fromValue);
    const size_t open = value.find('<');
    if (open != std::string::npos) {
        const size_t close = value.find('>', open);
        if (close != std::string::npos)
            return value.substr(open + 1, close - open - 1);
    }
    return TrimText(value.substr(0, value.find(';')));
}

} // namespace

bool CallSession::CompareCodecRecv183ForCaller(const std::string& callerBody)
{
    bool chosen = false;
    try {
        SDPPacket& offer = *CallerSdp;
        offer.Clear();
        if (offer.Decode(callerBody) != 0)
            return false;
        const AudioInformation defaults;
        const AudioInformation& audio = m_wiring.AudioInfo != nullptr ? *m_wiring.AudioInfo : defaults;
        SipUaDialogState& caller = *UaDialog[CALLER_INDEX];
        const struct {
            uint8_t offered;
            bool enabled;
            uint8_t payload;
            void (SipUaDialogState::*setFlag)(uint8_t);
        } codecs[] = {
            {offer.G723, audio.GetG723() != 0, 4, &SipUaDialogState::SetG723},
            {offer.G729, audio.GetG729() != 0, 18, &SipUaDialogState::SetG729},
            {offer.PCMA, audio.GetPCMA() != 0, 8, &SipUaDialogState::SetPCMA},
            {offer.PCMU, audio.GetPCMU() != 0, 0, &SipUaDialogState::SetPCMU},
        };
        for (const auto& codec : codecs) {
            if (chosen || codec.offered == 0 || !codec.enabled)
                continue;
            caller.SetPayloadType(codec.payload);
            TakeSdpMedia(CALLER_INDEX, offer.ConnAddress, offer.MediaPort);
            caller.SetTelephoneEvent(offer.TelephoneEvent);
            caller.SetTelephoneEventPayload(static_cast<uint8_t>(offer.TelephoneEventPayload & 0xFF));
            chosen = true;
        }
        for (const auto& codec : codecs) {
            if (codec.offered != 0 && codec.enabled)
                (caller.*codec.setFlag)(1);
        }
    } catch (const std::exception& error) {
        ReportError("CallSession::CompareCodecRecv183ForCaller", __LINE__, error.what());
    }
    return chosen;
}

void CallSession::Send100ForCaller()
{
    SendSipText(
        CALLER_INDEX, "CallSession::Send100ForCaller", [](const SipUaDialogState&) { return StatusLine("100 Trying"); },
        [&](const SipUaDialogState& caller) {
            return EchoVia(caller.GetViaSet(), CALLER_INDEX) + FromCallerLine(caller) + ToWithoutTagLine(caller) +
                   CallIdLine(caller) + CSeqLine(caller.GetRemoteCSeq(), "INVITE") + Line("Content-Length: 0") +
                   kCrLf;
        });
}

void CallSession::Send180ToCaller()
{
    SendSipText(
        CALLER_INDEX, "CallSession::Send180ToCaller", [](const SipUaDialogState&) { return StatusLine("180 Ringing"); },
        [&](const SipUaDialogState& caller) {
            return EchoVia(caller.GetViaSet(), CALLER_INDEX) + RecordRouteLines(caller) + FromCallerLine(caller) +
                   ToWithTagLine(caller) + CallIdLine(caller) + CSeqLine(caller.GetRemoteCSeq(), "INVITE") +
                   Line("Contact: <" + caller.GetLocalContact() + ">") + Line("Content-Length: 0") + kCrLf;
        });
}

// The nonce is in the cache before the challenge leaves, so a quick answer
// to it always finds it. The Call-ID is the request's: the dialog has let go of it.
void CallSession::Send407ForCaller(const std::string& viaText, bool staleNonce)
{
    const std::string nonce = m_wiring.NonceCache != nullptr
                                  ? m_wiring.NonceCache->IssuePubKey(UaDialog[CALLER_INDEX]->GetRemoteAddress())
                                  : NewDigestNonce();
    const std::string realm = m_wiring.MiscInfo->GetLocalIP();
    SendSipText(
        CALLER_INDEX, "CallSession::Send407ForCaller",
        [](const SipUaDialogState&) { return StatusLine("407 Authorization Required"); },
        [&](const SipUaDialogState& caller) {
            return EchoVia(viaText, CALLER_INDEX) + Line(RecvFrom.GetRawText()) +
                   Line(RecvTo.GetRawText() + ";tag=" + caller.GetLocalTag()) + Line("Call-ID: " + RecvCallID) +
                   CSeqLine(caller.GetRemoteCSeq(), "INVITE") +
                   Line("Proxy-Authenticate: " + DigestChallenge(realm, nonce, staleNonce)) +
                   Line("Content-Length: 0") + kCrLf;
        });
}

// A final error answer to the caller's INVITE.
void CallSession::SendErrorForInviteToCaller(int statusCode, const std::string& reason)
{
    SendSipText(
        CALLER_INDEX, "CallSession::SendErrorForInviteToCaller",
        [&](const SipUaDialogState&) { return "SIP/2.0 " + std::to_string(statusCode) + " " + reason; },
        [&](const SipUaDialogState& caller) {
            return EchoVia(caller.GetViaSet(), CALLER_INDEX) + FromCallerLine(caller) + ToWithTagLine(caller) +
                   CallIdLine(caller) + CSeqLine(caller.GetRemoteCSeq(), "INVITE") + Line("Content-Length: 0") +
                   kCrLf;
        });
}

void CallSession::Send487ForInviteToCaller()
{
    SendErrorForInviteToCaller(487, "Request Terminated");
}

// The answer to the caller's offer: the codec chosen from it, both ways, as
// a later answer to a plain offer of the caller states it.
std::string CallSession::MakeAnswerToCaller(uint16_t mediaPort, const std::string& address)
{
    const SipUaDialogState& caller = *UaDialog[CALLER_INDEX];
    SDPPacket& answer = *CallerSdp;
    answer.Clear();
    answer.MediaPort = mediaPort;
    answer.OriginAddress = address;
    answer.ConnAddress = address;
    answer.Direction = SDP_SENDRECV;
    SetAnswerCodec(answer, caller);
    return LegSdpOrigin[CALLER_INDEX].Encode(answer);
}

// With the answer to the caller's offer, or with the server's offer when the caller made none.
void CallSession::Send200ForInviteToCaller()
{
    SendSipText(
        CALLER_INDEX, "CallSession::Send200ForInviteToCaller", [](const SipUaDialogState&) { return StatusLine("200 OK"); },
        [&](const SipUaDialogState& caller) {
            const uint16_t port = CallerRtpPortOf();
            const std::string address = GetHostFromUri(caller.GetLocalContact());
            // A resent 200 carries the very offer of the first: the ACK answers that one.
            if (m_callerOfferDelayed && m_callerOwnOffer.empty())
                m_callerOwnOffer = MakeOwnOffer(CALLER_INDEX, port, address, SDP_DIR_NONE);
            const std::string body = m_callerOfferDelayed ? m_callerOwnOffer : MakeAnswerToCaller(port, address);
            return EchoVia(caller.GetViaSet(), CALLER_INDEX) + RecordRouteLines(caller) + FromCallerLine(caller) +
                   ToWithTagLine(caller) + CallIdLine(caller) + CSeqLine(caller.GetRemoteCSeq(), "INVITE") +
                   Line("Contact: <" + caller.GetLocalContact() + ">") + Line(kAllowLine) +
                   Line("Supported: replaces") + Line("Content-Type: application/sdp") +
                   Line("Content-Length: " + std::to_string(body.size())) + kCrLf + body;
        });
}

// The direction of the answer to the caller's offer in hand, mirrored
// (AnswerDirection) and stated as sendrecv where the offer states none. An
// offer that cannot be read is a hold when it names no address or is sendonly.
uint8_t CallSession::CallerAnswerDirection()
{
    SDPPacket& offer = *CallerSdp;
    offer.Clear();
    try {
        if (offer.Decode(session_text::JoinLines(RecvBody)) != SDP_OK)
            return IsHoldOffer(RecvBody) ? SDP_RECVONLY : SDP_SENDRECV;
    } catch (const std::exception& error) {
        ReportError("CallSession::Send200ForReInviteToCaller", __LINE__, error.what());
        return IsHoldOffer(RecvBody) ? SDP_RECVONLY : SDP_SENDRECV;
    }
    const uint8_t direction = AnswerDirection(offer);
    return direction == SDP_DIR_NONE ? SDP_SENDRECV : direction;
}

// A held call (the answer receives at most) is answered without an address;
// any other with the server's own. The caller's o= line stays the one of its
// first answer, its version raised only when the answer changed.
void CallSession::Send200ForReInviteToCaller(const std::string& viaText, const char* method)
{
    SendSipText(
        CALLER_INDEX, "CallSession::Send200ForReInviteToCaller",
        [](const SipUaDialogState&) { return StatusLine("200 OK"); },
        [&](const SipUaDialogState& caller) {
            const std::string localIP = m_wiring.MiscInfo->GetLocalIP();
            const uint8_t direction = CallerAnswerDirection();
            SDPPacket& answer = *CallerSdp;
            answer.Clear();
            answer.MediaPort = CallerRtpPortOf();
            answer.OriginAddress = localIP;
            answer.ConnAddress = SendsMedia(direction) ? localIP : "0.0.0.0";
            answer.Direction = direction;
            SetAnswerCodec(answer, caller);
            LegSdpOrigin[CALLER_INDEX].Encode(answer);
            return EchoVia(viaText, CALLER_INDEX) + FromCallerLine(caller) + ToWithTagLine(caller) +
                   CSeqLine(caller.GetRemoteCSeq(), method) + CallIdLine(caller) +
                   Line("Contact: <" + caller.GetLocalContact() + ">") + Line(kAllowLine) +
                   Line("Supported: replaces") + Line("Content-Type: application/sdp") +
                   Line("Content-Length: " + std::to_string(answer.Text.size())) + kCrLf + answer.Text;
        });
}

void CallSession::Send200ForByeToCaller(const std::string& viaText)
{
    SendSipText(
        CALLER_INDEX, "CallSession::Send200ForByeToCaller", [](const SipUaDialogState&) { return StatusLine("200 OK"); },
        [&](const SipUaDialogState& caller) {
            SipToHeader to = RecvTo;
            to.SetTag(caller.GetLocalTag());
            return EchoVia(viaText, CALLER_INDEX) + Line(RecvFrom.GetRawText()) + Line(to.BuildValue()) +
                   CSeqLine(caller.GetRemoteCSeq(), "BYE") + CallIdLine(caller) + Line("Content-Length: 0") + kCrLf;
        });
}

void CallSession::Send200ForInfoToCaller(const std::string& viaText)
{
    SendSipText(
        CALLER_INDEX, "CallSession::Send200ForInfoToCaller", [](const SipUaDialogState&) { return StatusLine("200 OK"); },
        [&](const SipUaDialogState& caller) {
            SipToHeader to = RecvTo;
            to.SetTag(caller.GetLocalTag());
            return EchoVia(viaText, CALLER_INDEX) + FromCallerLine(caller) + Line(to.BuildValue()) +
                   CSeqLine(caller.GetRemoteCSeq(), "INFO") + CallIdLine(caller) + Line("Content-Length: 0") +
                   kCrLf;
        });
}

void CallSession::Send200ForCancelToCaller(const std::string& viaText)
{
    SendSipText(
        CALLER_INDEX, "CallSession::Send200ForCancelToCaller",
        [](const SipUaDialogState&) { return StatusLine("200 OK"); },
        [&](const SipUaDialogState& caller) {
            return EchoVia(viaText, CALLER_INDEX) + FromCallerLine(caller) + ToWithoutTagLine(caller) +
                   CallIdLine(caller) + CSeqLine(caller.GetRemoteCSeq(), "CANCEL") + Line("Content-Length: 0") +
                   kCrLf;
        });
}

// The session's own requests to the caller carry the server's address and SIP port in their Via.
std::string CallSession::OwnViaLineToCaller() const
{
    return Line("Via: SIP/2.0/UDP " + m_wiring.MiscInfo->GetLocalIP() + ":" +
                std::to_string(m_wiring.MiscInfo->GetLocalPort()) + ";branch=" + UaDialog[CALLER_INDEX]->GetBranch());
}

void CallSession::SendByeToCaller()
{
    SendSipText(
        CALLER_INDEX, "CallSession::SendByeToCaller",
        [](const SipUaDialogState& caller) {
            // A caller that named no Contact is reached at the address of its From value.
            const std::string uri = DialogUri(caller);
            return "BYE " + (uri.empty() ? CallerRequestUri(caller.GetRemoteUri()) : uri) + " SIP/2.0";
        },
        [&](const SipUaDialogState& caller) {
            return RouteLines(caller) + Line("From:" + caller.GetLocalUri() + ";tag=" + caller.GetLocalTag()) +
                   Line("To:" + caller.GetRemoteUri()) + CallIdLine(caller) + OwnViaLineToCaller() +
                   CSeqLine(caller.GetLocalCSeq(), "BYE") + Line("Max-Forwards: 32") + Line("Content-Length: 0") +
                   kCrLf;
        });
}

void CallSession::SendCancelToCaller()
{
    SendSipText(
        CALLER_INDEX, "CallSession::SendCancelToCaller",
        [](const SipUaDialogState& caller) { return "CANCEL " + CallerRequestUri(caller.GetRemoteUri()) + " SIP/2.0"; },
        [&](const SipUaDialogState& caller) {
            return Line("From:" + caller.GetLocalUri() + ";tag=" + caller.GetLocalTag()) +
                   Line("To:" + caller.GetRemoteUri()) + CallIdLine(caller) + Line("Max-Forwards: 32") +
                   CSeqLine(caller.GetLocalCSeq(), "CANCEL") + OwnViaLineToCaller() + Line("Content-Length: 0") +
                   kCrLf;
        });
}

} // namespace zelmora
