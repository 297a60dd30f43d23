#pragma once

// A console core with five call sessions that never run: records queued on
// them stay in their queues, and the test sets their leg states, flows and
// dialogs directly. Warnings and errors are collected as report lines.

#include "console/ConsoleCore.h"
#include "console/RecordingWindowSink.h"
#include "session/SessionHarness.h"
#include "support/TempFolder.h"

#include "runtime/ReportWarningInfo.h"
#include "runtime/ReportWarningThread.h"

#include <array>
#include <memory>
#include <string>

namespace zelmora::test {

class ConsoleTables {
public:
    static constexpr int kSessions = 5;

    ConsoleTables()
    {
        core.GetMiscInfo().SetSessionCount(kSessions);
        core.GetMiscInfo().SetEnabled(true);
        warningInfo.SetSendToDebugOutput(true);
        errorInfo.SetSendToDebugOutput(true);
        warningReporter.SetInfo(&warningInfo);
        errorReporter.SetInfo(&errorInfo);
        core.SetReporters(&errorReporter, &warningReporter, nullptr);
        for (int seat = 0; seat < kSessions; ++seat) {
            sessions[seat] = harnesses[seat]->session.get();
            core.SetCallSession(seat, std::move(harnesses[seat]->session));
        }
        reports = std::make_unique<ReportLines>();
    }

    CallSession& Session(int seat) { return *sessions[static_cast<size_t>(seat)]; }
    void SetCaller(int seat, CALL_STATE state) { CallSessionProbe::SetLegState(Session(seat), CALLER_INDEX, state); }
    void SetLeg(int seat, int leg, CALL_STATE state) { CallSessionProbe::SetLegState(Session(seat), leg, state); }
    void SetAllBusy()
    {
        for (int seat = 0; seat < kSessions; ++seat)
            SetCaller(seat, CONNECTED);
    }
    // Back to idle after a reservation: caller leg and flow.
    void SetIdle(int seat)
    {
        SetCaller(seat, IDLE);
        CallSessionProbe::SetFlow(Session(seat), FLOW_IDLE);
    }
    void SetAllIdle()
    {
        for (int seat = 0; seat < kSessions; ++seat)
            SetIdle(seat);
    }
    // As sessions whose calls have ended: every leg idle, nothing queued, and no caller dialog holds a call.
    void FreeAllSeats()
    {
        for (int seat = 0; seat < kSessions; ++seat) {
            SetIdle(seat);
            for (int leg = 0; leg < Session(seat).CalledLegCount(); ++leg)
                SetLeg(seat, leg, IDLE);
            CallSessionProbe::TakeQueued(Session(seat));
            Session(seat).GetDialog(CALLER_INDEX).SetCallID("");
        }
    }
    std::array<int, kSessions> QueueCounts()
    {
        std::array<int, kSessions> counts{};
        for (int seat = 0; seat < kSessions; ++seat)
            counts[static_cast<size_t>(seat)] = Session(seat).GetQueueCount();
        return counts;
    }
    void Receive(const std::string& text, const std::string& remoteIP = "127.0.0.7", int remotePort = 5062)
    {
        core.UdpRecv(remoteIP, remotePort, reinterpret_cast<const uint8_t*>(text.data()),
                     static_cast<int>(text.size()));
    }

    // The sessions' own clocks, timers and reporters outlive the core that owns the sessions.
    std::array<std::unique_ptr<SessionHarness>, kSessions> harnesses{
        std::make_unique<SessionHarness>(0), std::make_unique<SessionHarness>(1),
        std::make_unique<SessionHarness>(2), std::make_unique<SessionHarness>(3),
        std::make_unique<SessionHarness>(4)};
    std::array<CallSession*, kSessions> sessions{};
    TempFolder folder;
    RecordingWindowSink sink;
    ReportWarningInfo warningInfo;
    ReportErrorInfo errorInfo;
    ReportWarningThread warningReporter;
    ReportErrorThread errorReporter;
    ConsoleCore core{folder.Path() + "/", &sink};
    // Made last, so that it is the debug-output sink while the test runs.
    std::unique_ptr<ReportLines> reports;
};

} // namespace zelmora::test
