/*
 * Tests a session's start and stop, its idle check, the plan reservation and the console's search
 * across sessions. The first test resumes a session with every called leg on a leased block of
 * ports and checks that each leg got a socket. It then runs a thread that calls PacePlayers as a
 * media timer would, queues a clear record and waits for it to be handled, and terminates while
 * that thread still runs. Afterwards no socket is left, every port binds again and a record
 * dispatched to the stopped session is not queued. The other tests set leg states and the flow
 * through the probe and read the reservation's result.
 */
#include "console/ConsoleCore.h"

#include "support/RtpPortBlock.h"
#include "support/WaitFor.h"
#include "SessionHarness.h"

#include <gtest/gtest.h>

#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <random>
#include <thread>

using namespace zelmora;
using namespace zelmora::test;

namespace {

using Probe = CallSessionProbe;

// A record that carries only an event type; DispatchNewMem takes the pointer, so the caller keeps
// nothing.
std::unique_ptr<CallSessionEventData> Record(int eventType)
{
    auto record = std::make_unique<CallSessionEventData>();
    record->SetEventType(eventType);
    return record;
}

} // namespace

TEST(SessionLifecycleTest, TwoHundredLegsStartAndStopCleanly)
{
    // The port bases are moved to the leased block before Resume, because Resume is what opens the
    // sockets checked below.
    SessionHarness harness(0, MAX_CALLED_LEGS);
    RtpPortBlock ports;
    ASSERT_TRUE(LeaseRtpPorts(ports, MAX_CALLED_LEGS)) << "no free block of ports found";
    const int callerBase = ports.callerBase;
    const int calledBase = ports.calledBase;
    harness.misc.SetCallerRtpPortBase(callerBase);
    harness.misc.SetCalledRtpPortBase(calledBase);
    CallSession& session = *harness.session;

    session.Resume();
    EXPECT_GE(Probe::SocketOf(session, CALLER_INDEX), 0);
    for (int leg = 0; leg < MAX_CALLED_LEGS; ++leg)
        EXPECT_GE(Probe::SocketOf(session, leg), 0) << leg;

    // The media timer paces the players while the session runs and stops.
    std::atomic<bool> pacing{true};
    // Pacing stops only after Terminate has returned, so Terminate is exercised while PacePlayers
    // calls are still arriving.
    std::thread mediaTimer([&] {
        while (pacing) {
            session.PacePlayers();
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
    });

    // The thread takes queued records and handles them.
    session.DispatchNewMem(Record(CALL_CLEAR_EVENT));
    // The report line shows that the record was taken off the queue and handled on the session's
    // own thread.
    EXPECT_TRUE(WaitFor([&] { return harness.reports.HasMessage("Call Clear EVENT."); }));
    EXPECT_TRUE(WaitFor([&] { return session.IsIdle(); }));

    session.Terminate();
    pacing = false;
    mediaTimer.join();

    EXPECT_FALSE(session.HasSockets());
    // Every caller and called port can be bound again, so none of the session's sockets outlived
    // Terminate.
    EXPECT_TRUE(AllBindable(SessionPorts(callerBase, calledBase, MAX_CALLED_LEGS)));
    // A record dispatched after Terminate is expected not to be queued, and Terminate is then
    // called a second time on the stopped session.
    session.DispatchNewMem(Record(CALL_CLEAR_EVENT));
    EXPECT_EQ(0, session.GetQueueCount());
    session.Terminate();
}

TEST(SessionLifecycleTest, ASessionThatIsHandlingARecordIsNotIdle)
{
    SessionHarness harness;
    CallSession& session = *harness.session;
    EXPECT_TRUE(session.IsIdle());
    // The session is never resumed, so the record stays queued; that queued record alone makes the
    // session busy and makes it refuse the reservation.
    session.DispatchNewMem(Record(NULL_EVENT));
    EXPECT_EQ(1, session.GetQueueCount());
    EXPECT_FALSE(session.IsIdle());
    EXPECT_FALSE(session.ReserveForPlanBroadcast("1"));
}

TEST(SessionLifecycleTest, ThePlanReservationTakesOnlyAnIdleSession)
{
    SessionHarness harness;
    CallSession& session = *harness.session;
    // One leg left in DISCONNECTING is enough for the reservation to refuse the session.
    Probe::SetLegState(session, 5, DISCONNECTING);
    EXPECT_FALSE(session.ReserveForPlanBroadcast("1,2"));
    Probe::SetLegState(session, 5, IDLE);

    // The reservation marks the caller leg CALL_OUT, sets FLOW_PLAN_INVITING and stores the target
    // list, which is why the second reservation below is refused.
    EXPECT_TRUE(session.ReserveForPlanBroadcast("1,2"));
    EXPECT_EQ(CALL_OUT, session.GetLegState(CALLER_INDEX));
    EXPECT_EQ(FLOW_PLAN_INVITING, session.GetFlow());
    EXPECT_EQ("1,2", session.GetShownInfo().CustomerInfo.PlanTargetID);
    EXPECT_FALSE(session.ReserveForPlanBroadcast("3"));

    session.UpdateCustomerInfo([](CallSessionCustomerInfo& info) { info.PlanKind = 4; });
    EXPECT_EQ(4, session.GetShownInfo().CustomerInfo.PlanKind);
}

// The raw pointers are taken before ownership moves to the console. The busy session's live flow
// makes the search skip handle 0 and reserve handle 1, and after that no idle session is left, so
// the search returns -1. The cut-off is then expected to queue one record on each session, whether
// busy or reserved.
TEST(ConsoleSessionTableTest, TheScheduleSearchReservesTheNextIdleSessionAndTheCutOffReachesAll)
{
    SessionHarness busy(0);
    SessionHarness idle(1);
    zelmora::test::TempFolder folder;
    ConsoleCore console(folder.Path() + "/", nullptr);
    console.GetMiscInfo().SetSessionCount(2);
    CallSession& busySession = *busy.session;
    CallSession& idleSession = *idle.session;
    console.SetCallSession(0, std::move(busy.session));
    console.SetCallSession(1, std::move(idle.session));
    Probe::SetFlow(busySession, FLOW_DIRECT_LIVE);

    EXPECT_EQ(1, console.FindIdleHandleForPlanBroadcast("7"));
    EXPECT_EQ("7", idleSession.GetCustomerInfo().PlanTargetID);
    EXPECT_EQ(-1, console.FindIdleHandleForPlanBroadcast("8"));

    console.CutOffAllBroadcasts();
    EXPECT_EQ(1, busySession.GetQueueCount());
    EXPECT_EQ(1, idleSession.GetQueueCount());
}
