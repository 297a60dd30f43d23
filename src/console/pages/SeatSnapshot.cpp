/*
 * Copies one CallSession's leg states, flow, shown info and the media figures of two legs into a
 * SeatSnapshot, calling the session's getters one value at a time.
 */
#include "console/pages/SeatSnapshot.h"

#include "session/SessionConstants.h"
#include "sipstack/SipUaDialogState.h"

#include <algorithm>

namespace zelmora {
namespace {

DialogFigures FiguresOf(const CallSession& session, int leg)
{
    const SipUaDialogState& dialog = session.GetDialog(leg);
    DialogFigures figures;
    // The local port comes from the session, not from the dialog.
    figures.LocalRtpPort = session.GetLocalRtpPort(leg);
    figures.RemoteRtpAddress = dialog.GetRemoteRtpAddress();
    figures.RemoteRtpPort = dialog.GetRemoteRtpPort();
    figures.SentPackets = dialog.GetSentPackets();
    figures.ReceivedPackets = dialog.GetReceivedPackets();
    figures.PayloadType = dialog.GetPayloadType();
    return figures;
}

} // namespace

SeatSnapshot SeatSnapshot::Take(const CallSession& session, int legs)
{
    SeatSnapshot snapshot;
    // Negative values give no station legs, and values above MAX_CALLED_LEGS are cut to it.
    const int count = std::clamp(legs, 0, MAX_CALLED_LEGS);
    snapshot.CallerState = session.GetLegState(CALLER_INDEX);
    for (int leg = 0; leg < count; ++leg) {
        snapshot.CalledStates.push_back(session.GetLegState(leg));
        snapshot.CalledCustomerNOs.push_back(session.GetDialog(leg).GetCustomerNO());
    }
    snapshot.Flow = session.GetFlow();
    snapshot.Shown = session.GetShownInfo();
    snapshot.CallerDialog = FiguresOf(session, CALLER_INDEX);
    // Leg 0's figures are taken even when no station legs were asked for.
    snapshot.FirstCalledDialog = FiguresOf(session, 0);
    return snapshot;
}

} // namespace zelmora
