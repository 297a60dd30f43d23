#include "session/CallSession.h"

#include "runtime/MiscellaneousInfo.h"
#include "runtime/TextHelpers.h"
#include "sipstack/AudioInformation.h"
#include "sipstack/SDPPacket.h"
#include "sipstack/SipLineText.h"
#include "sipstack/SipText.h"
#include "sipstack/SipUaDialogState.h"
#include "sipstack/SipViaValue.h"
#include "session/SessionSipLines.h"

namespace zelmora {
namespace {

using namespace session_text;

std::string ViaLine(const SipUaDialogState& dialog)
{
    return Line("Via: SIP/2.0/UDP " + dialog.GetLocalAddress() + ":" + std::to_string(dialog.GetLocalPort()) +
                ";branch=" + dialog.GetBranch());
}

// The stored URI values begin with a blank, which separates them from the header name.
std::string FromLine(const SipUaDialogState& dialog)
{
    return Line("From:" + dialog.GetLocalUri() + ";tag=" + dialog.GetLocalTag());
}

std::string ToLine(const SipUaDialogState& dialog)
{
    return Line("To:" + dialog.GetRemoteUri());
}

// Requests outside the dialog (INVITE, MESSAGE) address the station's URI as stored.
std::string OutOfDialogUri(const SipUaDialogState& dialog)
{
    return RemoveAngleBrackets(TrimLeft(dialog.GetRemoteUri()));
}

// CANCEL and the ACKs of error answers address the URI without the To tag appended after the brackets.
std::string BracketUri(const SipUaDialogState& dialog)
{
    return GetUriInBrackets(TrimLeft(dialog.GetRemoteUri()));
}

// ACK for an error answer and ACK for a 487 are one text.
std::string ErrorAckStart(const SipUaDialogState& dialog)
{
    return "ACK " + BracketUri(dialog) + " SIP/2.0";
}

std::string ErrorAckRest(const SipUaDialogState& dialog)
{
    return FromLine(dialog) + ToLine(dialog) + CSeqLine(dialog.GetLocalCSeq(), "ACK") + ViaLine(dialog) +
           Line("Max-Forwards: 32") + CallIdLine(dialog) + Line("Content-Length: 0") + kCrLf;
}

// ACK for a 200 and BYE differ only in the method.
std::string InDialogRest(const SipUaDialogState& dialog, const char* method)
{
    return RouteLines(dialog) + FromLine(dialog) + ToLine(dialog) + CallIdLine(dialog) +
           CSeqLine(dialog.GetLocalCSeq(), method) + ViaLine(dialog) + Line("Max-Forwards: 32") +
           Line("Content-Length: 0") + kCrLf;
}

const AudioInformation& DefaultAudioInformation()
{
    static const AudioInformation switches;
    return switches;
}

} // namespace

// One text to a station leg or, with CALLER_INDEX, to the caller. The event
// line names the start line before anything else is built; a failure while
// building or handing over sends nothing and is reported.
void CallSession::SendSipText(int leg, const char* method, const SipTextPart& startLine, const SipTextPart& rest)
{
    try {
        const SipUaDialogState& dialog = *UaDialog.at(static_cast<size_t>(leg));
        const std::string address = dialog.GetRemoteAddress();
        const std::string start = startLine(dialog);
        if (leg == CALLER_INDEX)
            SendEvent(address, "Send SIP:" + start);
        else
            SendEvent(leg, address, "Send SIP:" + start);
        const std::string text = Line(start) + rest(dialog);
        if (m_wiring.OnSend)
            m_wiring.OnSend(address, text, dialog.GetRemotePort());
    } catch (const std::exception& error) {
        ReportError(method, __LINE__, error.what());
    }
}

// The Via lines of a response in the order received, top Via first; the
// text holds them the other way round. Only the top Via learns where the
// request really came from, and only when it asked for rport.
std::string CallSession::EchoVia(const std::string& viaText, int leg) const
{
    const SipUaDialogState& dialog = *UaDialog.at(static_cast<size_t>(leg));
    const std::vector<std::string> lines = SplitLines(viaText);
    std::string echoed;
    for (size_t index = lines.size(); index-- > 0;) {
        if (index + 1 == lines.size())
            echoed += SipViaValue::RewriteTopVia(lines[index], dialog.GetRemoteAddress(), dialog.GetRemotePort());
        else
            echoed += Line("Via: SIP/2.0/UDP " + lines[index]);
    }
    return echoed;
}

// The leg's offer: its own RTP port and the codec switches. A resent INVITE
// carries the very offer of the first. A failed encoding leaves the body empty.
std::string CallSession::MakeOfferForCalled(int leg)
{
    return MakeAnswerForCalled(leg, SDP_DIR_NONE);
}

// The leg's description with the direction given, as an answer to the
// station's own offer; its o= line stays the one the leg began with.
std::string CallSession::MakeAnswerForCalled(int leg, uint8_t direction)
{
    const SipUaDialogState& dialog = *UaDialog.at(static_cast<size_t>(leg));
    return MakeOwnOffer(leg, CalledRtpPortOf(leg), dialog.GetLocalAddress(), direction);
}

// The server's description of a leg: every codec switched on, received at
// this port and address, under the leg's o= line.
std::string CallSession::MakeOwnOffer(int leg, uint16_t mediaPort, const std::string& address, uint8_t direction)
{
    const AudioInformation& audio = m_wiring.AudioInfo != nullptr ? *m_wiring.AudioInfo : DefaultAudioInformation();
    SDPPacket& offer = *OfferSdp;
    offer.Clear();
    offer.MediaPort = mediaPort;
    offer.OriginAddress = address;
    offer.ConnAddress = address;
    offer.Direction = direction;
    offer.PCMU = audio.GetPCMU();
    offer.PCMA = audio.GetPCMA();
    offer.G729 = audio.GetG729();
    offer.G723 = audio.GetG723();
    offer.TelephoneEvent = audio.GetTelephoneEvent();
    offer.TelephoneEventPayload = audio.GetTelephoneEventPayload();
    return LegSdpOrigin.at(static_cast<size_t>(leg)).Encode(offer);
}

void CallSession::SendInviteToCalled(int leg)
{
    SendSipText(
        leg, "CallSession::SendInviteToCalled",
        [](const SipUaDialogState& dialog) { return "INVITE " + OutOfDialogUri(dialog) + " SIP/2.0"; },
        [&](const SipUaDialogState& dialog) {
            const std::string body = MakeOfferForCalled(leg);
            return FromLine(dialog) + ToLine(dialog) + Line("Contact:" + dialog.GetLocalUri()) +
                   CSeqLine(dialog.GetLocalCSeq(), "INVITE") + ViaLine(dialog) + CallIdLine(dialog) +
                   Line("Call-Info: <sip:" + dialog.GetLocalAddress() + ">;answer-after=0") +
                   Line("Max-Forwards: 32") +
                   Line(kAllowLine) +
                   Line("Supported: replaces") + Line("Content-Type: application/sdp") +
                   Line("Content-Length: " + std::to_string(body.size())) + kCrLf + body;
        });
}

void CallSession::SendCancelToCalled(int leg)
{
    SendSipText(
        leg, "CallSession::SendCancelToCalled",
        [](const SipUaDialogState& dialog) { return "CANCEL " + BracketUri(dialog) + " SIP/2.0"; },
        [](const SipUaDialogState& dialog) {
            return FromLine(dialog) + ToLine(dialog) + CallIdLine(dialog) + Line("Max-Forwards: 32") +
                   CSeqLine(dialog.GetLocalCSeq(), "CANCEL") + ViaLine(dialog) + Line("Content-Length: 0") + kCrLf;
        });
}

void CallSession::SendAckFor487ToCalled(int leg)
{
    SendSipText(leg, "CallSession::SendAckFor487ToCalled", ErrorAckStart, ErrorAckRest);
}

void CallSession::SendAckForErrorToCalled(int leg)
{
    SendSipText(leg, "CallSession::SendAckForErrorToCalled", ErrorAckStart, ErrorAckRest);
}

void CallSession::SendAckFor200ToCalled(int leg)
{
    SendSipText(
        leg, "CallSession::SendAckFor200ToCalled",
        [](const SipUaDialogState& dialog) { return "ACK " + DialogUri(dialog) + " SIP/2.0"; },
        [](const SipUaDialogState& dialog) { return InDialogRest(dialog, "ACK"); });
}

void CallSession::SendByeToCalled(int leg)
{
    SendSipText(
        leg, "CallSession::SendByeToCalled",
        [](const SipUaDialogState& dialog) { return "BYE " + DialogUri(dialog) + " SIP/2.0"; },
        [](const SipUaDialogState& dialog) { return InDialogRest(dialog, "BYE"); });
}

void CallSession::Send200ForByeToCalled(const std::string& viaText, int leg)
{
    SendSipText(
        leg, "CallSession::Send200ForByeToCalled", [](const SipUaDialogState&) { return std::string("SIP/2.0 200 OK"); },
        [&](const SipUaDialogState& dialog) {
            return EchoVia(viaText, leg) + Line("From:" + dialog.GetRemoteUri()) +
                   Line("To:" + dialog.GetLocalUri() + ";tag=" + dialog.GetLocalTag()) +
                   CSeqLine(dialog.GetRemoteCSeq(), "BYE") + CallIdLine(dialog) + Line("Content-Length: 0") + kCrLf;
        });
}

void CallSession::SetVolumeMessageToCalled(int leg, int volume)
{
    const std::string body = "Volume=" + std::to_string(volume);
    SendSipText(
        leg, "CallSession::SetVolumeMessageToCalled",
        [](const SipUaDialogState& dialog) { return "MESSAGE " + OutOfDialogUri(dialog) + " SIP/2.0"; },
        [&](const SipUaDialogState& dialog) {
            return FromLine(dialog) + ToLine(dialog) + Line("Contact:" + dialog.GetLocalUri()) +
                   CSeqLine(dialog.GetLocalCSeq(), "MESSAGE") + ViaLine(dialog) + CallIdLine(dialog) +
                   Line("Max-Forwards: 32") + Line("Content-Type: text/plain") +
                   Line("Content-Length: " + std::to_string(body.size())) + kCrLf + body;
        });
}

} // namespace zelmora
