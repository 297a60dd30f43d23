/*
 * Builds the session's event-log lines and passes them, along with its errors, to the reporters
 * wired into the session. Each line starts with the seat, then either both legs' padded states or
 * one called leg's user info and state, then the flow as four digits, an optional remote address
 * and the message. Each SendEvent overload builds a line and hands it to WriteEventLine, which
 * adds a time stamp; an exception while building or writing goes to ReportError instead. Both
 * writers do nothing when their reporter is missing.
 */
#include "session/CallSession.h"

#include "platform/DateTimeText.h"
#include "runtime/ReportErrorThread.h"
#include "runtime/ReportEventThread.h"
#include "runtime/TextHelpers.h"
#include "session/CallStateName.h"

#include <cstdio>

namespace zelmora {
namespace {

std::string FlowText(int flow)
{
    // Flow 7 gives "Flow:0007"; a value too wide for the 16-byte buffer is cut short instead of
    // overflowing it.
    char text[16];
    std::snprintf(text, sizeof text, "Flow:%04d", flow);
    return text;
}

} // namespace

std::string CallSession::LegStateName(int leg) const
{
    // The leg must be a valid index into UaState, since it is not range-checked here.
    return CallStateName(UaState[static_cast<size_t>(leg)]);
}

std::string CallSession::CalledLegPart(int leg) const
{
    return "Called[" + std::to_string(leg) + ":" + UaInfo[static_cast<size_t>(leg)].UserInfo +
           "]:" + LegStateName(leg);
}

std::string CallSession::EventLine(const std::string& message) const
{
    // Without a leg given, the called column shows leg 0's state.
    return SeatText(m_wiring.Seat) + " Called:" + PadEventField(LegStateName(0)) + " Caller:" +
           PadEventField(LegStateName(CALLER_INDEX)) + " " + FlowText(Flow) + " Msg:" + message;
}

std::string CallSession::EventLine(const std::string& message, int leg) const
{
    // A leg given replaces the padded called column with that leg's user info and state, and the
    // caller column is left unpadded.
    return SeatText(m_wiring.Seat) + " " + CalledLegPart(leg) + " Caller:" + LegStateName(CALLER_INDEX) + " " +
           FlowText(Flow) + " Msg:" + message;
}

std::string CallSession::EventLine(const std::string& remoteAddress, const std::string& message) const
{
    return SeatText(m_wiring.Seat) + " Called:" + PadEventField(LegStateName(0)) + " Caller:" +
           PadEventField(LegStateName(CALLER_INDEX)) + " " + FlowText(Flow) + " RIP:" + PadEventField(remoteAddress) +
           " Msg:" + message;
}

std::string CallSession::EventLine(int leg, const std::string& remoteAddress, const std::string& message) const
{
    return SeatText(m_wiring.Seat) + " " + CalledLegPart(leg) + " Caller:" + LegStateName(CALLER_INDEX) + " " +
           FlowText(Flow) + " RIP:" + PadEventField(remoteAddress) + " Msg:" + message;
}

void CallSession::SendEvent(const std::string& message)
{
    try {
        WriteEventLine(EventLine(message));
    } catch (const std::exception& error) {
        // Each overload passes its own line constant, so the error log shows which overload
        // failed.
        ReportError("CallSession::SendEvent", SendEventLine, error.what());
    }
}

void CallSession::SendEvent(const std::string& message, int leg)
{
    try {
        WriteEventLine(EventLine(message, leg));
    } catch (const std::exception& error) {
        ReportError("CallSession::SendEvent", SendEventLegLine, error.what());
    }
}

void CallSession::SendEvent(const std::string& remoteAddress, const std::string& message)
{
    try {
        WriteEventLine(EventLine(remoteAddress, message));
    } catch (const std::exception& error) {
        ReportError("CallSession::SendEvent", SendEventRemoteLine, error.what());
    }
}

void CallSession::SendEvent(int leg, const std::string& remoteAddress, const std::string& message)
{
    try {
        WriteEventLine(EventLine(leg, remoteAddress, message));
    } catch (const std::exception& error) {
        ReportError("CallSession::SendEvent", SendEventLegRemoteLine, error.what());
    }
}

void CallSession::WriteEventLine(const std::string& line)
{
    if (m_wiring.EventReporter == nullptr)
        return;
    // A wired clock, when set, is used instead of system time, so stamps follow that clock.
    const auto now = m_wiring.Clock ? m_wiring.Clock() : std::chrono::system_clock::now();
    // Event lines carry only the time of day, to milliseconds, while error reports use
    // ReportTimeText's format.
    m_wiring.EventReporter->ReportEventThreadSafe(FormatDateTime("hh:nn:ss.zzz", now), line);
}

void CallSession::ReportError(const char* method, int line, const std::string& message) const
{
    if (m_wiring.ErrorReporter == nullptr)
        return;
    const auto now = m_wiring.Clock ? m_wiring.Clock() : std::chrono::system_clock::now();
    m_wiring.ErrorReporter->ReportErrorThreadSafe(ReportTimeText(now), method, line, message);
}

} // namespace zelmora
