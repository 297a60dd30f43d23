#pragma once

// Call sessions entered in a page test's console core as stage two enters
// them, but without their threads: a record queued on one stays in its
// queue, so a test sees what a page queued. Leg states and dialogs are set
// as a broadcast would leave them.

#include "session/SessionHarness.h"

#include "console/ConsoleCore.h"
#include "session/CallSession.h"

#include <memory>

namespace zelmora::test {

inline void EnterSessions(ConsoleCore& core, int sessionCount, int legCount)
{
    MiscellaneousInfo& misc = core.GetMiscInfo();
    misc.SetSessionCount(sessionCount);
    misc.SetCalledLegCount(legCount);
    for (int seat = 0; seat < sessionCount; ++seat) {
        CallSession::Wiring wiring;
        wiring.Seat = seat;
        wiring.ZoneTime = &core.GetZoneTime();
        wiring.MiscInfo = &misc;
        wiring.Console = &core;
        core.SetCallSession(seat, std::make_unique<CallSession>(wiring));
    }
}

// Station leg `leg` of the seat (0-based) carries the station in `state`.
inline void SetStationLeg(ConsoleCore& core, int seat, int leg, const std::string& customerNO, CALL_STATE state)
{
    CallSession& session = *core.GetCallSession(seat);
    session.GetDialog(leg).SetCustomerNO(customerNO);
    CallSessionProbe::SetLegState(session, leg, state);
}

} // namespace zelmora::test
