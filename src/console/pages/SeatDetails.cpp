/*
 * Builds the four text lists of a seat's detail view from a SeatSnapshot: caller lines,
 * called-side lines, and media lines for the caller leg and for station leg 0. Time lines turn
 * session-clock values into date-time text counted from the call's start, and media lines name the
 * codec by its RTP payload type.
 */
#include "console/pages/SeatDetails.h"

#include "platform/DateTimeText.h"

namespace zelmora {
namespace {

// A time line: the label alone while the session-clock value is 0; otherwise
// the call's start time moved on by the value's distance from the start's own clock value.
std::string TimeLine(const std::string& label, int64_t value, double startDays, int64_t startValue)
{
    // A value of 0 gives the label alone. Otherwise the difference is taken as seconds and divided
    // by 86400 to get days. Example: startValue 1000 and value 1060 give startDays + 60/86400, one
    // minute after the start.
    if (value == 0)
        return label;
    // The short date format's date-and-time text.
    return label + FormatDayCount("yyyy/m/d hh:nn:ss", startDays + static_cast<double>(value - startValue) / 86400.0);
}

// Maps the static RTP payload types 0, 8, 18 and 4 to a name with a leading space. Any other
// value, including the default 255, gives "", so the line reads just "Codec:".
std::string CodecName(uint8_t payloadType)
{
    switch (payloadType) {
    case 0:
        return " G711U";
    case 8:
        return " G711A";
    case 18:
        return " G729";
    case 4:
        return " G723";
    default:
        return "";
    }
}

// Six lines in a fixed order, each prefixed by the side ("Caller" or "Called") so that the two
// media lists can be told apart.
std::vector<std::string> MediaLines(const std::string& side, const DialogFigures& dialog)
{
    return {
        side + "LocalPort: " + std::to_string(dialog.LocalRtpPort),
        side + "RemoteIp: " + dialog.RemoteRtpAddress,
        side + "RemoteIp: " + std::to_string(dialog.RemoteRtpPort),
        side + "SentPackets: " + std::to_string(dialog.SentPackets),
        side + "ReceivedPackets: " + std::to_string(dialog.ReceivedPackets),
        side + "Codec:" + CodecName(dialog.PayloadType),
    };
}

} // namespace

SeatDetails SeatDetails::Of(const SeatSnapshot& seat)
{
    const CallSessionCustomerInfo& info = seat.Shown.CustomerInfo;
    const CallerInfo& caller = info.Caller;
    const CalledInfo& called = info.Called;
    SeatDetails details;
    details.Caller = {
        "Group: " + info.DirectTargetID,
        "CustomerNo: " + caller.CustomerNO,
        "UserInfo: " + caller.UserInfo,
        TimeLine(caller.EnterTime == 0 ? "EnterDateTime:" : "EnterDateTime: ", caller.EnterTime,
                 caller.EnterDateTime, caller.EnterTime),
        TimeLine("StartBillingTime:", caller.StartBillingTime, caller.EnterDateTime, caller.EnterTime),
        TimeLine("LeaveTime:", caller.LeaveTime, caller.EnterDateTime, caller.EnterTime),
        "FlowState: " + std::to_string(seat.Flow),
        "CallerDTMF: " + seat.Shown.CallerDTMF,
    };
    details.Called = {
        "CustomerNo: " + called.CustomerNO,
        "UserInfo: " + called.UserInfo,
        TimeLine(called.CalloutTime == 0 ? "CalloutDateTime:" : "CalloutDateTime: ", called.CalloutTime,
                 called.CalloutDateTime, called.CalloutTime),
        TimeLine("StartBillingTime:", called.StartBillingTime, called.CalloutDateTime, called.CalloutTime),
        TimeLine("LeaveTime:", called.LeaveTime, called.CalloutDateTime, called.CalloutTime),
        "CalledDTMF: " + seat.Shown.CalledDTMF,
    };
    details.CallerMedia = MediaLines("Caller", seat.CallerDialog);
    // Only station leg 0 has media figures in the snapshot, so the called media list always
    // describes that leg.
    details.CalledMedia = MediaLines("Called", seat.FirstCalledDialog);
    return details;
}

} // namespace zelmora
